#pragma once

#include <QMainWindow>

class ChatCore;
class QLineEdit;
class QSystemTrayIcon;
class QMenu;
class QTextBrowser;

// The main window. It shows what the core decides and forwards the user's requests to it.
class TVELKMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TVELKMainForm(ChatCore& core, QWidget* parent = nullptr);

    void ShowMainWindow();
    void HideMainWindow();
    bool UserIsLooking() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateTrayIcon();
    void CreateChatArea();

    ChatCore& m_core;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_popupMenuMain = nullptr;
    QTextBrowser* m_mainPage = nullptr;
    QLineEdit* m_memo1 = nullptr;
};
