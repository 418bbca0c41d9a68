#include "ui/velkmainform.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "app/version.h"
#include "chat/hotspot.h"
#include "presence/userlistactions.h"
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/shellmenus.h"
#include "ui/tforminsert.h"
#include "ui/tformsmile.h"
#include "ui/tformsmileeditor.h"
#include "ui/usertree.h"
#include "ui/velkicons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

// Links whose target is not a web page or a mail address are confirmed first: the target names a file or a
// program on this machine or a share, chosen by whoever wrote the line.
bool SafeScheme(const QString& target) {
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}

QUrl TargetUrl(const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(target);
    return QUrl::fromUserInput(target);
}

} // namespace

TVELKMainForm::TVELKMainForm(ChatCore& core, QWidget* parent) : QMainWindow(parent), m_core(core) {
    setWindowTitle(QLatin1String(Version::kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkchat.png")));
    setMinimumSize(MainWindowLayout::kMinimumWidth, MainWindowLayout::kMinimumHeight);
    resize(580, 400);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_menus = new ShellMenus(m_core, this);
    CreateActions();
    CreateMainToolBar();
    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setHandleWidth(7);
    m_splitter1->setChildrenCollapsible(false);
    CreateChatSide();
    CreateListPanel();
    auto* panel1 = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    panelLayout->addWidget(m_splitter1);
    setCentralWidget(panel1);
    CreateTrayIcon();
    ConnectPages();

    connect(&m_core, &ChatCore::exitRequested, this, [this] { close(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_core.ApplicationEvents1Activate();
        else if (state == Qt::ApplicationInactive)
            m_core.ApplicationEvents1Deactivate();
    });
    m_core.mainTimer().tasks.userIsLooking = [this] { return UserIsLooking(); };
    m_core.localUser().notLooking = [this] { return !UserIsLooking(); };
    m_core.commandLine().focusedUser = [this] { return m_userTree->FocusedDisplayName(); };
    connect(&m_core.localUser(), &LocalUser::trayHintChanged, this,
            [this](const QString& hint) { m_trayIcon->setToolTip(hint); });

    // Window keys are seen before the focused control.
    qApp->installEventFilter(this);

    // Built before the settings are read (and again for a core that has read them already).
    connect(&m_core, &ChatCore::windowSettingsLoaded, this, &TVELKMainForm::ApplyWindowSettings);
    connect(&m_hotKey, &GlobalHotKey::activated, this, &TVELKMainForm::ApplicationHotKeyHotKey);
    ApplyWindowSettings();
    m_core.settings().SetGatherer(Settings::GatherStep::WindowGeometry,
                                  [this](Settings&) { StoreGeometry(); });
}

TVELKMainForm::~TVELKMainForm() {
    qApp->removeEventFilter(this);
    m_core.commandLine().focusedUser = nullptr;
    m_core.settings().SetGatherer(Settings::GatherStep::WindowGeometry, nullptr);
}

void TVELKMainForm::CreateActions() {
    const auto format = [this](const char* icon, const QString& text, MarkupEditing::Format f) {
        auto* action = new QAction(Icon(icon), text, this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, f] { ToggleFormat(f, action, false); });
        return action;
    };
    m_toolBold = format("bold", QStringLiteral("Bold (Ctrl+B)"), MarkupEditing::Bold);
    m_toolItalic = format("italic", QStringLiteral("Italic (Ctrl+I)"), MarkupEditing::Italic);
    m_toolUnderline = format("underline", QStringLiteral("Underline (Ctrl+U)"), MarkupEditing::Underline);
    m_toolAutoScroll = new QAction(Icon("autoscroll"), QStringLiteral("Auto scroll"), this);
    m_toolAutoScroll->setCheckable(true);
    m_toolAutoScroll->setChecked(true);
    connect(m_toolAutoScroll, &QAction::toggled, this, [this](bool on) {
        for (ChatPageView* view : m_views)
            view->SetAutoScroll(on);
    });
}

void TVELKMainForm::CreateMainToolBar() {
    m_mainToolBar = new QToolBar(QStringLiteral("MainToolBar"), this);
    m_mainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_mainToolBar->setMovable(false);
    m_mainToolBar->setFloatable(false);
    m_mainToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_mainToolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        FillPopupMenuMain();
        m_popupMenuMain->popup(m_mainToolBar->mapToGlobal(at));
    });

    QAction* sterge = m_mainToolBar->addAction(Icon("clear"), QStringLiteral("Sterge"));
    sterge->setData(1);
    connect(sterge, &QAction::triggered, this, [this] { m_core.RunMainKeyAction(MainKeyAction::ClearPage); });
    m_mainToolBar->addSeparator();

    const auto menuButton = [this](const char* icon, const QString& text, auto fill) {
        auto* menu = new QMenu(this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, fill] { (m_menus->*fill)(menu); });
        auto* action = m_mainToolBar->addAction(Icon(icon), text);
        action->setMenu(menu);
        action->setData(0);
        if (auto* button = qobject_cast<QToolButton*>(m_mainToolBar->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
        return action;
    };
    menuButton("modes", QStringLiteral("Moduri"), &ShellMenus::FillModeMenu);
    m_mainToolBar->addSeparator();
    menuButton("channels", QStringLiteral("Canale"), &ShellMenus::FillChannelsMenu);
    m_mainToolBar->addSeparator();
    QAction* plugin = m_mainToolBar->addAction(Icon("plugins"), QStringLiteral("Extensii"));
    plugin->setVisible(false);
    plugin->setData(0);
    QAction* optiuni = m_mainToolBar->addAction(Icon("options"), QStringLiteral("Optiuni"));
    optiuni->setToolTip(QStringLiteral("Optiuni (Ctrl+P)"));
    optiuni->setEnabled(false); // the options window comes later
    optiuni->setData(0);
    m_mainToolBar->addSeparator();
    QAction* help = m_mainToolBar->addAction(Icon("help"), QStringLiteral("Ajutor"));
    help->setData(0);
    connect(help, &QAction::triggered, this, [this] { m_core.RunMainKeyAction(MainKeyAction::Help); });
    QAction* about = m_mainToolBar->addAction(Icon("about"), QStringLiteral("Despre"));
    about->setData(1);
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, QStringLiteral("Despre"),
                           QStringLiteral("<b>%1</b><br>Chat pentru reteaua locala, fara server.")
                               .arg(QLatin1String(Version::kMainCaption)));
    });
    m_mainToolBar->addSeparator();
    QAction* exit = m_mainToolBar->addAction(Icon("exit"), QStringLiteral("Iesire"));
    exit->setToolTip(QStringLiteral("Iesire (Alt+X)"));
    exit->setData(0);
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
    connect(m_mainPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_core.pages().Activate(index);
    });

    auto* panelEdit = new QWidget(m_splitter2);
    panelEdit->setMinimumHeight(46);
    auto* editLayout = new QVBoxLayout(panelEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(1);
    m_toolBarTools = new QToolBar(QStringLiteral("ToolBarTools"), panelEdit);
    m_toolBarTools->setIconSize(QSize(16, 16));
    m_toolBarTools->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_toolBarTools, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        FillPopupMenuMain();
        m_popupMenuMain->popup(m_toolBarTools->mapToGlobal(at));
    });
    m_toolBarTools->addAction(m_toolBold);
    m_toolBarTools->addAction(m_toolItalic);
    m_toolBarTools->addAction(m_toolUnderline);
    m_toolBarTools->addSeparator();
    connect(m_toolBarTools->addAction(Icon("link"), QStringLiteral("Link")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertLink); });
    connect(m_toolBarTools->addAction(Icon("picture"), QStringLiteral("Poza")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertImage); });
    connect(m_toolBarTools->addAction(Icon("quote"), QStringLiteral("Citat")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertQuote); });
    connect(m_toolBarTools->addAction(Icon("rule"), QStringLiteral("Linie")), &QAction::triggered, this,
            [this] {
                MarkupEditing::Box box = m_memo1->CoreBox();
                MarkupEditing::InsertRule(box);
                m_memo1->SetCoreBox(box);
                m_memo1->setFocus();
            });
    m_toolBarTools->addSeparator();
    QAction* smiles = m_toolBarTools->addAction(Icon("smiley"), m_core.smileys().ToolSmilesHint());
    smiles->setObjectName(QStringLiteral("ToolSmiles"));
    connect(&m_core.smileys(), &SmileyCatalogue::smileysChanged, smiles,
            [this, smiles] { smiles->setToolTip(m_core.smileys().ToolSmilesHint()); });
    connect(smiles, &QAction::triggered, this, [this] { RunKeyAction(MainKeyAction::SmileyWindow); });
    auto* smileMenu = new QMenu(this);
    smileMenu->addAction(QStringLiteral("Arata editorul"), this,
                         [this] { TFormSmileEditor::ShowEditor(m_core.smileys(), m_core.settings(), this); });
    smileMenu->addSeparator();
    const auto check = [this, smileMenu](const QString& text, int id) {
        QAction* item = smileMenu->addAction(text);
        item->setCheckable(true);
        item->setChecked(m_core.settings().GetBool(id));
        connect(item, &QAction::toggled, this, [this, id](bool on) { m_core.settings().SetSetting(id, on); });
    };
    check(QStringLiteral("Arata ascunse"), SettingId::SmileShowHidden);
    check(QStringLiteral("Animate"), SettingId::SmileWndAnimate);
    check(QStringLiteral("Activare sunete"), SettingId::EnableSmileSounds);
    smiles->setMenu(smileMenu);
    if (auto* button = qobject_cast<QToolButton*>(m_toolBarTools->widgetForAction(smiles)))
        button->setPopupMode(QToolButton::MenuButtonPopup);

    auto* quick = new QMenu(this);
    connect(quick, &QMenu::aboutToShow, this, [this, quick] {
        quick->clear();
        const QStringList texts = m_core.commandLine().QuickMessages();
        for (int i = 0; i < texts.size(); ++i) {
            QAction* item = quick->addAction(texts[i]);
            item->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key(Qt::Key_F1 + i)));
            connect(item, &QAction::triggered, this, [this, i] {
                CommandLine::Input input = m_memo1->CoreInput();
                m_core.commandLine().InsertQuickMessage(i, input);
                m_memo1->SetCoreInput(input);
                m_memo1->setFocus();
            });
        }
    });
    QAction* quickAction = m_toolBarTools->addAction(Icon("quick-messages"), QStringLiteral("Mesaje rapide"));
    quickAction->setMenu(quick);
    auto* commands = new QMenu(this);
    for (const QString& text : CommandLine::CommandMenuTexts())
        connect(commands->addAction(text), &QAction::triggered, this,
                [this, text] { m_memo1->InsertAtCaret(text); });
    QAction* commandsAction = m_toolBarTools->addAction(Icon("commands"), QStringLiteral("Comenzi"));
    commandsAction->setMenu(commands);
    for (QAction* action : {quickAction, commandsAction})
        if (auto* button = qobject_cast<QToolButton*>(m_toolBarTools->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
    m_toolBarTools->addSeparator();
    m_toolBarTools->addAction(m_toolAutoScroll);
    editLayout->addWidget(m_toolBarTools);

    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    m_memo1 = new InputBox(m_core.commandLine(), panelEdit);
    connect(m_memo1, &InputBox::formattingUnchecked, this, [this] {
        m_toolBold->setChecked(false);
        m_toolItalic->setChecked(false);
        m_toolUnderline->setChecked(false);
    });
    row->addWidget(m_memo1, 1);
    auto* history = new QToolButton(panelEdit);
    history->setObjectName(QStringLiteral("ButtonHistory"));
    history->setIcon(Icon("history"));
    history->setToolTip(QStringLiteral("Istoric"));
    history->setAutoRaise(true);
    history->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(history, &QToolButton::clicked, this, [this, history] {
        QMenu menu(this);
        const QStringList entries = m_core.commandLine().editing().History();
        for (const QString& entry : entries) {
            QAction* item =
                menu.addAction(QString(entry).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).left(80));
            connect(item, &QAction::triggered, this, [this, entry] {
                m_memo1->SetCoreInput({entry, int(entry.size())});
                m_memo1->setFocus();
            });
        }
        if (entries.isEmpty())
            menu.addAction(QStringLiteral("(gol)"))->setEnabled(false);
        menu.exec(history->mapToGlobal(QPoint(0, history->height())));
    });
    row->addWidget(history);
    editLayout->addLayout(row, 1);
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
    connect(nickMenu, &QMenu::aboutToShow, this, [this, nickMenu] { m_menus->FillNickMenu(nickMenu); });
    QAction* btnNick = m_toolbarQuick->addAction(Icon("nick"), QStringLiteral("Nume"));
    btnNick->setMenu(nickMenu);
    if (auto* button = qobject_cast<QToolButton*>(m_toolbarQuick->widgetForAction(btnNick)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_btnMute = m_toolbarQuick->addAction(QStringLiteral("Sound"));
    connect(m_btnMute, &QAction::triggered, this,
            [this] { ToggleSetting(SettingId::MuteSound, m_btnMute, "sound-off", "sound-on"); });
    m_btnTransparent = m_toolbarQuick->addAction(QStringLiteral("Transparency"));
    connect(m_btnTransparent, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::Transparent,
                                     !m_core.settings().GetBool(SettingId::Transparent));
        ApplyTranslucency();
    });
    m_btnOnTop = m_toolbarQuick->addAction(QStringLiteral("Always OnTop"));
    connect(m_btnOnTop, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::Alwaysontop,
                                     !m_core.settings().GetBool(SettingId::Alwaysontop));
        ApplyOnTop();
    });
    m_btnCompactMode = m_toolbarQuick->addAction(QStringLiteral("CompactMode"));
    connect(m_btnCompactMode, &QAction::triggered, this, [this] {
        m_core.settings().SetSetting(SettingId::CompactMode,
                                     !m_core.settings().GetBool(SettingId::CompactMode));
        ApplyCompactMode();
    });
    SetToggleIcon(m_btnMute, "sound-off", "sound-on", m_core.settings().GetBool(SettingId::MuteSound));
    SetToggleIcon(m_btnOnTop, "ontop-on", "ontop-off", m_core.settings().GetBool(SettingId::Alwaysontop));

    auto* align = new QMenu(this);
    const auto group = [this, align](const QString& title, int id, const QStringList& items, int modulo) {
        QMenu* sub = align->addMenu(title);
        auto* actions = new QActionGroup(sub);
        for (int tag = 0; tag < items.size(); ++tag) {
            QAction* item = sub->addAction(items[tag]);
            item->setCheckable(true);
            actions->addAction(item);
            connect(item, &QAction::triggered, this, [this, id, tag, modulo] {
                m_core.settings().SetSetting(id, tag % modulo);
                ApplyDockLayout();
            });
        }
        connect(sub, &QMenu::aboutToShow, this, [this, sub, id, modulo] {
            const int stored = ((m_core.settings().GetInt(id) % modulo) + modulo) % modulo;
            const QList<QAction*> entries = sub->actions();
            for (int i = 0; i < entries.size(); ++i)
                entries[i]->setChecked(i == stored);
        });
    };
    group(QStringLiteral("Pozitia meniului"), SettingId::ToolbarPosition,
          {QStringLiteral("Dreapta"), QStringLiteral("Sus"), QStringLiteral("Stanga")}, 3);
    group(QStringLiteral("Pozitia taburilor "), SettingId::TabsPosition,
          {QStringLiteral("Sus"), QStringLiteral("Jos")}, 2);
    group(QStringLiteral("Pozitia listei utilizatorilor"), SettingId::UserListPosition,
          {QStringLiteral("Dreapta"), QStringLiteral("Stanga")}, 2);
    QAction* alignAction = m_toolbarQuick->addAction(Icon("align"), QStringLiteral("Aliniere"));
    alignAction->setMenu(align);
    if (auto* button = qobject_cast<QToolButton*>(m_toolbarQuick->widgetForAction(alignAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_toolbarQuick);

    m_pageControlLista = new QTabWidget(m_listPanel);
    m_pageControlLista->setDocumentMode(true);
    auto* tabUsers = new QWidget;
    auto* usersLayout = new QVBoxLayout(tabUsers);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter3 = new QSplitter(Qt::Vertical, tabUsers);
    m_splitter3->setHandleWidth(6);
    m_splitter3->setChildrenCollapsible(false);
    m_userTree = new UserTree(m_core, m_splitter3);
    m_userTree->setObjectName(QStringLiteral("UserTree"));
    m_userTree->setMinimumHeight(60);
    connect(m_userTree, &UserTree::typedToInput, this, [this](const QString& text) { AppendToInput(text); });
    m_pageControlInbox = new QTabWidget(m_splitter3);
    m_pageControlInbox->setDocumentMode(true);
    for (const QString& title : {QStringLiteral("Inbox {0}"), QStringLiteral("Outbox {0}")}) {
        auto* list = new QTreeWidget;
        list->setHeaderLabels({QStringLiteral("Fisier"), QStringLiteral("De la")});
        list->setEnabled(false); // files come later
        m_pageControlInbox->addTab(list, QString(title).replace(QStringLiteral("{0}"), QStringLiteral("0")));
    }
    m_splitter3->setStretchFactor(0, 1);
    usersLayout->addWidget(m_splitter3);
    m_pageControlLista->addTab(tabUsers, QStringLiteral("Chat"));

    auto* tabNet = new QWidget;
    auto* netLayout = new QVBoxLayout(tabNet);
    netLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter4 = new QSplitter(Qt::Vertical, tabNet);
    m_splitter4->setHandleWidth(6);
    m_splitter4->setChildrenCollapsible(false);
    auto* netTree = new QTreeWidget(m_splitter4);
    netTree->setHeaderLabels({QStringLiteral("Retea")});
    netTree->setEnabled(false); // the neighbourhood comes later
    auto* linksTree = new QTreeWidget(m_splitter4);
    linksTree->setHeaderLabels({QStringLiteral("Linkuri")});
    linksTree->setEnabled(false);
    netLayout->addWidget(m_splitter4);
    m_pageControlLista->addTab(tabNet, QStringLiteral("Retea"));
    layout->addWidget(m_pageControlLista, 1);
}

QWidget* TVELKMainForm::UserTreeWidget() const {
    return m_userTree;
}

ChatPageView* TVELKMainForm::PageView(int index) const {
    return index >= 0 && index < int(m_views.size()) ? m_views[size_t(index)] : nullptr;
}

void TVELKMainForm::ConnectPages() {
    ChatPages& pages = m_core.pages();
    for (int i = 0; i < pages.Count(); ++i)
        AddPageView(i);
    connect(&pages, &ChatPages::pageAdded, this,
            [this](int index, const TChannelData&) { AddPageView(index); });
    connect(&pages, &ChatPages::pageRemoved, this, [this](int index) {
        if (index < 0 || index >= int(m_views.size()))
            return;
        ChatPageView* view = m_views[size_t(index)];
        m_views.erase(m_views.begin() + index);
        m_mainPageControl->removeTab(index);
        view->deleteLater();
    });
    connect(&pages, &ChatPages::pageReset, this, [this, &pages](int index) {
        if (ChatPageView* view = PageView(index)) {
            view->Reload(pages.Header(index));
            for (const QString& line : pages.Lines(index))
                view->AppendFragment(line);
        }
    });
    connect(&pages, &ChatPages::lineAppended, this,
            [this](int index, int kind, const QString&, const QString&, const QString& html) {
                if (ChatPageView* view = PageView(index))
                    view->AppendFragment(html, kind == ChatPages::Own);
            });
    connect(&pages, &ChatPages::oldestLineRemoved, this, [this](int index) {
        if (ChatPageView* view = PageView(index))
            view->RemoveOldestLine();
    });
    connect(&pages, &ChatPages::pageChanged, this, &TVELKMainForm::UpdateTab);
    connect(&pages, &ChatPages::activePageChanged, this, [this](int index) {
        if (index < m_mainPageControl->count() && m_mainPageControl->currentIndex() != index)
            m_mainPageControl->setCurrentIndex(index);
        UpdateTab(index);
        // The system page takes no chat: the input box shows it.
        const bool system = index == ChatPages::kMain && m_core.settings().GetBool(SettingId::DisableMain);
        m_memo1->setBackgroundRole(system ? QPalette::Window : QPalette::Base);
        m_memo1->viewport()->setBackgroundRole(system ? QPalette::Window : QPalette::Base);
    });
}

void TVELKMainForm::AddPageView(int index) {
    ChatPages& pages = m_core.pages();
    auto* view = new ChatPageView(m_core.SmileDir(), m_pictures);
    view->SetAutoScroll(m_toolAutoScroll->isChecked());
    view->Reload(pages.Header(index));
    for (const QString& line : pages.Lines(index))
        view->AppendFragment(line);
    connect(view, &ChatPageView::linkClicked, this, &TVELKMainForm::OnLinkClicked);
    connect(view, &ChatPageView::buttonClicked, this,
            [this](const QString& value) { m_core.channels().InvitationAnswer(value); });
    connect(view, &ChatPageView::selectionToInput, this, [this](const QString& text) {
        m_memo1->InsertAtCaret(QString(text).replace(QChar(0x2029), QStringLiteral("\r\n")));
    });
    connect(view, &ChatPageView::contextMenuWanted, this, &TVELKMainForm::ShowChatMenu);
    view->installEventFilter(this);
    m_views.insert(m_views.begin() + index, view);
    const QSignalBlocker blocker(m_mainPageControl);
    m_mainPageControl->insertTab(index, view, pages.Page(index).caption);
    if (index == ChatPages::kBoard && !m_core.settings().GetBool(SettingId::MessageBoardEnabled))
        m_mainPageControl->setTabVisible(index, false);
    UpdateTab(index);
    if (pages.ActivePage() == index)
        m_mainPageControl->setCurrentIndex(index);
}

void TVELKMainForm::UpdateTab(int index) {
    if (index < 0 || index >= m_mainPageControl->count())
        return;
    const TChannelData& page = m_core.pages().Page(index);
    const char* icon = "page-channel";
    if (page.activity)
        icon = "page-activity";
    else if (index == ChatPages::kMain)
        icon = m_core.settings().GetBool(SettingId::DisableMain) ? "page-system" : "page-main";
    else if (page.kind == TChannelData::Board)
        icon = "page-board";
    else if (page.kind == TChannelData::PasswordChannel)
        icon = "page-password";
    else if (page.kind == TChannelData::PrivateChat)
        icon = page.tabTag == 1 ? "page-private" : "page-private-gone";
    m_mainPageControl->setTabIcon(index, Icon(icon));
    if (index != ChatPages::kMain)
        m_mainPageControl->setTabText(index, page.caption);
}

void TVELKMainForm::ApplyTaskbarButton() {
    // Without a taskbar button there is nothing to minimise to: the box goes and hiding uses the tray.
    const bool taskbar = m_core.settings().GetBool(SettingId::ShowInTaskbar);
    const Qt::WindowFlags wanted = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    if ((windowFlags() & wanted) == wanted && windowFlags().testFlag(Qt::WindowMinimizeButtonHint) == taskbar)
        return;
    const bool wasVisible = isVisible();
    setWindowFlags(windowFlags() | wanted);
    setWindowFlag(Qt::WindowMinimizeButtonHint, taskbar);
    if (wasVisible)
        show();
}

void TVELKMainForm::ApplyWindowSettings() {
    ApplyMainPageCaption();
    ApplyListPanelTabs();
    ApplyTaskbarButton();
    ApplyCompactMode();
    ApplyStoredGeometry();
    SetToggleIcon(m_btnMute, "sound-off", "sound-on", m_core.settings().GetBool(SettingId::MuteSound));
    ApplyTranslucency();
    ApplyDockLayout();
    // A key taken by another program is given up for this run; the default is tried again next time.
    if (!m_hotKey.SetShortcut(GlobalHotKey::Parse(m_core.settings().GetSetting(SettingId::HotKey))))
        m_core.settings().SetSetting(SettingId::HotKey, QString());
}

void TVELKMainForm::ApplicationHotKeyHotKey() {
    const bool normal = !isMinimized() && !isMaximized();
    if (normal && isActiveWindow() && isVisible())
        HideMainWindow();
    else
        ShowMainWindow();
}

void TVELKMainForm::ApplyMainPageCaption() {
    if (m_mainPageControl->count() == 0)
        return;
    const bool system = m_core.settings().GetBool(SettingId::DisableMain);
    m_mainPageControl->setTabText(ChatPages::kMain,
                                  system ? QStringLiteral("System") : QStringLiteral("#Main"));
    UpdateTab(ChatPages::kMain);
}

void TVELKMainForm::ApplyListPanelTabs() {
    m_pageControlLista->setCurrentIndex(0);
    m_pageControlLista->tabBar()->setVisible(!m_core.settings().GetBool(SettingId::DisableNet));
}

void TVELKMainForm::SetToggleIcon(QAction* action, const char* on, const char* off, bool state) {
    action->setIcon(Icon(state ? on : off));
    action->setCheckable(true);
    action->setChecked(state);
}

void TVELKMainForm::ToggleSetting(int id, QAction* action, const char* on, const char* off) {
    const bool state = !m_core.settings().GetBool(id);
    m_core.settings().SetSetting(id, state);
    SetToggleIcon(action, on, off, state);
}

void TVELKMainForm::ApplyCompactMode() {
    const bool compact = m_core.settings().GetBool(SettingId::CompactMode);
    m_mainToolBar->setVisible(!compact);
    SetToggleIcon(m_btnCompactMode, "compact-on", "compact-off", compact);
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    if (compact == frameless)
        return;
    // Without the title bar the client area keeps its size; the window is moved by its empty docks.
    const bool wasVisible = isVisible();
    const QRect client = geometry();
    setWindowFlag(Qt::FramelessWindowHint, compact);
    setGeometry(client);
    if (wasVisible)
        show();
}

void TVELKMainForm::ApplyTranslucency() {
    const bool on = m_core.settings().GetBool(SettingId::Transparent);
    SetToggleIcon(m_btnTransparent, "transparent-on", "transparent-off", on);
    const int level = std::clamp(m_core.settings().GetInt(SettingId::TransLevel), 1, 9);
    setWindowOpacity(on ? MainWindowLayout::Opacity(level) / 255.0 : 1.0);
}

void TVELKMainForm::ApplyOnTop() {
    const bool onTop = m_core.settings().GetBool(SettingId::Alwaysontop);
    SetToggleIcon(m_btnOnTop, "ontop-on", "ontop-off", onTop);
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void TVELKMainForm::ApplyDockLayout() {
    Settings& settings = m_core.settings();
    const MainWindowLayout::ToolbarDock dock = MainWindowLayout::ToolbarPosition(settings);
    static const Qt::ToolBarArea kAreas[] = {Qt::RightToolBarArea, Qt::TopToolBarArea, Qt::LeftToolBarArea};
    removeToolBar(m_mainToolBar);
    addToolBar(kAreas[dock], m_mainToolBar);
    m_mainToolBar->setVisible(!settings.GetBool(SettingId::CompactMode));
    const bool text = MainWindowLayout::ToolbarShowsText(dock);
    m_mainToolBar->setToolButtonStyle(text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // Items carrying 1 keep their picture alone.
    for (QAction* action : m_mainToolBar->actions())
        if (action->data().toInt() == 1)
            if (auto* button = qobject_cast<QToolButton*>(m_mainToolBar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_mainPageControl->setTabPosition(MainWindowLayout::TabsAtBottom(settings) ? QTabWidget::South
                                                                               : QTabWidget::North);

    const std::optional<bool> left = MainWindowLayout::ListOnLeft(settings);
    if (left && *left != m_listOnLeft) {
        const QList<int> sizes = m_splitter1->sizes();
        const int width = sizes.value(0) + sizes.value(1) + m_splitter1->handleWidth();
        const int bar = sizes.value(0);
        const int mirrored = MainWindowLayout::MirrorBar(width, bar, m_splitter1->handleWidth());
        m_splitter1->insertWidget(*left ? 0 : 1, m_listPanel);
        m_listOnLeft = *left;
        if (width > m_splitter1->handleWidth())
            m_splitter1->setSizes({mirrored, width - mirrored - m_splitter1->handleWidth()});
    }
    // The list keeps its width when the window grows.
    m_splitter1->setStretchFactor(m_listOnLeft ? 1 : 0, 1);
    m_splitter1->setStretchFactor(m_listOnLeft ? 0 : 1, 0);
}

void TVELKMainForm::ApplyStoredGeometry() {
    Settings& settings = m_core.settings();
    const int top = settings.GetInt(SettingId::MainWndTop);
    const int left = settings.GetInt(SettingId::MainWndTop + 1);
    const int width = std::max(settings.GetInt(SettingId::MainWndTop + 2), MainWindowLayout::kMinimumWidth);
    const int height = std::max(settings.GetInt(SettingId::MainWndTop + 3), MainWindowLayout::kMinimumHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(MainWindowLayout::VisibleStart(left, width, area.right() + 1),
                MainWindowLayout::VisibleStart(top, height, area.bottom() + 1), width, height);
    if (settings.GetBool(SettingId::Maximized))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TVELKMainForm::StoreGeometry() {
    Settings& settings = m_core.settings();
    if (!isMaximized()) {
        settings.SetSetting(SettingId::MainWndTop, geometry().top());
        settings.SetSetting(SettingId::MainWndTop + 1, geometry().left());
        settings.SetSetting(SettingId::MainWndTop + 2, geometry().width());
        settings.SetSetting(SettingId::MainWndTop + 3, geometry().height());
    }
    settings.SetSetting(SettingId::Maximized, isMaximized());
    const QList<int> list = m_splitter1->sizes();
    if (list.size() == 2 && list[0] + list[1] > 0)
        settings.SetSetting(SettingId::MainWndTop + 4, list[0]);
    const QList<int> editor = m_splitter2->sizes();
    if (editor.size() == 2 && editor[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 5, editor[0]);
    const QList<int> inbox = m_splitter3->sizes();
    if (inbox.size() == 2 && inbox[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 6, inbox[0]);
    const QList<int> ftp = m_splitter4->sizes();
    if (ftp.size() == 2 && ftp[0] > 0)
        settings.SetSetting(SettingId::MainWndTop + 7, ftp[0]);
    settings.SetSetting(SettingId::MainWndTop + 8, m_pageControlLista->currentIndex());
    settings.SetSetting(SettingId::MainWndTop + 9, m_pageControlInbox->currentIndex());
}

void TVELKMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (m_snapping || !isVisible() || isMaximized() || !m_core.settings().GetBool(SettingId::Magnet))
        return;
    const QScreen* area = screen();
    if (!area)
        return;
    const QPoint snapped = MainWindowLayout::Snap(frameGeometry(), area->availableGeometry());
    if (snapped != frameGeometry().topLeft()) {
        m_snapping = true;
        move(snapped);
        m_snapping = false;
    }
}

void TVELKMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    ApplyOnTop();
    // Bar positions once the window has its size.
    Settings& settings = m_core.settings();
    const auto place = [](QSplitter* splitter, int position) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0 && position > 0 && position < total)
            splitter->setSizes({position, total - position});
    };
    place(m_splitter1, settings.GetInt(SettingId::MainWndTop + 4));
    place(m_splitter2, settings.GetInt(SettingId::MainWndTop + 5));
    place(m_splitter3, settings.GetInt(SettingId::MainWndTop + 6));
    place(m_splitter4, settings.GetInt(SettingId::MainWndTop + 7));
    m_pageControlLista->setCurrentIndex(std::clamp(settings.GetInt(SettingId::MainWndTop + 8), 0, 1));
    m_pageControlInbox->setCurrentIndex(std::clamp(settings.GetInt(SettingId::MainWndTop + 9), 0, 1));
    m_memo1->setFocus();
}

void TVELKMainForm::CreateTrayIcon() {
    m_popupMenuMain = new QMenu(this);
    connect(m_popupMenuMain, &QMenu::aboutToShow, this, &TVELKMainForm::FillPopupMenuMain);
    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setToolTip(QLatin1String(Version::kMainCaption));
    m_trayIcon->setContextMenu(m_popupMenuMain);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (UserIsLooking())
            HideMainWindow();
        else
            ShowMainWindow();
    });
    FillPopupMenuMain();
    m_trayIcon->show();
}

void TVELKMainForm::FillPopupMenuMain() {
    QMenu* menu = m_popupMenuMain;
    menu->clear();
    menu->addSection(QStringLiteral("-"));
    const bool restore = MainWindowLayout::RestoreShown(isMinimized(), isMaximized(), isVisible());
    const QKeySequence hotKey = m_hotKey.Shortcut();
    QAction* restore1 = menu->addAction(QStringLiteral("Arata"), this, &TVELKMainForm::ShowMainWindow);
    QAction* restore2 = menu->addAction(QStringLiteral("Ascunde"), this, &TVELKMainForm::HideMainWindow);
    restore1->setVisible(restore);
    restore2->setVisible(!restore);
    restore1->setShortcut(hotKey);
    restore2->setShortcut(hotKey);
    menu->setDefaultAction(restore ? restore1 : restore2);
    menu->addSeparator();
    QMenu* mods = menu->addMenu(MainWindowLayout::ModeMenuCaption(m_core.localUser().ModeMessage()));
    m_menus->FillModeMenu(mods);
    menu->addSeparator();
    menu->addAction(Icon("options"), QStringLiteral("Optiuni"))->setEnabled(false);
    menu->addSeparator();
    m_menus->FillLogsMenu(menu->addMenu(QStringLiteral("Loguri")));
    menu->addAction(QStringLiteral("Deschide 'INBOX'"), this,
                    [this] { m_core.OpenDocument(m_core.InboxDir()); });
    menu->addSeparator();
    m_menus->FillToolsMenu(menu->addMenu(QStringLiteral("Tools")));
    menu->addSeparator();
    menu->addAction(Icon("help"), QStringLiteral("Ajutor"), this,
                    [this] { m_core.RunMainKeyAction(MainKeyAction::Help); });
    menu->addAction(Icon("about"), QStringLiteral("Despre"), this, [this] {
        QMessageBox::about(this, QStringLiteral("Despre"), QLatin1String(Version::kMainCaption));
    });
    menu->addSeparator();
    QAction* exit = menu->addAction(Icon("exit"), QStringLiteral("Iesire"), &m_core, &ChatCore::ExitChat);
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
}

void TVELKMainForm::ShowChatMenu(const QPoint& globalPosition) {
    ChatPages& pages = m_core.pages();
    ChatPageView* view = PageView(pages.ActivePage());
    const ChatMenuState state = pages.MenuState(view != nullptr, view && view->textCursor().hasSelection());
    QMenu menu(this);
    menu.addSection(state.title);
    if (state.copy) {
        QAction* copy = menu.addAction(Icon("icon3-copy"), QStringLiteral("Copiaza"), view, &QTextEdit::copy);
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(state.copyEnabled);
    }
    if (state.selectAll)
        menu.addAction(QStringLiteral("Selecteaza tot"), view, &QTextEdit::selectAll)
            ->setShortcut(QKeySequence::SelectAll);
    if (state.find)
        menu.addAction(QStringLiteral("Cauta"), this, &TVELKMainForm::FindInPage)
            ->setShortcut(QKeySequence::Find);
    menu.addSeparator();
    menu.addAction(Icon("clear"), QStringLiteral("Sterge"), this,
                   [this] { m_core.RunMainKeyAction(MainKeyAction::ClearPage); })
        ->setShortcut(QKeySequence(QStringLiteral("Shift+Esc")));
    if (state.addLine)
        menu.addAction(Icon("rule"), QStringLiteral("Adauga linie"), this,
                       [this] { m_core.pages().AddRuleLine(); });
    if (state.openLog)
        menu.addAction(QStringLiteral("Deschide Log"), this, [this] {
            const TChannelData& page = m_core.pages().Page(m_core.pages().ActivePage());
            m_core.OpenLog(page.caption, page.kind);
        });
    if (state.whoIsOnline)
        menu.addAction(QStringLiteral("Cine e on-line ?"), this,
                       [this] { m_core.presence().WhoIsHere(m_core.pages().ActivePage()); });
    if (state.close) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Inchide"), this,
                       [this] { m_core.RunMainKeyAction(MainKeyAction::ClosePage); })
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    }
    menu.exec(globalPosition);
}

void TVELKMainForm::FindInPage() {
    ChatPageView* view = PageView(m_core.pages().ActivePage());
    if (!view || m_core.pages().ActivePage() == ChatPages::kBoard)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Cauta"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* matchCase = new QCheckBox(QStringLiteral("Potrivire litere mari/mici"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* next = buttons->addButton(QStringLiteral("Urmatorul"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(matchCase);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(next, &QPushButton::clicked, &dialog, [view, field, matchCase] {
        view->find(field->text(),
                   matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
    });
    dialog.adjustSize();
    dialog.move(view->mapToGlobal(QPoint(0, view->height() / 2)));
    dialog.exec();
}

