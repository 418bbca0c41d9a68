/*
 * Drives the plugin options page, the plugins menu and the plugin commands against a real peer
 * with two plugins installed, one loaded and one not. The tests act through the widgets and then
 * compare three results: what the widget shows, what the settings hold, and which lines the probe
 * plugin has recorded. Changes to the loaded set go through an apply step, after which the page
 * rows are read again and the menu is filled again.
 */
#include "plugins/pluginsupport.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "ui/inputbox.h"
#include "ui/pluginspage.h"
#include "ui/shellmenus.h"
#include "ui/tformoptiuni.h"
#include "ui/velkmainform.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One peer with the probe as a.so (enabled) and the quiet plugin as b.so (not enabled).
struct PagePeer {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast, {}, [](int, const QString& folder) {
                        InstallPlugin(folder, FixtureLibrary("probe"), "a.so");
                        InstallPlugin(folder, FixtureLibrary("quiet"), "b.so");
                        EnableInSettingsFile(folder, {"a.so"});
                    }};
    // Both references reach into net, so net has to stay declared first: members are initialised
    // in declaration order.
    ChatCore& core = *net[0].core;
    PluginList& plugins = core.plugins();
};

QStringList Row(QTreeWidget* tree, int row) {
    const QTreeWidgetItem* item = tree->topLevelItem(row);
    // Anything but a full tick gives "-", so an unticked row of an unloaded plugin reads {"b.so",
    // "", "-", ""}.
    return {item->text(0), item->text(1), item->checkState(0) == Qt::Checked ? "ticked" : "-",
            item->toolTip(0)};
}

TEST(PluginsPage, ListsThePluginsAndAppliesTicksConfigureAboutAndUninstall) {
    PagePeer peer;
    ASSERT_TRUE(peer.plugins.Entry(0).Loaded());
    Probe probe(peer.plugins.Entry(0));
    // Drops whatever was recorded so far, so the lines compared below come from the page alone.
    probe.Clear();
    PluginsPage page(peer.plugins);
    QTreeWidget* tree = page.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(Row(tree, 0), (QStringList{"Probe", "Probe author", "ticked", "Probe description"}));
    EXPECT_EQ(Row(tree, 1), (QStringList{"b.so", "", "-", ""}));

    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(page.ConfigureButton()->isEnabled());
    EXPECT_FALSE(page.UninstallButton()->isEnabled()) << "a loaded plugin cannot be uninstalled";
    page.ConfigureButton()->click();
    page.AboutButton()->click();
    Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(0), 0);
    // Configure gave the first 40001 and About gave 40002. The last 40001 shows that a double
    // click does the same as Configure.
    EXPECT_EQ(probe.Lines(), (QStringList{"40001", "40002", "40001"}));

    // Unticked and applied: unloaded, listed by its file; now it can go.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Both ticks change before the one Apply, so a single call has to unload a.so and load b.so.
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    page.Apply();
    EXPECT_EQ(Row(tree, 0), (QStringList{"a.so", "", "-", ""}));
    EXPECT_EQ(Row(tree, 1), (QStringList{"Quiet", "Tests", "ticked", "Returns at once"}));
    EXPECT_FALSE(peer.core.settings().GetBool(SettingId::PluginEnabled, "a.so"));
    EXPECT_TRUE(peer.core.settings().GetBool(SettingId::PluginEnabled, "b.so"));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(page.ConfigureButton()->isEnabled());
    ASSERT_TRUE(page.UninstallButton()->isEnabled());
    page.UninstallButton()->click();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString("Quiet"));
    // Uninstalling removes the library from the plugins folder as well as the row from the list.
    EXPECT_FALSE(QFile::exists(peer.core.PluginsDir() + "a.so"));
}

TEST(PluginsPage, ThePluginsMenuIsRebuiltWithTicksAndConfiguresTheChosenPlugin) {
    PagePeer peer;
    Probe probe(peer.plugins.Entry(0));
    probe.Clear();
    QWidget window;
    ShellMenus menus(peer.core, &window);
    QMenu menu;
    menus.FillPluginsMenu(&menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QString("Probe"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[1]->text(), QString("b.so"));
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QString("Extensii..."));
    // The last item opens the options window at its plugins page.
    QSignalSpy options(&peer.core, &ChatCore::optionsRequested);
    items[3]->trigger();
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0][0].toInt(), int(TFormOptiuni::SelectPlugins));

    items[0]->trigger();
    items[1]->trigger(); // not loaded: nothing, and choosing it ticks nothing
    EXPECT_EQ(probe.Lines(), QStringList{"40001"});
    // Triggering a checkable action flips its tick in Qt, so the menu must put the tick back to
    // match the loaded state.
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());

    // One flag per plugin in list order: a.so is unloaded and b.so loaded. The checks below call
    // menu.actions() again because items still holds the actions of the first fill.
    peer.plugins.Apply({false, true});
    menus.FillPluginsMenu(&menu);
    EXPECT_EQ(menu.actions()[0]->text(), QString("a.so"));
    EXPECT_EQ(menu.actions()[1]->text(), QString("Quiet"));
    EXPECT_TRUE(menu.actions()[1]->isChecked());
}

TEST(PluginsPage, PluginCommandsReachTheMainWindowsInputAndListTabs) {
    PagePeer peer;
    TVELKMainForm form(peer.core);
    Probe probe(peer.plugins.Entry(0));
    form.Memo1()->SetCoreInput({"salut", 5});
    probe.Command(VELK_CMD_SET_INPUT, 2, " lume");
    // The new text lands behind "salut" and does not replace it; its leading space separates the
    // words.
    EXPECT_EQ(form.Memo1()->CoreInput().text, QString("salut lume"));
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_INPUT)), QString("salut lume"));
    probe.Command(VELK_CMD_SELECT_LIST, 2);
    EXPECT_EQ(form.PageControlLista()->currentIndex(), 1);
    // List numbers count from one, so 2 selected tab index 1. The 5 does not give index 4 but ends
    // at the first tab.
    probe.Command(VELK_CMD_SELECT_LIST, 5);
    EXPECT_EQ(form.PageControlLista()->currentIndex(), 0);
    EXPECT_EQ(probe.Command(VELK_CMD_USER_IS_LOOKING), 0); // never shown
}

} // namespace
