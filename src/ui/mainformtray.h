#pragma once

#include <QObject>

class ChatCore;
class GlobalHotKey;
class QMenu;
class QPoint;
class QSystemTrayIcon;
class ShellMenus;
class TVELKMainForm;

// The tray icon and the menu it shares with the toolbars (PopupMenuMain): show and hide, modes, logs,
// tools, help and exit. The menu is rebuilt each time it opens.
class MainFormTray : public QObject {
    Q_OBJECT
public:
    MainFormTray(ChatCore& core, TVELKMainForm& form, ShellMenus& menus, const GlobalHotKey& hotKey);

    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QMenu* PopupMenuMain() const { return m_popupMenuMain; }
    // The menu at a point of a toolbar.
    void PopupAt(const QPoint& globalPosition);
    void FillPopupMenuMain();

private:
    ChatCore& m_core;
    TVELKMainForm& m_form;
    ShellMenus& m_menus;
    const GlobalHotKey& m_hotKey;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_popupMenuMain = nullptr;
};
