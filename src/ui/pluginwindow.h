#pragma once

#include "plugins/pluginwindowport.h"

class TVELKMainForm;

// Plugin commands on the desktop program's windows: the main window, the list panel's tabs, the input box.
class PluginWindow final : public PluginWindowPort {
public:
    explicit PluginWindow(TVELKMainForm& form) : m_form(form) {}

    void ShowMainWindow() override;
    void HideMainWindow() override;
    bool UserIsLooking() const override;
    void SelectListPage(int which) override;
    InputEditing::Input InputLine() const override;
    void SetInputLine(const InputEditing::Input& input) override;

private:
    TVELKMainForm& m_form;
};
