/*
 * Builds the main window from separate parts and connects them to the core and to one another. The
 * constructor's order matters: the widgets come first, then the parts that take pointers or
 * references to them, then the callbacks given to the core, and near the end the stored settings.
 * Those callbacks capture the window, so the destructor clears them while the core lives on.
 * ShowMainWindow and HideMainWindow share the Maximized setting, and the hot key switches between
 * the two. Closing is decided by the core; closeEvent carries out its answer.
 */
#include "ui/velkmainform.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "app/version.h"
#include "settings/settingids.h"
#include "ui/desktopshell.h"
#include "ui/filelists.h"
#include "ui/inputbox.h"
#include "ui/linkstree.h"
#include "ui/mainformdocks.h"
#include "ui/mainforminput.h"
#include "ui/mainformkeys.h"
#include "ui/mainformpages.h"
#include "ui/mainformtray.h"
#include "ui/networkpage.h"
#include "ui/pluginwindow.h"
#include "ui/privatemessagewindows.h"
#include "ui/shellmenus.h"
#include "ui/tformabout.h"
#include "ui/tformoptiuni.h"
#include "ui/userinfowindows.h"
#include "ui/usertree.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <functional>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

TVELKMainForm::TVELKMainForm(ChatCore& core, QWidget* parent) : QMainWindow(parent), m_core(core) {
    setWindowTitle(QLatin1String(Version::kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkchat.png")));
    setMinimumSize(MainWindowLayout::kMinimumWidth, MainWindowLayout::kMinimumHeight);
    resize(580, 400);
    // Keeps QMainWindow from offering its built-in menu of tool bars; MainToolBar asks for its own
    // menu through a custom policy.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_menus = new ShellMenus(m_core, this);
    CreateMainToolBar();
    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setHandleWidth(7);
    m_splitter1->setChildrenCollapsible(false);
    // A splitter takes its children in the order they are created, so the chat side starts at
    // index 0 and the lists at index 1.
    CreateChatSide();
    CreateListPanel();
    auto* panel1 = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    panelLayout->addWidget(m_splitter1);
    setCentralWidget(panel1);

    // The parts are bare pointers to widgets made above; filled any earlier, they would still be
    // unset. The widgets stay owned by their Qt parents.
    MainFormDocks::Parts parts;
    parts.mainToolBar = m_mainToolBar;
    parts.splitter1 = m_splitter1;
    parts.splitter2 = m_splitter2;
    parts.splitter3 = m_splitter3;
    parts.splitter4 = m_splitter4;
    parts.listPanel = m_listPanel;
    parts.mainPageControl = m_mainPageControl;
    parts.pageControlLista = m_pageControlLista;
    parts.pageControlInbox = m_pageControlInbox;
    m_docks = new MainFormDocks(m_core, *this, parts);
    m_docks->AddQuickButtons(m_toolbarQuick);
    for (QToolBar* toolbar : {m_mainToolBar, m_input->ToolBarTools(), m_toolbarQuick})
        m_docks->MovesWindow(toolbar);
    m_tray = new MainFormTray(m_core, *this, *m_menus, m_hotKey);
    m_pages = new MainFormPages(m_core, m_mainPageControl, m_input->Memo1(), this);
    connect(m_input->ToolAutoScroll(), &QAction::toggled, m_pages, &MainFormPages::SetAutoScroll);
    connect(m_input, &MainFormInput::popupMenuWanted, m_tray, &MainFormTray::PopupAt);
    m_networkPage->Links()->openLink = [this](const QString& link) { m_pages->OpenLink(link); };
    CreateMessageWindows();
    // The shell is given the tray icon and the message windows by reference, so both are created
    // before it and must not be deleted before it.
    m_shell = new DesktopShell(m_core, *this, *m_tray->TrayIcon(), *m_messageWindows);
    m_pluginWindow = std::make_unique<PluginWindow>(*this);
    // The core gets a plain pointer; the window keeps the ownership and the destructor takes the
    // pointer back.
    m_core.SetPluginWindow(m_pluginWindow.get());

    connect(&m_core, &ChatCore::exitRequested, this, [this] { close(); });
    connect(&m_core, &ChatCore::optionsRequested, this, &TVELKMainForm::OpenOptions);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_core.ApplicationEvents1Activate();
        else if (state == Qt::ApplicationInactive)
            m_core.ApplicationEvents1Deactivate();
    });
    // Stricter than the test below: with one of the program's dialogs in front the main window is
    // not active, so this gives false, while notLooking gives false as well and the user still
    // counts as present.
    m_core.mainTimer().tasks.userIsLooking = [this] { return UserIsLooking(); };
    // Looking at any window of the program counts (a dialog, the smiley window), as long as the main
    // window is up.
    m_core.localUser().notLooking = [this] {
        return !isVisible() || isMinimized() || QGuiApplication::applicationState() != Qt::ApplicationActive;
    };
    m_core.commandLine().focusedUser = [this] { return m_userTree->FocusedDisplayName(); };

    // Window keys are seen before the focused control.
    m_keys = new MainFormKeys(m_core, *this);

    // Built before the settings are read (and again for a core that has read them already).
    connect(&m_core, &ChatCore::windowSettingsLoaded, this, &TVELKMainForm::ApplyWindowSettings);
    connect(&m_hotKey, &GlobalHotKey::activated, this, &TVELKMainForm::ApplicationHotKeyHotKey);
    ApplyWindowSettings();
    m_core.settings().SetGatherer(Settings::GatherStep::WindowGeometry,
                                  [this](Settings&) { m_docks->StoreGeometry(); });

    // The smiley menu's texts live in the smiley window's section.
    m_texts = new WindowTexts(m_core.language(), {QStringLiteral("Main"), QStringLiteral("FormSmile")}, this);
    connect(m_texts, &WindowTexts::relabelled, this, &TVELKMainForm::Relabelled);
    // Relabelled is connected after WindowTexts has been built, so the network page gets its first
    // texts from this call.
    m_networkPage->RefreshTexts();
}

