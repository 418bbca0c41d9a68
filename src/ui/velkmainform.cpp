#include "ui/velkmainform.h"

#include "app/chatcore.h"
#include "app/version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolBar>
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

    auto* placeholder = new QLabel(this);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setText(QStringLiteral("#Main"));
    setCentralWidget(placeholder);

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
