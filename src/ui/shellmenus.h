#pragma once

#include <QObject>

class ChatCore;
class QMenu;
class QWidget;

// The menus of the main window's toolbars and tray that list what the core holds: modes with their recent
// messages, channels, nicks, logs and the user's tools. Each is rebuilt when it opens.
class ShellMenus : public QObject {
    Q_OBJECT
public:
    ShellMenus(ChatCore& core, QWidget* window);

    // Takes every item off a menu about to be filled again, its submenus included.
    static void Empty(QMenu* menu);

    void FillModeMenu(QMenu* menu);
    void FillChannelsMenu(QMenu* menu);
    void FillNickMenu(QMenu* menu);
    void FillLogsMenu(QMenu* menu);
    void FillToolsMenu(QMenu* menu);
    // The languages of Lang/, the current one ticked; choosing one switches the program at once.
    void FillLanguageMenu(QMenu* menu);
    // One item per plugin (its name when loaded, else its file name; ticked when loaded) choosing it
    // configures it, then the Plugins page.
    void FillPluginsMenu(QMenu* menu);
    // The Plugins page in its own window.

private:
    ChatCore& m_core;
    QWidget* m_window;
};