void TVELKMainForm::Relabelled() {
    // What the main window builds from the catalogue and counts follows the language.
    m_pages->RefreshCaptions();
    m_fileLists->RefreshCaptions();
    m_userTree->RefreshHeader();
    m_networkPage->RefreshTexts();
}

TVELKMainForm::~TVELKMainForm() {
    // m_pluginWindow is a member and goes after this body has run, so the core must drop its
    // pointer now.
    m_core.SetPluginWindow(nullptr);
    // The notifier goes back to its silent shell before the windows the shell opens are gone.
    delete m_shell;
    // Left to Qt, the children would go later, in the base class destructor, and in order of
    // creation, which puts the message windows before the shell that refers to them. A child
    // deleted early leaves its parent's list, so nothing is deleted twice.
    delete m_messageWindows;
    // closeEvent may have removed the filter already; Qt ignores a second removal.
    qApp->removeEventFilter(m_keys);
    m_core.commandLine().focusedUser = nullptr;
    m_core.localUser().notLooking = nullptr;
    m_core.mainTimer().tasks.userIsLooking = nullptr;
    m_core.settings().SetGatherer(Settings::GatherStep::WindowGeometry, nullptr);
}

void TVELKMainForm::CreateMainToolBar() {
    m_mainToolBar = new QToolBar(QStringLiteral("MainToolBar"), this);
    m_mainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_mainToolBar->setMovable(false);
    m_mainToolBar->setFloatable(false);
    m_mainToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // m_tray is read when the menu is asked for, not now, so the tray part may be created later.
    // The position comes in the tool bar's coordinates and has to be mapped to the screen.
    connect(m_mainToolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_tray->PopupAt(m_mainToolBar->mapToGlobal(at)); });

    QAction* sterge = m_mainToolBar->addAction(Icon("clear"), QStringLiteral("Sterge"));
    sterge->setObjectName(QStringLiteral("ToolSterge"));
    sterge->setData(1);
    connect(sterge, &QAction::triggered, this, [this] { m_core.RunMainKeyAction(MainKeyAction::ClearPage); });
    m_mainToolBar->addSeparator();

    // Each menu fills itself as it opens. A call through a member pointer here tripped GCC 12's
    // undefined-behaviour checks on a valid object, so the fillers are plain calls.
    const auto menuButton = [this](const char* name, const char* icon, const QString& text,
                                   std::function<void(QMenu*)> fill) {
        // setMenu on an action does not take ownership, so the window is made the parent to delete
        // the menu.
        auto* menu = new QMenu(this);
        // fill is copied into the connection because the parameter ends with this call, while the
        // menu opens much later.
        connect(menu, &QMenu::aboutToShow, this, [menu, fill] { fill(menu); });
        auto* action = m_mainToolBar->addAction(Icon(icon), text);
        action->setObjectName(QLatin1String(name));
        action->setMenu(menu);
        action->setData(0);
        if (auto* button = qobject_cast<QToolButton*>(m_mainToolBar->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
        return action;
    };
    menuButton("ToolMods", "modes", QStringLiteral("Moduri"), [this](QMenu* m) { m_menus->FillModeMenu(m); });
    m_mainToolBar->addSeparator();
    menuButton("ToolCanale", "channels", QStringLiteral("Canale"),
               [this](QMenu* m) { m_menus->FillChannelsMenu(m); });
    m_mainToolBar->addSeparator();
    // Hidden once the plugins are loaded, as always; the popup menu carries the same submenu.
    QAction* plugin = menuButton("ToolPlugin", "plugins", QStringLiteral("Extensii"),
                                 [this](QMenu* m) { m_menus->FillPluginsMenu(m); });
    plugin->setVisible(false);
    QAction* optiuni = m_mainToolBar->addAction(Icon("options"), QStringLiteral("Optiuni"));
    optiuni->setObjectName(QStringLiteral("ToolOptiuni"));
    optiuni->setToolTip(QStringLiteral("Optiuni (Ctrl+P)"));
    optiuni->setData(0);
    connect(optiuni, &QAction::triggered, this, [this] { m_core.OpenOptions(TFormOptiuni::SelectGeneral); });
    m_mainToolBar->addSeparator();
    QAction* help = m_mainToolBar->addAction(Icon("help"), QStringLiteral("Ajutor"));
    help->setObjectName(QStringLiteral("ToolHelp"));
    help->setData(0);
    connect(help, &QAction::triggered, this, [this] { m_core.RunMainKeyAction(MainKeyAction::Help); });
    QAction* about = m_mainToolBar->addAction(Icon("about"), QStringLiteral("Despre"));
    about->setObjectName(QStringLiteral("ToolInfo"));
    about->setData(1);
    connect(about, &QAction::triggered, this, &TVELKMainForm::ShowAbout);
    m_mainToolBar->addSeparator();
    QAction* exit = m_mainToolBar->addAction(Icon("exit"), QStringLiteral("Iesire"));
    exit->setObjectName(QStringLiteral("ToolExit"));
    exit->setToolTip(QStringLiteral("Iesire (Alt+X)"));
    exit->setData(0);
    // Asks the core instead of calling close(), since closeEvent may answer a plain close by
    // minimising the window.
    connect(exit, &QAction::triggered, &m_core, &ChatCore::ExitChat);
}

void TVELKMainForm::CreateChatSide() {
    m_panelChat = new QWidget(m_splitter1);
    auto* layout = new QVBoxLayout(m_panelChat);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter2 = new QSplitter(Qt::Vertical, m_panelChat);
    m_splitter2->setHandleWidth(2);
    m_splitter2->setChildrenCollapsible(false);
    layout->addWidget(m_splitter2);

    m_mainPageControl = new QTabWidget(m_splitter2);
    m_mainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    m_mainPageControl->setDocumentMode(true);
    m_mainPageControl->setMinimumHeight(60);
    m_mainPageControl->setIconSize(QSize(16, 16));

    m_input = new MainFormInput(m_core, m_splitter2);
    // Index 0 is the tab control and index 1 the input part, by order of creation: extra height
    // goes to the pages and the input keeps its own.
    m_splitter2->setStretchFactor(0, 1);
    m_splitter2->setStretchFactor(1, 0);
}

void TVELKMainForm::CreateListPanel() {
    m_listPanel = new QWidget(m_splitter1);
    auto* layout = new QVBoxLayout(m_listPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_toolbarQuick = new QToolBar(QStringLiteral("ToolbarQuick"), m_listPanel);
    m_toolbarQuick->setIconSize(QSize(16, 16));
    auto* nickMenu = new QMenu(this);
    // One menu object serves all openings, so FillNickMenu meets whatever entries it left the last
    // time.
    connect(nickMenu, &QMenu::aboutToShow, this, [this, nickMenu] { m_menus->FillNickMenu(nickMenu); });
    QAction* btnNick = m_toolbarQuick->addAction(Icon("nick"), QStringLiteral("Nume"));
    btnNick->setObjectName(QStringLiteral("ButtonNick"));
    btnNick->setMenu(nickMenu);
    if (auto* button = qobject_cast<QToolButton*>(m_toolbarQuick->widgetForAction(btnNick)))
        button->setPopupMode(QToolButton::InstantPopup);
    // The toggles and the align menu follow from the arrangement's part.
    layout->addWidget(m_toolbarQuick);

    m_pageControlLista = new QTabWidget(m_listPanel);
    m_pageControlLista->setDocumentMode(true);
    // Made without a parent; addTab below hands it to the tab widget, which then owns it.
    auto* tabUsers = new QWidget;
    tabUsers->setObjectName(QStringLiteral("TabUsers"));
    auto* usersLayout = new QVBoxLayout(tabUsers);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter3 = new QSplitter(Qt::Vertical, tabUsers);
    m_splitter3->setHandleWidth(6);
    m_splitter3->setChildrenCollapsible(false);
    m_userTree = new UserTree(m_core, m_splitter3);
    m_userTree->setObjectName(QStringLiteral("UserTree"));
    m_userTree->setMinimumHeight(60);
    connect(m_userTree, &UserTree::typedToInput, this,
            [this](const QString& text) { m_input->AppendToInput(text); });
    m_pageControlInbox = new QTabWidget(m_splitter3);
    m_pageControlInbox->setDocumentMode(true);
    m_fileLists = new FileLists(m_core, *m_pageControlInbox, this);
    m_splitter3->setStretchFactor(0, 1);
    usersLayout->addWidget(m_splitter3);
    m_pageControlLista->addTab(tabUsers, QStringLiteral("Chat"));

    auto* tabNet = new QWidget;
    tabNet->setObjectName(QStringLiteral("TabNet"));
    auto* netLayout = new QVBoxLayout(tabNet);
    netLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter4 = new QSplitter(Qt::Vertical, tabNet);
    m_splitter4->setHandleWidth(6);
    m_splitter4->setChildrenCollapsible(false);
    m_networkPage = new NetworkPage(m_core, m_splitter4, this);
    netLayout->addWidget(m_splitter4);
    m_pageControlLista->addTab(tabNet, QStringLiteral("Retea"));
    layout->addWidget(m_pageControlLista, 1);
}

void TVELKMainForm::CreateMessageWindows() {
    // The callbacks read members such as m_pages and m_userTree when they are called, so they
    // follow later changes and must not be called once the window is gone.
    PrivateMessageWindows::Hooks hooks;
    hooks.setInputLine = [this](const QString& line) {
        Memo1()->SetCoreInput({line, int(line.size())});
        Memo1()->setFocus();
    };
    hooks.focusedNode = [this] { return m_userTree->FocusedNode(); };
    hooks.look = [this] {
        // Built anew on each request, so a message window gets the fonts and palettes in use at
        // that time.
        return TFormMesajTrimis::Look{Memo1()->font(), Memo1()->palette(), m_userTree->font(),
                                      m_userTree->palette()};
    };
    hooks.showMainWindow = [this] { ShowMainWindow(); };
    hooks.linkClicked = [this](const QString& target, Qt::KeyboardModifiers modifiers) {
        m_pages->OnLinkClicked(target, modifiers);
    };
    m_messageWindows = new PrivateMessageWindows(m_core, std::move(hooks), this);
    m_infoWindows = new UserInfoWindows(
        m_core, [this] { ShowMainWindow(); }, this);
}

void TVELKMainForm::OpenOptions(int selector) {
    // Built on the first request; later ones reuse the form and just choose the page.
    if (!m_options)
        m_options = new TFormOptiuni(m_core, this, this);
    m_options->ShowPage(selector);
}

InputBox* TVELKMainForm::Memo1() const {
    return m_input->Memo1();
}

QWidget* TVELKMainForm::UserTreeWidget() const {
    return m_userTree;
}

ChatPageView* TVELKMainForm::PageView(int index) const {
    return m_pages->PageView(index);
}

// Runs near the end of construction and again whenever the core reports loaded settings, so the
// steps have to bear being repeated on a window that is already set up.
void TVELKMainForm::ApplyWindowSettings() {
    m_pages->ApplyMainPageCaption();
    m_pages->ApplySettings();
    m_docks->ApplyListPanelTabs();
    m_docks->ApplyTaskbarButton();
    m_docks->ApplyCompactMode();
    m_docks->ApplyStoredGeometry();
    m_docks->ApplyStoredTabs();
    m_docks->ApplyMuteButton();
    m_docks->ApplyOnTopButton();
    m_docks->ApplyTranslucency();
    m_docks->ApplyDockLayout();
    m_input->ApplySettings();
    // A key taken by another program is given up for this run; the default is tried again next time.
    if (!m_hotKey.SetShortcut(GlobalHotKey::Parse(m_core.settings().GetSetting(SettingId::HotKey))))
        m_core.settings().SetSetting(SettingId::HotKey, QString());
}

void TVELKMainForm::ApplicationHotKeyHotKey() {
    // A maximised window does not count as normal, so the key brings it to the front instead of
    // hiding it. A normal window is hidden only while it is active: one lying behind another is
    // raised first, and a second press hides it.
    const bool normal = !isMinimized() && !isMaximized();
    if (normal && isActiveWindow() && isVisible())
        HideMainWindow();
    else
        ShowMainWindow();
}

void TVELKMainForm::ShowMainWindow() {
    // Read before show(), which sends showEvent and runs code in the arrangement, so the choice
    // rests on what was stored, not on effects of showing.
    const bool maximized = m_core.settings().GetBool(SettingId::Maximized);
    show();
    if (maximized)
        showMaximized();
    else
        showNormal();
    // Showing a window does not by itself put it in front of others or give it the keyboard, so
    // both are asked for.
    raise();
    activateWindow();
    m_docks->ApplyOnTop();
}

void TVELKMainForm::HideMainWindow() {
    // Stored for ShowMainWindow, which picks maximised or normal from it.
    m_core.settings().SetSetting(SettingId::Maximized, isMaximized());
    showMinimized();
    // Without a taskbar button the tray is the way back, when there is one.
    if (!m_core.settings().GetBool(SettingId::ShowInTaskbar) && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
}

TFormAbout* TVELKMainForm::ShowAbout() {
    if (!m_about)
        m_about = new TFormAbout(m_core, this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
    return m_about;
}

TFormAbout* TVELKMainForm::About() const {
    return m_about;
}

bool TVELKMainForm::UserIsLooking() const {
    return isVisible() && !isMinimized() && isActiveWindow();
}

void TVELKMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    m_docks->Moved();
}

void TVELKMainForm::showEvent(QShowEvent* event) {
    m_docks->Showing();
    QMainWindow::showEvent(event);
    if (!m_firstShow)
        return;
    // Cleared before FirstShow, so a show event caused by that call does not start it again.
    m_firstShow = false;
    m_docks->FirstShow();
    Memo1()->setFocus();
}

void TVELKMainForm::closeEvent(QCloseEvent* event) {
    // The core decides among ending, hiding and minimising; the window passes in its maximised
    // state and carries the answer out.
    switch (m_core.FormClose(isMaximized())) {
    case ChatCore::CloseAction::Close:
        event->accept();
        qApp->removeEventFilter(m_keys);
        // Other windows may still be open, and then closing this one would not end the event loop.
        QApplication::quit();
        return;
    case ChatCore::CloseAction::MinimizeAndHide:
        // Without a tray to come back from, hiding would strand the user: stay minimised instead.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            // A close event starts out accepted; without ignore() Qt would go on to close the
            // window after this handler.
            event->ignore();
            hide();
            return;
        }
        [[fallthrough]];
    case ChatCore::CloseAction::Minimize:
        event->ignore();
        showMinimized();
        return;
    }
}
