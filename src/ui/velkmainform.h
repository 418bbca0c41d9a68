#pragma once

#include <QMainWindow>

class ChatCore;
class QSystemTrayIcon;
class QMenu;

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

private:
    void CreateTrayIcon();

    ChatCore& m_core;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_popupMenuMain = nullptr;
};
