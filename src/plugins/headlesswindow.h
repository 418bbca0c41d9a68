#pragma once

#include "plugins/pluginwindowport.h"

// The windows of a program that has none (terminal peer, tests): an input line kept in memory, a list tab
// number, and nobody looking.
class HeadlessWindow final : public PluginWindowPort {
public:
    void ShowMainWindow() override { m_shown = true; }
    void HideMainWindow() override { m_shown = false; }
    bool UserIsLooking() const override { return false; }
    void SelectListPage(int which) override {
        m_listPage = which == 1 || which == 2 ? which : 3 - m_listPage;
    }
    InputEditing::Input InputLine() const override { return m_input; }
    void SetInputLine(const InputEditing::Input& input) override { m_input = input; }

    bool Shown() const { return m_shown; }
    int ListPage() const { return m_listPage; }

private:
    InputEditing::Input m_input;
    int m_listPage = 1;
    bool m_shown = true;
};
