/*
 * Fills the main window's menus from what the core holds at that moment, with handlers that call
 * back into the core when an entry is chosen. The handlers outlive the filling, so they carry
 * copies of captions, tags and indexes rather than references to loop items. They have the window
 * as their context and are cut off when it goes. Where WindowTexts::Follow is called it comes
 * last, when the entries are all in place.
 */
#include "ui/shellmenus.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "app/version.h"
#include "ui/languagebutton.h"
#include "ui/tformarhivamesaje.h"
#include "ui/tformoptiuni.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>

namespace {

constexpr int kCatalogueNewModeMessage = 68;

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

// The window is the parent as well, so this object is deleted with it.
ShellMenus::ShellMenus(ChatCore& core, QWidget* window) : QObject(window), m_core(core), m_window(window) {}

// Adds to the menu without clearing it, so the menu has to come in empty or its entries would
// double.
void ShellMenus::FillLogsMenu(QMenu* menu) {
    menu->addAction(QStringLiteral("Deschide 'LOGS'"), m_window, [this] { m_core.ExploraLOG1(); })
        ->setObjectName(QStringLiteral("ExploraLOG1"));
    menu->addAction(Icon("history"), QStringLiteral("Arhiva mesaje private"), m_window,
                    [this] { TFormArhivaMesaje::PrivateArchive1Click(m_core, m_window); })
        ->setObjectName(QStringLiteral("PrivateArchive1"));
    menu->addSeparator();
    // A private chat may bear a channel's caption: the page's kind picks its own log.
    const ChatPages& pages = m_core.pages();
    for (int i = 0; i < pages.Count(); ++i) {
        if (i == ChatPages::kBoard)
            continue;
        // Caption and kind are copied into the handler in place of the page's index, which could
        // mean another page if one closes before the click.
        const QString caption = pages.Page(i).caption;
        const int kind = pages.Page(i).kind;
        menu->addAction(caption, m_window, [this, caption, kind] { m_core.OpenLog(caption, kind); });
    }
    WindowTexts::Follow(menu);
}

// Direct children are enough: a deeper submenu is deleted with its parent, and listing it as well
// would delete it twice.
void ShellMenus::Empty(QMenu* menu) {
    menu->clear();
    // clear() leaves the submenus of the previous opening behind: each opening would add to them.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
}

void ShellMenus::FillModeMenu(QMenu* menu) {
    Empty(menu);
    LocalUser& local = m_core.localUser();
    for (int mode = 1; mode <= 3; ++mode) {
        // Modes count from 1 but the icon names from 0, so mode 3 takes the icon "mode2".
        QMenu* sub = menu->addMenu(Icon(QStringLiteral("mode%1").arg(mode - 1).toLatin1().constData()),
                                   local.ModeName(mode));
        sub->addAction(m_core.catalogue()(kCatalogueNewModeMessage), m_window,
                       [this, mode] { m_core.NewModeMessageClick(mode); });
        sub->addSeparator();
        const QStringList recent = local.RecentMessages(mode);
        // Blank texts get no entry but still count in i, so the handler's index stays the position
        // in the recent list: with the second of three blank, the two entries pass 0 and 2.
        for (int i = 0; i < recent.size(); ++i)
            if (!recent[i].trimmed().isEmpty())
                sub->addAction(recent[i], m_window,
                               [this, mode, i] { m_core.localUser().ChooseRecentMessage(mode, i); });
    }
    menu->addSeparator();
    // The options window at the mode messages.
    QAction* edit = menu->addAction(QStringLiteral("Editare"), m_window, [this] { m_core.OpenOptions(1); });
    edit->setObjectName(QStringLiteral("Editare1"));
    WindowTexts::Follow(menu);
}

void ShellMenus::FillChannelsMenu(QMenu* menu) {
    menu->clear();
    ChannelsMenu& channels = m_core.channelsMenu();
    // Numbers the title rows, so that the first and the one after it get different object names.
    int titles = 0;
    for (const ChannelsMenu::Item& item : channels.ToolCanalePopup()) {
        switch (item.kind) {
        // The prompts are labelled with the item's caption as shown, in the language in force.
        case ChannelsMenu::Item::NewChannel: {
            QAction* action = menu->addAction(item.caption);
            action->setObjectName(QStringLiteral("Canalnou1"));
            // Connected after the action is made, because the handler needs the action itself to
            // read its text at the click.
            connect(action, &QAction::triggered, m_window,
                    [this, action] { m_core.channelsMenu().CanalNou(action->text()); });
            break;
        }
        case ChannelsMenu::Item::NewPasswordChannel: {
            QAction* action = menu->addAction(item.caption);
            action->setObjectName(QStringLiteral("NewChannelPass"));
            connect(action, &QAction::triggered, m_window,
                    [this, action] { m_core.channelsMenu().NewChannelPassClick(action->text()); });
            break;
        }
        case ChannelsMenu::Item::Title:
            // The active channels' title, then the favourites'.
            menu->addSection(item.caption)
                ->setObjectName(++titles == 1 ? QStringLiteral("TitleChnl2") : QStringLiteral("TitleChnl3"));
            break;
        // The icon tells a channel with a password from an open one; caption and tag are copied
        // because the handler runs after the loop and its item are gone.
        case ChannelsMenu::Item::Channel:
            menu->addAction(Icon(item.passwordIcon ? "page-password" : "page-channel"), item.caption,
                            m_window, [this, caption = item.caption, tag = item.tag] {
                                m_core.channelsMenu().CanalClick(caption, tag);
                            });
            break;
        }
    }
    WindowTexts::Follow(menu);
}

// Each entry passes the source of the nick with it. The computer and logon entries leave the text
// empty, while a listed or newly typed nick goes in as FromList with its text.
void ShellMenus::FillNickMenu(QMenu* menu) {
    menu->clear();
    LocalUser& local = m_core.localUser();
    menu->addSection(QStringLiteral("Nume"))->setObjectName(QStringLiteral("TitlePopupNick1"));
    menu->addAction(QStringLiteral("Nume Computer"), m_window,
                    [this] { m_core.localUser().SetNick(LocalUser::FromComputer, QString()); })
        ->setObjectName(QStringLiteral("NickComputer"));
    menu->addAction(QStringLiteral("Nume Logon"), m_window,
                    [this] { m_core.localUser().SetNick(LocalUser::FromLogon, QString()); })
        ->setObjectName(QStringLiteral("NickLogon"));
    menu->addSeparator();
    for (const QString& nick : local.NickList())
        menu->addAction(nick, m_window,
                        [this, nick] { m_core.localUser().SetNick(LocalUser::FromList, nick); });
    menu->addAction(QStringLiteral("Nume nou..."), m_window,
                    [this] {
                        // Tells Cancel from an empty answer, since the text comes back empty in
                        // both cases. The box starts with the present nick and blocks until it is
                        // closed.
                        bool ok = false;
                        const QString label = WindowTexts::Text(m_window, QStringLiteral("NickNew.Hint"),
                                                                QStringLiteral("Nume"));
                        const QString nick =
                            QInputDialog::getText(m_window, QLatin1String(Version::kDialogTitle), label,
                                                  QLineEdit::Normal, m_core.localUser().Nick(), &ok);
                        if (ok)
                            m_core.localUser().SetNick(LocalUser::FromList, nick);
                    })
        ->setObjectName(QStringLiteral("NickNew"));
    WindowTexts::Follow(menu);
}

void ShellMenus::FillLanguageMenu(QMenu* menu) {
    LanguageButton::FillMenu(menu, m_core.language());
}

// The entries are looked up at each filling, so a program added to the folder shows the next time.
void ShellMenus::FillToolsMenu(QMenu* menu) {
    menu->clear();
    const QStringList entries = MainWindowLayout::ToolsEntries(m_core.ToolsDir());
    for (const QString& name : entries)
        // The user's own programs, put there to be started from here: run as they are, without arguments.
        menu->addAction(name, m_window, [this, name] {
            // Folder and name are joined as they are, so the folder's path has to end in a
            // separator. The folder is also the program's working directory, and the program runs
            // on after this one ends.
            QProcess::startDetached(m_core.ToolsDir() + name, {}, m_core.ToolsDir());
        });
    // Set either way at each filling, so a menu greyed for want of entries comes back once there
    // are some.
    menu->setEnabled(!entries.isEmpty());
}

void ShellMenus::FillPluginsMenu(QMenu* menu) {
    menu->clear();
    // The handlers keep this reference and an index, and look the entry up again at the click, so
    // they see whether the plugin is loaded then and not when the menu was filled.
    PluginList& plugins = m_core.plugins();
    for (int i = 0; i < plugins.Count(); ++i) {
        const TPlugin& plugin = plugins.Entry(i);
        QAction* item = menu->addAction(plugin.Name());
        item->setCheckable(true);
        item->setChecked(plugin.Loaded());
        // An unloaded plugin hears nothing; the tick is not a switch.
        connect(item, &QAction::triggered, m_window, [&plugins, i, item] {
            // Qt has already flipped the tick of a checkable item when triggered arrives, so it is
            // set back to the plugin's real state before the configuring.
            item->setChecked(plugins.Entry(i).Loaded());
            plugins.Configure(i);
        });
    }
    // Without plugins the separator would have nothing above it.
    if (plugins.Count() > 0)
        menu->addSeparator();
    QAction* page = menu->addAction(QStringLiteral("Extensii..."), m_window,
                                    [this] { m_core.OpenOptions(TFormOptiuni::SelectPlugins); });
    page->setObjectName(QStringLiteral("PluginsPage1"));
    WindowTexts::Follow(menu);
}
