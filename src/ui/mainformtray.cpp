/*
 * Keeps a tray icon whose click toggles the main window, and one popup menu that serves both the
 * icon and the toolbars. The menu's content is thrown away and built again on aboutToShow, so it
 * reflects the window state, hot key and mode of that moment. ShellMenus fills the submenus, and
 * the items call the core or the form directly. The form, the menus and the hot key are held by
 * reference and must outlive this object.
 */
#include "ui/mainformtray.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "app/version.h"
#include "ui/globalhotkey.h"
#include "ui/shellmenus.h"
#include "ui/velkicons.h"
#include "ui/velkmainform.h"
#include "ui/windowtexts.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

MainFormTray::MainFormTray(ChatCore& core, TVELKMainForm& form, ShellMenus& menus, const GlobalHotKey& hotKey)
    : QObject(&form), m_core(core), m_form(form), m_menus(menus), m_hotKey(hotKey) {
    // The menu has to exist before the icon, which receives it as its context menu below.
    m_popupMenuMain = new QMenu(&form);
    connect(m_popupMenuMain, &QMenu::aboutToShow, this, &MainFormTray::FillPopupMenuMain);
    m_trayIcon = new QSystemTrayIcon(VelkIcons::TrayIcon(0), this);
    m_trayIcon->setToolTip(QLatin1String(Version::kMainCaption));
    m_trayIcon->setContextMenu(m_popupMenuMain);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a middle click or the request for the context menu, must not
        // toggle the window.
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (m_form.UserIsLooking())
            m_form.HideMainWindow();
        else
            m_form.ShowMainWindow();
    });
    connect(&m_core.localUser(), &LocalUser::trayHintChanged, this,
            [this](const QString& hint) { m_trayIcon->setToolTip(hint); });
    // A first fill, so the menu already has its items when the icon appears and not only after the
    // first aboutToShow.
    FillPopupMenuMain();
    m_trayIcon->show();
}

void MainFormTray::PopupAt(const QPoint& globalPosition) {
    // popup() emits aboutToShow and so fills the menu once more. This does no harm because each
    // fill starts by emptying the menu.
    FillPopupMenuMain();
    m_popupMenuMain->popup(globalPosition);
}

void MainFormTray::FillPopupMenuMain() {
    QMenu* menu = m_popupMenuMain;
    TVELKMainForm* form = &m_form;
    ShellMenus::Empty(menu);
    menu->addSection(QStringLiteral("-"))->setObjectName(QStringLiteral("TitlePopupMain"));
    const bool restore =
        MainWindowLayout::RestoreShown(form->isMinimized(), form->isMaximized(), form->isVisible());
    const QKeySequence hotKey = m_hotKey.Shortcut();
    QAction* restore1 = menu->addAction(QStringLiteral("Arata"), form, &TVELKMainForm::ShowMainWindow);
    QAction* restore2 = menu->addAction(QStringLiteral("Ascunde"), form, &TVELKMainForm::HideMainWindow);
    restore1->setObjectName(QStringLiteral("Restore1"));
    restore2->setObjectName(QStringLiteral("Restore2"));
    // Exactly one of the two items is visible, and the same one becomes the default action. Both
    // can therefore carry the same hot key without it appearing twice.
    restore1->setVisible(restore);
    restore2->setVisible(!restore);
    restore1->setShortcut(hotKey);
    restore2->setShortcut(hotKey);
    menu->setDefaultAction(restore ? restore1 : restore2);
    menu->addSeparator();
    // This caption is computed from the user's current mode at each fill, and the submenu gets no
    // object name, unlike the submenus with fixed captions.
    QMenu* mods = menu->addMenu(MainWindowLayout::ModeMenuCaption(m_core.localUser().ModeMessage()));
    m_menus.FillModeMenu(mods);
    menu->addSeparator();
    QAction* options =
        menu->addAction(Icon("options"), QStringLiteral("Optiuni"), form, [this] { m_core.OpenOptions(0); });
    options->setObjectName(QStringLiteral("Optiuni2"));
    // The languages also from the tray: two clicks to another language.
    QMenu* languages = menu->addMenu(QStringLiteral("Limba"));
    languages->setObjectName(QStringLiteral("MenuLanguage"));
    m_menus.FillLanguageMenu(languages);
    menu->addSeparator();
    QMenu* logs = menu->addMenu(QStringLiteral("Loguri"));
    logs->setObjectName(QStringLiteral("Logs1"));
    m_menus.FillLogsMenu(logs);
    menu->addAction(QStringLiteral("Deschide 'INBOX'"), form,
                    [this] { m_core.OpenDocument(m_core.InboxDir()); })
        ->setObjectName(QStringLiteral("ExploraINBOX3"));
    menu->addSeparator();
    QMenu* tools = menu->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    m_menus.FillToolsMenu(tools);
    QMenu* plugins = menu->addMenu(Icon("plugins"), QStringLiteral("Extensii"));
    plugins->setObjectName(QStringLiteral("PluginsMenu"));
    m_menus.FillPluginsMenu(plugins);
    // The extensions are read again when the submenu itself opens, so changes made while the main
    // menu is open still show. Using the submenu as context ends the connection when a later
    // rebuild deletes it.
    connect(plugins, &QMenu::aboutToShow, plugins, [this, plugins] { m_menus.FillPluginsMenu(plugins); });
    menu->addSeparator();
    menu->addAction(Icon("help"), QStringLiteral("Ajutor"), form,
                    [this] { m_core.RunMainKeyAction(MainKeyAction::Help); })
        ->setObjectName(QStringLiteral("Ajutor2"));
    menu->addAction(Icon("about"), QStringLiteral("Despre"), form, &TVELKMainForm::ShowAbout)
        ->setObjectName(QStringLiteral("About2"));
    menu->addSeparator();
    QAction* exit = menu->addAction(Icon("exit"), QStringLiteral("Iesire"), &m_core, &ChatCore::ExitChat);
    exit->setObjectName(QStringLiteral("Iesire2"));
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    // Stays last: it can only reach items that already exist and have their object names.
    WindowTexts::Follow(menu);
}