void TVELKMainForm::OnLinkClicked(const QString& target, Qt::KeyboardModifiers modifiers) {
    CommandLine::Input input = m_memo1->CoreInput();
    const HotSpotAction action = HotSpotClick(target, modifiers, input);
    switch (action.kind) {
    case HotSpotAction::InputChanged:
        m_memo1->SetCoreInput(input);
        m_memo1->setFocus();
        break;
    case HotSpotAction::Open:
        if (!SafeScheme(action.target) &&
            QMessageBox::question(this, QLatin1String(Version::kDialogTitle),
                                  QStringLiteral("Deschideti ?\n\n%1").arg(action.target)) !=
                QMessageBox::Yes)
            return;
        QDesktopServices::openUrl(TargetUrl(action.target));
        break;
    default:
        break;
    }
}

void TVELKMainForm::ToggleFormat(MarkupEditing::Format format, QAction* button, bool viaKey) {
    if (viaKey)
        button->setChecked(!button->isChecked());
    MarkupEditing::Box box = m_memo1->CoreBox();
    button->setChecked(MarkupEditing::ToggleFormat(format, button->isChecked(), box));
    m_memo1->SetCoreBox(box);
    m_memo1->setFocus();
}

void TVELKMainForm::OpenInsertDialog(int kind) {
    QPointer<TFormInsert>& dialog = m_insertDialogs[kind];
    if (!dialog) {
        dialog = new TFormInsert(TFormInsert::Kind(kind), m_core.settings(), this);
        connect(dialog, &TFormInsert::accepted, this, [this, kind](const QString& field) {
            static const char* const kWords[][2] = {
                {"[URL]", "[/URL]"}, {"[IMG]", "[/IMG]"}, {"[QUOTE]", "[/QUOTE]"}};
            MarkupEditing::Box box = m_memo1->CoreBox();
            MarkupEditing::WrapField(QLatin1String(kWords[kind][0]),
                                     QString(field).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                                     QLatin1String(kWords[kind][1]), box);
            m_memo1->SetCoreBox(box);
            m_memo1->setFocus();
        });
    }
    const QRect toolbar(m_toolBarTools->mapToGlobal(QPoint(0, 0)), m_toolBarTools->size());
    dialog->Open(m_memo1->textCursor().selectedText(), toolbar,
                 m_core.settings().GetBool(SettingId::Alwaysontop));
}

