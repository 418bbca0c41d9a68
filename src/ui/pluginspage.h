#pragma once

#include <QWidget>

class PluginList;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Plugins page of the options window: every library of the plugins folder with a tick (loaded), its
// name and author and its description as tool tip; Configure, About and Uninstall. Ticks take effect on
// Apply.
class PluginsPage : public QWidget {
    Q_OBJECT
public:
    explicit PluginsPage(PluginList& plugins, QWidget* parent = nullptr);

    // Stores every tick and loads or unloads what changed, then shows the list as it now is.
    void Apply();
    // The list as the plugins are now (ticks not applied are dropped).
    void Reload();

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* ConfigureButton() const { return m_configure; }
    QPushButton* AboutButton() const { return m_about; }
    QPushButton* UninstallButton() const { return m_uninstall; }

private:
    int CurrentIndex() const;
    void UpdateButtons();

    PluginList& m_plugins;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_configure = nullptr;
    QPushButton* m_about = nullptr;
    QPushButton* m_uninstall = nullptr;
};
