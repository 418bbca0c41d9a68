/*
 * Shows the plugin list as a two-column tree whose row numbers serve as the list's own indexes,
 * and hands the buttons' clicks to the list by that index. Reload rebuilds the rows from the list,
 * UpdateButtons follows the current row and Apply sends all ticks back in one go. The rows are a
 * copy, so a change in the list's order or length needs a Reload, or a row would stand for another
 * plugin.
 */
#include "ui/pluginspage.h"

#include "plugins/pluginlist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

PluginsPage::PluginsPage(PluginList& plugins, QWidget* parent) : QWidget(parent), m_plugins(plugins) {
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("PluginTree"));
    m_tree->setHeaderLabels({QStringLiteral("Nume"), QStringLiteral("Autor")});
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(true);
    m_configure = new QPushButton(QStringLiteral("Configurare"), this);
    m_about = new QPushButton(QStringLiteral("Despre"), this);
    m_uninstall = new QPushButton(QStringLiteral("Dezinstalare"), this);
    m_configure->setObjectName(QStringLiteral("btnPluginConfig"));
    m_about->setObjectName(QStringLiteral("btnPluginAbout"));
    m_uninstall->setObjectName(QStringLiteral("btnPluginUninstall"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_configure);
    buttons->addWidget(m_about);
    buttons->addStretch(1);
    buttons->addWidget(m_uninstall);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    connect(m_configure, &QPushButton::clicked, this, [this] { m_plugins.Configure(CurrentIndex()); });
    connect(m_about, &QPushButton::clicked, this, [this] { m_plugins.About(CurrentIndex()); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { m_plugins.Configure(m_tree->indexOfTopLevelItem(item)); });
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        // Only an unloaded entry goes; the core refuses a loaded one.
        if (m_plugins.Uninstall(CurrentIndex()))
            Reload();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &PluginsPage::UpdateButtons);
    Reload();
}

int PluginsPage::CurrentIndex() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

void PluginsPage::Reload() {
    // Read before clear(), which leaves no current row to ask for.
    const int current = CurrentIndex();
    m_tree->clear();
    for (int i = 0; i < m_plugins.Count(); ++i) {
        const TPlugin& plugin = m_plugins.Entry(i);
        auto* item = new QTreeWidgetItem(m_tree, {plugin.Name(), plugin.Author()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, plugin.Loaded() ? Qt::Checked : Qt::Unchecked);
        // A plugin's own texts are plain text, never markup.
        const QString tip = plugin.Description().toHtmlEscaped();
        item->setToolTip(0, tip);
        item->setToolTip(1, tip);
    }
    // The row number is kept, not the plugin: with row 4 current before and 3 rows now, qBound
    // gives 2, and the -1 of no row becomes 0.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(qBound(0, current, m_tree->topLevelItemCount() - 1)));
    // Called directly too: an empty list sets no current row, so the change signal cannot be
    // relied on here.
    UpdateButtons();
}

// Configure and About need a loaded plugin, Uninstall an unloaded one; without a current row all
// three are off.
void PluginsPage::UpdateButtons() {
    const int index = CurrentIndex();
    const bool loaded = index >= 0 && m_plugins.Entry(index).Loaded();
    m_configure->setEnabled(loaded);
    m_about->setEnabled(loaded);
    m_uninstall->setEnabled(index >= 0 && !loaded);
}

// One tick per row in row order, so ticked[i] belongs to entry i. The Reload afterwards shows the
// real state: a plugin that did not load is unticked again.
void PluginsPage::Apply() {
    QList<bool> ticked;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        ticked << (m_tree->topLevelItem(i)->checkState(0) == Qt::Checked);
    m_plugins.Apply(ticked);
    Reload();
}
