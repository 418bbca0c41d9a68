#pragma once

#include "chat/inputediting.h"

// What plugin commands ask of the windows: the main window, the list panel's tabs and the input line. The
// desktop program does it with its widgets; without windows HeadlessWindow stands in.
class PluginWindowPort {
public:
    virtual ~PluginWindowPort() = default;
    virtual void ShowMainWindow() = 0;
    virtual void HideMainWindow() = 0;
    // The main window is visible, active and not minimised.
    virtual bool UserIsLooking() const = 0;
    // 1 the user list, 2 the network list, anything else the tab after the current one.
    virtual void SelectListPage(int which) = 0;
    // The input line's text (line breaks as "\r\n") and caret.
    virtual InputEditing::Input InputLine() const = 0;
    virtual void SetInputLine(const InputEditing::Input& input) = 0;
};
