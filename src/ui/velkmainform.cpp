#include "ui/velkmainform.h"

#include "app/chatcore.h"
#include "app/version.h"
#include "presence/userlistmodel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

TVELKMainForm::TVELKMainForm(ChatCore& core, QWidget* parent) : QMainWindow(parent), m_core(core) {
    setWindowTitle(QLatin1String(Version::kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkchat.png")));
    setMinimumSize(430, 237);
    resize(580, 400);

    auto* toolExit = new QAction(QStringLiteral("Iesire"), this);
    toolExit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    connect(toolExit, &QAction::triggered, &m_core, &ChatCore::ExitChat);
    auto* mainToolBar = new QToolBar(QStringLiteral("MainToolBar"), this);
    mainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    mainToolBar->setMovable(false);
    mainToolBar->addAction(toolExit);
    addToolBar(Qt::RightToolBarArea, mainToolBar);

    CreateChatArea();

    CreateTrayIcon();

    connect(&m_core, &ChatCore::exitRequested, this, [this] { close(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_core.ApplicationEvents1Activate();
        else if (state == Qt::ApplicationInactive)
            m_core.ApplicationEvents1Deactivate();
    });
    m_core.mainTimer().tasks.userIsLooking = [this] { return UserIsLooking(); };
    m_core.localUser().notLooking = [this] { return !UserIsLooking(); };
}

namespace {

// The pages give font sizes in points; the viewer reads a bare size as the seven HTML steps.
QString ForViewer(const QString& html) {
    static const QRegularExpression size(QStringLiteral("size=\"(\\d+)\""));
    QString out = html;
    out.replace(size, QStringLiteral("style=\"font-size:\\1pt\""));
    return out;
}

} // namespace

void TVELKMainForm::CreateChatArea() {
    // #Main, the input line and the user list; the full tabbed layout comes with the rest of the window.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* chat = new QWidget(splitter);
    auto* layout = new QVBoxLayout(chat);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mainPage = new QTextBrowser(chat);
    m_mainPage->setOpenLinks(false);
    m_memo1 = new QLineEdit(chat);
    m_memo1->setMaxLength(1500);
    layout->addWidget(m_mainPage, 1);
    layout->addWidget(m_memo1);
    auto* users = new QTreeView(splitter);
    users->setModel(new UserListModel(m_core.users(), m_core.catalogue(), users));
    users->setHeaderHidden(false);
    users->setRootIsDecorated(true);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    ChatPages& pages = m_core.pages();
    connect(&pages, &ChatPages::pageReset, this, [this, &pages](int page) {
        if (page == ChatPages::kMain)
            m_mainPage->setHtml(ForViewer(pages.Document(page)));
    });
    connect(&pages, &ChatPages::lineAppended, this,
            [this](int page, int, const QString&, const QString&, const QString& html) {
                if (page != ChatPages::kMain)
                    return;
                QTextCursor cursor(m_mainPage->document());
                cursor.movePosition(QTextCursor::End);
                cursor.insertHtml(ForViewer(html));
                m_mainPage->verticalScrollBar()->setValue(m_mainPage->verticalScrollBar()->maximum());
            });
    m_memo1->installEventFilter(this);
    connect(users->model(), &QAbstractItemModel::modelReset, users, &QTreeView::expandAll);
}

void TVELKMainForm::CreateTrayIcon() {
    m_popupMenuMain = new QMenu(this);
    QAction* restore1 = m_popupMenuMain->addAction(QStringLiteral("Arata"));
    QAction* restore2 = m_popupMenuMain->addAction(QStringLiteral("Ascunde"));
    m_popupMenuMain->addSeparator();
    QAction* iesire = m_popupMenuMain->addAction(QStringLiteral("Iesire"));
    iesire->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    connect(restore1, &QAction::triggered, this, &TVELKMainForm::ShowMainWindow);
    connect(restore2, &QAction::triggered, this, &TVELKMainForm::HideMainWindow);
    connect(iesire, &QAction::triggered, &m_core, &ChatCore::ExitChat);

    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setToolTip(QLatin1String(Version::kMainCaption));
    m_trayIcon->setContextMenu(m_popupMenuMain);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ShowMainWindow();
    });
    m_trayIcon->show();
}

void TVELKMainForm::ShowMainWindow() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TVELKMainForm::HideMainWindow() {
    hide();
}

bool TVELKMainForm::UserIsLooking() const {
    return isVisible() && !isMinimized() && isActiveWindow();
}

bool TVELKMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_memo1 || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    CommandLine::Input input{m_memo1->text(), m_memo1->cursorPosition()};
    const CommandLine::KeyResult result =
        m_core.commandLine().Memo1KeyDown(key->key(), key->modifiers(), input);
    if (!result.consumed)
        return QMainWindow::eventFilter(watched, event);
    // A one-line box shows line breaks as blanks.
    m_memo1->setText(QString(input.text).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    m_memo1->setCursorPosition(input.caret);
    if (!result.messageBox.isEmpty())
        QMessageBox::information(this, windowTitle(), result.messageBox);
    return true;
}

void TVELKMainForm::closeEvent(QCloseEvent* event) {
    switch (m_core.FormClose(isMaximized())) {
    case ChatCore::CloseAction::Close:
        event->accept();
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
