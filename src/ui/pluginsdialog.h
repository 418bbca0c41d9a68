#pragma once

#include <QDialog>

class PluginsPage;
class Settings;
class PluginList;

// The Plugins page in a small window of its own, with Apply, OK and Cancel, until the options window
// takes the page over. Apply (and OK) writes the settings.
class PluginsDialog : public QDialog {
    Q_OBJECT
public:
    PluginsDialog(PluginList& plugins, Settings& settings, QWidget* parent = nullptr);

    PluginsPage* Page() const { return m_page; }
    void ApplyClick();

private:
    PluginsPage* m_page = nullptr;
    Settings& m_settings;
};