void TVELKMainForm::RunKeyAction(MainKeyAction action) {
    if (m_core.RunMainKeyAction(action))
        return;
    switch (action) {
    case MainKeyAction::ToggleBold:
        ToggleFormat(MarkupEditing::Bold, m_toolBold, true);
        break;
    case MainKeyAction::ToggleItalic:
        ToggleFormat(MarkupEditing::Italic, m_toolItalic, true);
        break;
    case MainKeyAction::ToggleUnderline:
        ToggleFormat(MarkupEditing::Underline, m_toolUnderline, true);
        break;
    case MainKeyAction::HideWindow:
        HideMainWindow();
        break;
    case MainKeyAction::SmileyWindow:
        OpenSmileyWindow();
        break;
    case MainKeyAction::ToggleSound:
        m_btnMute->trigger();
        break;
    case MainKeyAction::ToggleOnTop:
        m_btnOnTop->trigger();
        break;
    case MainKeyAction::ToggleTransparency:
        m_btnTransparent->trigger();
        break;
    case MainKeyAction::ToggleCompact:
        m_btnCompactMode->trigger();
        break;
    case MainKeyAction::NextListPage:
        m_pageControlLista->setCurrentIndex((m_pageControlLista->currentIndex() + 1) %
                                            m_pageControlLista->count());
        break;
    case MainKeyAction::UserBeep:
        m_userTree->RunUserCommand(QStringLiteral("Beep1"));
        break;
    case MainKeyAction::UserPrivateChat:
        m_userTree->RunUserCommand(QStringLiteral("Chatprivat1"));
        break;
    case MainKeyAction::UserExplore:
        m_userTree->RunUserCommand(QStringLiteral("UserService0"));
        break;
    case MainKeyAction::UserSendFile:
        m_userTree->RunUserCommand(QStringLiteral("SendFile1"));
        break;
    case MainKeyAction::UserSendPicture:
        m_userTree->RunUserCommand(QStringLiteral("SendScreen1"));
        break;
    case MainKeyAction::UserInformation:
        m_userTree->RunUserCommand(QStringLiteral("Info1"));
        break;
    case MainKeyAction::UserPing:
        m_userTree->RunUserCommand(QStringLiteral("Ping1"));
        break;
    case MainKeyAction::UserPrivateMessage:
        m_userTree->RunUserCommand(QStringLiteral("MesajPrivat1"));
        break;
    case MainKeyAction::ToggleUserCheck:
        m_userTree->ToggleFocusedCheck();
        break;
    case MainKeyAction::CollapseGroup:
        m_userTree->CollapseFocusedGroup();
        break;
    case MainKeyAction::ExpandGroup:
        m_userTree->ExpandFocusedGroup();
        break;
    case MainKeyAction::PreviousUser:
        m_userTree->FocusPreviousUser();
        break;
    case MainKeyAction::NextUser:
        m_userTree->FocusNextUser();
        break;
    default:
        break;
    }
}

