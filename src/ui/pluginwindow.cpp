/*
 * Forwards plugin commands to the main form, held by reference and so needed for as long as this
 * object is used.
 */
#include "ui/pluginwindow.h"

#include "ui/inputbox.h"
#include "ui/velkmainform.h"

#include <QTabWidget>

void PluginWindow::ShowMainWindow() {
    m_form.ShowMainWindow();
}

void PluginWindow::HideMainWindow() {
    m_form.HideMainWindow();
}

bool PluginWindow::UserIsLooking() const {
    return m_form.UserIsLooking();
}

// 1 and 2 pick a tab, held to the last one: with a single tab, 2 gives index 0. Other values step
// on and wrap, from index 2 of 3 tabs to 0.
void PluginWindow::SelectListPage(int which) {
    QTabWidget* tabs = m_form.PageControlLista();
    if (tabs->count() == 0)
        return;
    if (which == 1 || which == 2)
        tabs->setCurrentIndex(std::min(which - 1, tabs->count() - 1));
    else
        tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
}

InputEditing::Input PluginWindow::InputLine() const {
    return m_form.Memo1()->CoreInput();
}

void PluginWindow::SetInputLine(const InputEditing::Input& input) {
    m_form.Memo1()->SetCoreInput(input);
}
