/*
 * Builds the options window as a row of tabs and carries values between the pages, one shared
 * model and the core's settings. ShowPage is the way in: it calls Read, which refreshes the model
 * and then the pages, when the window is hidden, and then selects the tab asked for.
 * ButtonApplyClick runs the other way, from the pages to the model and the settings, and passes
 * the bits returned by the model to ShowEffects, which updates the main window and the notifier.
 * The plugins page stands outside that path and is reloaded and applied by its own calls.
 */
#include "ui/tformoptiuni.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "settings/settingids.h"
#include "ui/globalhotkey.h"
#include "ui/languagebutton.h"
#include "ui/mainformdocks.h"
#include "ui/mainformpages.h"
#include "ui/mainformtray.h"
#include "ui/optionsalertspage.h"
#include "ui/optionschannelspage.h"
#include "ui/optionsconnectionpage.h"
#include "ui/optionsdownloadpage.h"
#include "ui/optionsgeneralpage.h"
#include "ui/optionsinterfacepage.h"
#include "ui/optionsmessagespage.h"
#include "ui/optionsmodespage.h"
#include "ui/optionssoundspage.h"
#include "ui/optionstraypage.h"
#include "ui/pluginspage.h"
#include "ui/usertree.h"
#include "ui/velkicons.h"
#include "ui/velkmainform.h"
#include "ui/windowtexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Setting numbers of the window's position: closeEvent stores both and the constructor restores
// them.
constexpr int kTop = 200;
constexpr int kLeft = 201;
// Stored as "hide", so ShowEffects negates it to get the icon's visibility.
constexpr int kHideTrayIcon = 2200;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The pages share m_model but are not filled here; ShowPage does that before the first show.
// Without a form, ShowEffects leaves out the main window's part. Qt::Window keeps this a window of
// its own even when it has a parent.
TFormOptiuni::TFormOptiuni(ChatCore& core, TVELKMainForm* form, QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core), m_form(form), m_model(core) {
    setObjectName(QStringLiteral("OptiuniForm"));
    setWindowTitle(QStringLiteral("Optiuni"));
    setWindowIcon(VelkIcons::Named("options"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->setUsesScrollButtons(true);
    layout->addWidget(m_pages, 1);

    m_general = new OptionsGeneralPage(m_model, m_pages);
    m_pages->addTab(m_general, QStringLiteral("General"));
    // The language switches at once, whatever later happens to the rest of the window.
    if (QLayout* slot = m_general->LanguageSlot()->layout()) {
        // takeAt hands over the layout item but does not delete its widget, so both are deleted,
        // the widget first because it is reached through the item. The loop ends when takeAt
        // returns null on the emptied layout.
        while (QLayoutItem* item = slot->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        slot->addWidget(new LanguageButton(m_core.language(), m_general->LanguageSlot()));
    }
    m_interface = new OptionsInterfacePage(m_model, m_pages);
    m_pages->addTab(m_interface, QStringLiteral("Interfata"));
    m_messages = new OptionsMessagesPage(m_model, m_pages);
    m_pages->addTab(m_messages, QStringLiteral("Mesaje"));
    m_modes = new OptionsModesPage(m_model, m_pages);
    m_pages->addTab(m_modes, QStringLiteral("Moduri"));
    m_alerts = new OptionsAlertsPage(m_model, m_pages);
    m_pages->addTab(m_alerts, QStringLiteral("Alerte"));
    m_download = new OptionsDownloadPage(m_model, m_pages);
    m_pages->addTab(m_download, QStringLiteral("Download"));
    m_sounds = new OptionsSoundsPage(m_model, m_pages);
    m_pages->addTab(m_sounds, QStringLiteral("Sunete"));
    m_tray = new OptionsTrayPage(m_model, m_pages);
    m_pages->addTab(m_tray, QStringLiteral("Tray"));
    m_channels = new OptionsChannelsPage(m_model, m_pages);
    m_pages->addTab(m_channels, QStringLiteral("Canale"));
    m_connection = new OptionsConnectionPage(m_model, m_pages);
    m_pages->addTab(m_connection, QStringLiteral("Conexiune"));
    // The leading :: is needed because inside this class PluginsPage names the member function,
    // not the page's type.
    auto* plugins = new ::PluginsPage(m_core.plugins(), m_pages);
    plugins->setObjectName(QStringLiteral("TabPlugins"));
    m_plugins = plugins;
    m_pages->addTab(m_plugins, QStringLiteral("Extensii"));
    // The captured pointer stays valid because the page is a child of the tab widget and lives as
    // long as the window does.
    applyPlugins = [plugins] { plugins->Apply(); };

    auto* buttons = new QHBoxLayout;
    QPushButton* help = Button(this, "ButtonHelp", QStringLiteral("Ajutor"));
    QPushButton* ok = Button(this, "ButtonOK", QStringLiteral("OK"));
    QPushButton* cancel = Button(this, "ButtonCancel", QStringLiteral("Anuleaza"));
    QPushButton* apply = Button(this, "ButtonApply", QStringLiteral("Aplica"));
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(help, &QPushButton::clicked, this, [this] { m_core.RunMainKeyAction(MainKeyAction::Help); });
    connect(ok, &QPushButton::clicked, this, &TFormOptiuni::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormOptiuni::ButtonCancelClick);
    connect(apply, &QPushButton::clicked, this, &TFormOptiuni::ButtonApplyClick);
    auto* texts = new WindowTexts(m_core.language(), {QStringLiteral("OptionsForm")}, this);
    // The signal covers later relabelling; the direct call below sets the texts for the first
    // time. That call reaches through every page pointer, so it must stay after the last page is
    // created.
    connect(texts, &WindowTexts::relabelled, this, &TFormOptiuni::RefreshDerivedTexts);
    RefreshDerivedTexts();

    Settings& settings = m_core.settings();
    // Changing a window flag hides a window that is already shown, so this is done before the
    // first show.
    if (settings.GetBool(SettingId::Alwaysontop))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Each dimension takes the larger value: a hint of 800 by 450 gives 800 by 500. The size must
    // be set before the move, which uses width() and height().
    resize(sizeHint().expandedTo(QSize(720, 500)));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect::right() and bottom() name the last pixel inside, so 1 is added to pass the end: an
    // area 1920 wide starting at 0 has right() 1919 and passes 1920.
    move(MainWindowLayout::VisibleStart(settings.GetInt(kLeft), width(), area.right() + 1),
         MainWindowLayout::VisibleStart(settings.GetInt(kTop), height(), area.bottom() + 1));
}

// In tab order. The plugins page is missing because it is kept as a plain QWidget with its own
// Reload and Apply, so Read and ButtonApplyClick handle it separately.
QList<OptionsPage*> TFormOptiuni::AllPages() const {
    return {m_general,  m_interface, m_messages, m_modes,    m_alerts,
            m_download, m_sounds,    m_tray,     m_channels, m_connection};
}

// Replaces what is being edited, so ShowPage calls it only for a hidden window and
// ButtonApplyClick only after writing. The model goes first so that the pages fill from fresh
// values.
void TFormOptiuni::Read() {
    m_model.Read();
    for (OptionsPage* page : AllPages())
        page->Read();
    // The cast holds because the constructor puts nothing but a ::PluginsPage into m_plugins.
    static_cast<::PluginsPage*>(m_plugins)->Reload();
    RefreshDerivedTexts();
}

void TFormOptiuni::RefreshDerivedTexts() {
    for (OptionsPage* page : AllPages())
        page->RefreshDerivedTexts();
    // Must follow the loop: the sounds page comes before the tray page in AllPages, so inside the
    // loop it would take event names the tray page had not yet refreshed.
    m_sounds->SetEventNames(m_tray->EventNames());
}

void TFormOptiuni::ShowPage(int selector) {
    // Qt counts a minimized window as visible, so bringing one back keeps its unsaved edits.
    if (!isVisible()) {
        Read();
    } else if (selector == SelectAlerts) {
        // A user added to the alerts while the window is open joins the list being edited.
        m_alerts->Write();
        // The page's edits are in the model's lists by now, and stored alerts missing there are
        // appended. With A in the edited list and A and B stored, A is found and B is added,
        // giving A, B. Names are compared exactly, case included.
        const OnlineAlerts& alerts = m_core.notifier().alerts();
        OptionLists& lists = m_model.lists();
        for (int i = 0; i < alerts.Count(); ++i) {
            const QString name = alerts.Item(i, OnlineAlerts::User);
            bool listed = false;
            for (int j = 0; j < lists.AlertCount() && !listed; ++j)
                listed = lists.AlertItem(j, OnlineAlerts::User) == name;
            if (!listed)
                lists.AddAlert(name);
        }
        // Refills this page alone, so unsaved edits on the other pages stay.
        m_alerts->Read();
    }
    switch (selector) {
    case SelectModeMessages:
        m_pages->setCurrentWidget(m_modes);
        m_modes->SubPages()->setCurrentIndex(OptionsModesPage::kMessagesTab);
        break;
    case SelectAlerts:
        // With an empty list the row works out as -1, which QListWidget takes as no current row.
        m_pages->setCurrentWidget(m_alerts);
        // The alert just added from the user list is the last one.
        m_alerts->Users()->setCurrentRow(m_alerts->Users()->count() - 1);
        break;
    case SelectFilters:
        m_pages->setCurrentWidget(m_messages);
        m_messages->SubPages()->setCurrentIndex(OptionsMessagesPage::kFiltersTab);
        break;
    case SelectPlugins:
        m_pages->setCurrentWidget(m_plugins);
        break;
    // General also serves any selector without a case of its own.
    default:
        m_pages->setCurrentWidget(m_general);
        break;
    }
    showNormal();
    raise();
    activateWindow();
}

// The order matters: the pages write into the model, the plugins are applied, and only then does
// the model apply its values and report what changed. ShowEffects comes after that because it
// reads the settings as stored.
void TFormOptiuni::ButtonApplyClick() {
    for (OptionsPage* page : AllPages())
        page->Write();
    if (applyPlugins)
        applyPlugins();
    ShowEffects(m_model.Apply());
    // What was stored, repaired values included.
    const int alert = m_alerts->Users()->currentRow();
    // Refilling the alerts list can lose its current row, so the row is remembered before and set
    // again after.
    Read();
    m_alerts->Users()->setCurrentRow(alert);
}

void TFormOptiuni::ButtonOKClick() {
    ButtonApplyClick();
    close();
}

// Nothing is undone here: the edits stay in the pages until the next ShowPage finds the window
// hidden and reads everything again.
void TFormOptiuni::ButtonCancelClick() {
    close();
}

// The bits are independent and several may be set: Fonts with Avatars runs ApplySettings on the
// pages and ApplyAvatarSettings on the user list, and nothing else.
void TFormOptiuni::ShowEffects(unsigned effects) {
    Settings& settings = m_core.settings();
    if (m_form) {
        MainFormDocks* docks = m_form->Docks();
        if (effects & OptionsModel::TaskbarButton) {
            if (!settings.GetBool(SettingId::ShowInTaskbar))
                m_form->HideMainWindow();
            docks->ApplyTaskbarButton();
            docks->ApplyCompactMode();
        }
        if (effects & OptionsModel::Translucency)
            docks->ApplyTranslucency();
        if (effects & OptionsModel::Layout)
            docks->ApplyDockLayout();
        if (effects & OptionsModel::MainPage) {
            m_form->Pages()->ApplyMainPageCaption();
            docks->ApplyListPanelTabs();
        }
        // Both bits lead to the same call, so having both set still runs it once.
        if (effects & (OptionsModel::Fonts | OptionsModel::SmileyAnimation))
            m_form->Pages()->ApplySettings();
        if (effects & OptionsModel::Avatars)
            m_form->Users()->ApplyAvatarSettings();
        if (effects & OptionsModel::HotKey) {
            // A key another program holds is given up for this run; the default is tried next time.
            if (!m_form->HotKey().SetShortcut(GlobalHotKey::Parse(settings.GetSetting(SettingId::HotKey))))
                settings.SetSetting(SettingId::HotKey, QString());
        }
        if (effects & OptionsModel::TrayIcon)
            m_form->Tray()->TrayIcon()->setVisible(!settings.GetBool(kHideTrayIcon));
    }
    // Outside the check for the form because the notifier belongs to the core, so this also runs
    // without a main window.
    if (effects & OptionsModel::TrayIcon) {
        // The icon of the chosen set, still or moving as it was.
        Notifier& notifier = m_core.notifier();
        if (notifier.TrayAlertRunning())
            notifier.StartTrayAlert();
        else
            notifier.StopTrayAlert();
    }
}

// OK, Cancel, Esc and the title bar's close button all end here, so the position is kept even when
// the edits are dropped. x() and y() include the window frame, as move() does, so the window does
// not drift from one run to the next.
void TFormOptiuni::closeEvent(QCloseEvent* event) {
    m_core.settings().SetSetting(kTop, y());
    m_core.settings().SetSetting(kLeft, x());
    QWidget::closeEvent(event);
}

// Gets the keys that the focused control did not use itself.
void TFormOptiuni::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        ButtonCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}