void TVELKMainForm::OpenSmileyWindow() {
    SmileyCatalogue& catalogue = m_core.smileys();
    // Nothing to pick from: the editor, so the user can make some.
    if (!TFormSmile::CanOpen(catalogue.Codes())) {
        TFormSmileEditor::ShowEditor(catalogue, m_core.settings(), this);
        return;
    }
    const QPoint anchor = m_toolBarTools->mapToGlobal(QPoint(0, m_toolBarTools->height()));
    (new TFormSmile(catalogue, m_core.settings(), m_memo1, anchor))->show();
}

void TVELKMainForm::AppendToInput(const QString& text) {
    // Typing on a page or a list continues at the end of the input.
    CommandLine::Input input = m_memo1->CoreInput();
    input.caret = int(input.text.size());
    CommandLine::IntroduceMenuText(text, input);
    m_memo1->SetCoreInput(input);
    m_memo1->setFocus();
}

void TVELKMainForm::ShowMainWindow() {
    const bool maximized = m_core.settings().GetBool(SettingId::Maximized);
    show();
    if (maximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    ApplyOnTop();
}

void TVELKMainForm::HideMainWindow() {
    m_core.settings().SetSetting(SettingId::Maximized, isMaximized());
    showMinimized();
    // Without a taskbar button the tray is the way back, when there is one.
    if (!m_core.settings().GetBool(SettingId::ShowInTaskbar) && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
}

bool TVELKMainForm::UserIsLooking() const {
    return isVisible() && !isMinimized() && isActiveWindow();
}

bool TVELKMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_mainToolBar || watched == m_toolBarTools || watched == m_toolbarQuick)) {
        // An empty part of a toolbar moves the window, as its title bar would (compact mode has none).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier) {
        if (event->type() == QEvent::KeyPress)
            m_core.ExitChat();
        return true;
    }
    if (key->matches(QKeySequence::Find) && qobject_cast<ChatPageView*>(widget)) {
        if (event->type() == QEvent::KeyPress)
            FindInPage();
        event->accept();
        return true;
    }
    const std::optional<MainKeyAction> action = MainWindowKeys::ActionFor(key->key(), key->modifiers());
    if (!action) {
        // Typing into a page or a list goes to the input box.
        if (event->type() == QEvent::KeyPress && widget != m_memo1 && qobject_cast<ChatPageView*>(widget) &&
            !key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & Qt::AltModifier) &&
            UserListActions::TypedGoesToInput(key->text().at(0), key->modifiers(), false)) {
            AppendToInput(key->text());
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Accepting the override keeps shortcuts of the focused control away; the press then runs the action.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    RunKeyAction(*action);
    return true;
}

void TVELKMainForm::closeEvent(QCloseEvent* event) {
    switch (m_core.FormClose(isMaximized())) {
    case ChatCore::CloseAction::Close:
        event->accept();
        qApp->removeEventFilter(this);
        QApplication::quit();
        return;
    case ChatCore::CloseAction::MinimizeAndHide:
        // Without a tray to come back from, hiding would strand the user: stay minimised instead.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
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
