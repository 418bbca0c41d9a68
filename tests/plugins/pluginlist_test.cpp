/*
 * Drives the plugin host of a running chat core through files on disk. Libraries are copied or
 * made in a peer's program folder and switched on in its settings file before the core starts, and
 * the tests then read the plugin list. Later changes go through Apply, which takes one flag per
 * list entry in list order, and through Uninstall, which takes an index. What a plugin heard is
 * read back through Probe, which calls functions exported by the probe library, so its entry has
 * to be loaded at that moment.
 */
#include "chat/chataddress.h"
#include "files/fileoffercodec.h"
#include "plugins/pluginsupport.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One running peer whose Plugins/ holds the given libraries (file name, library) before it starts.
struct HostPeer {
    // One file to place under Plugins/. List indexes follow the file names, not the order of these
    // records.
    struct Install {
        QString name;
        QString library; // empty: the test makes the file itself in prepare
        bool enabled = true;
    };

    explicit HostPeer(const std::vector<Install>& installs,
                      const std::function<void(const QString& pluginsDir)>& prepare = {})
        : net(1, PeerNetwork::Mode::Broadcast, {},
              [&](int, const QString& folder) {
                  // A name is collected even when library is empty, because prepare may create
                  // that file itself. An entry with enabled set to false is copied but gets no
                  // line in the settings file.
                  QStringList enabled;
                  for (const Install& install : installs) {
                      if (!install.library.isEmpty())
                          InstallPlugin(folder, install.library, install.name);
                      if (install.enabled)
                          enabled << install.name;
                  }
                  // InstallPlugin makes this folder too, but it is not called when no entry has a
                  // library, and prepare needs the folder to be there.
                  QDir().mkpath(folder + "/Plugins");
                  if (prepare)
                      prepare(folder + "/Plugins");
                  // The settings file must already exist with its closing root tag: the plugin
                  // section is spliced in before that tag, and a missing tag fails the test.
                  EnableInSettingsFile(folder, enabled);
              }),
          core(*net[0].core) {}

    PluginList& plugins() { return core.plugins(); }
    // The name must be in the list. ASSERT cannot be used in a function that returns a value, so a
    // miss is only recorded and the lookup goes on with -1.
    const TPlugin& Entry(const QString& name) {
        const int index = plugins().IndexOf(name);
        EXPECT_GE(index, 0) << name.toStdString();
        return plugins().Entry(index);
    }
    // Ends with a slash, unlike the path handed to prepare, so file names are appended directly.
    QString PluginsDir() { return net[0].folder.path() + "/Plugins/"; }
    QString Input() { return core.headlessWindow().InputLine().text; }

    // Must stay above core, which is bound to an object that net owns; members are initialised in
    // the order of declaration.
    PeerNetwork net;
    ChatCore& core;
};

TEST(PluginHost, LoadsTheEnabledLibrariesInNameOrderAndFillsTheirDescriptors) {
    // Given as b, a, c on purpose: indexes 0 to 2 only match a, b, c when the list is ordered by
    // name.
    HostPeer peer({{"b.so", FixtureLibrary("probe")},
                   {"a.so", FixtureLibrary("probe")},
                   {"c.so", FixtureLibrary("quiet"), false}});
    PluginList& plugins = peer.plugins();
    ASSERT_EQ(plugins.Count(), 3);
    EXPECT_EQ(plugins.Entry(0).FileName(), QString("a.so"));
    EXPECT_EQ(plugins.Entry(1).FileName(), QString("b.so"));
    EXPECT_EQ(plugins.Entry(2).FileName(), QString("c.so"));
    EXPECT_TRUE(plugins.Entry(0).Loaded());
    EXPECT_TRUE(plugins.Entry(1).Loaded());
    EXPECT_FALSE(plugins.Entry(2).Loaded());

    // The lists show the plugin's own texts while it is loaded, the file name otherwise.
    const TPlugin& a = plugins.Entry(0);
    EXPECT_EQ(a.Name(), QString("Probe"));
    EXPECT_EQ(a.Author(), QString("Probe author"));
    EXPECT_EQ(a.Description(), QString("Probe description"));
    const TPlugin& c = plugins.Entry(2);
    EXPECT_EQ(c.Name(), QString("c.so"));
    EXPECT_TRUE(c.Author().isEmpty());
    EXPECT_TRUE(c.Description().isEmpty());
    // EnableInSettingsFile wrote no line for c.so, so this value does not come from the test's own
    // edit of the file.
    EXPECT_EQ(peer.core.settings().GetSetting(SettingId::PluginEnabled, "c.so"), QString("False"));

    const VelkPluginDescriptor* descriptor = a.Descriptor();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_NE(descriptor->module, nullptr);
    EXPECT_EQ(QString::fromUtf8(descriptor->library_path), peer.PluginsDir() + "a.so");
    EXPECT_NE(descriptor->main_window, nullptr);
    EXPECT_EQ(descriptor->application_window, descriptor->main_window);
    EXPECT_NE(descriptor->host_instance, nullptr);
    EXPECT_NE(descriptor->send_message, nullptr);
    EXPECT_STREQ(descriptor->extra, "probe extra");
    // Two copies of one library are two plugins, each with its own window.
    EXPECT_NE(plugins.Entry(1).Descriptor(), descriptor);
    EXPECT_NE(plugins.Entry(1).Descriptor()->main_window, descriptor->main_window);
    // The first line a freshly loaded probe has in its log. On an empty log value(0) gives an
    // empty string, so the check fails without an index error.
    EXPECT_EQ(Probe(a).Lines().value(0), QString("40003"));
}

TEST(PluginHost, LibrariesThatAreNoPluginsStayUnloadedAndTheProgramGoesOn) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("probe.so");
    ASSERT_TRUE(QFile::copy(FixtureLibrary("probe"), outside));
    // The five entries without a library are made in the callback below. They are enabled like the
    // rest, so being switched off cannot be the reason they stay unloaded.
    const std::vector<HostPeer::Install> broken = {
        {"text.so", ""},
        {"empty.so", ""},
        {"fifo.so", ""},
        {"link.so", ""},
        {"dir.so", ""},
        {"noinit.so", FixtureLibrary("noinit")},
        {"initnull.so", FixtureLibrary("initnull")},
        {"unresolved.so", FixtureLibrary("unresolved")},
    };
    std::vector<HostPeer::Install> installs = broken;
    installs.push_back({"ok.so", FixtureLibrary("probe")});
    // An ASSERT in here leaves only the lambda, not the test; the failure is recorded and the peer
    // still starts.
    HostPeer peer(installs, [&](const QString& dir) {
        WriteAll(dir + "/text.so", "this is a text file, not a library\n");
        WriteAll(dir + "/empty.so", "");
        // A plain open of a FIFO for reading blocks until a writer comes, so a host that tried it
        // would hang during start.
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo.so").constData(), 0600), 0);
        // The target is a working copy of the probe, so the only thing wrong with this entry is
        // that it is a link.
        ASSERT_TRUE(QFile::link(outside, dir + "/link.so"));
        ASSERT_TRUE(QDir().mkpath(dir + "/dir.so"));
    });
    ASSERT_TRUE(peer.core.NetworkStarted());
    for (const auto& install : broken) {
        if (install.name == "dir.so") {
            EXPECT_EQ(peer.plugins().IndexOf(install.name), -1) << "a folder is no plugin";
            continue;
        }
        const TPlugin& entry = peer.Entry(install.name);
        EXPECT_FALSE(entry.Loaded()) << install.name.toStdString();
        EXPECT_EQ(entry.Name(), install.name);
        EXPECT_EQ(entry.Descriptor(), nullptr);
    }
    // The good one beside them loaded and hears what happens.
    const TPlugin& ok = peer.Entry("ok.so");
    ASSERT_TRUE(ok.Loaded());
    EXPECT_EQ(Probe(ok).Lines().value(0), QString("40003"));
    // Drops what the start logged, so the whole log can be compared with the single line below.
    Probe(ok).Clear();
    // Handed straight to the dispatcher, with no socket between. After COMD/CONECT0 comes 10salut;
    // the probe's line shows the digit 1 and the text salut from it.
    peer.core.network().dispatcher().DispatchPayload({"Ana", "PC1", "ana", "127.0.0.9", "127.0.0.9"},
                                                     "COMD/CONECT010salut");
    EXPECT_EQ(Probe(ok).Lines(), QStringList{"40101|Ana|PC1|127.0.0.9|ana|1|salut|(null)"});
}

TEST(PluginHost, AnEnabledPluginWhoseFileWentStaysUnloadedAndListsItsFileName) {
    HostPeer peer({{"gone.so", FixtureLibrary("probe"), false}});
    ASSERT_TRUE(QFile::remove(peer.PluginsDir() + "gone.so"));
    // The entry was listed at start, while the file was still there, so the one flag fits index 0.
    // Loading now fails, yet the setting stays True: enabled and loaded are separate states.
    peer.plugins().Apply({true});
    const TPlugin& entry = peer.Entry("gone.so");
    EXPECT_FALSE(entry.Loaded());
    EXPECT_EQ(entry.Name(), QString("gone.so"));
    EXPECT_TRUE(peer.core.settings().GetBool(SettingId::PluginEnabled, "gone.so"));
}

TEST(PluginHost, UninstallDoesNothingWhileLoadedAndDeletesTheFileAfterDisableAndApply) {
    HostPeer peer({{"p.so", FixtureLibrary("probe")}});
    const QString file = peer.PluginsDir() + "p.so";
    // The plugin leaves a mark when it is told it goes.
    Probe(peer.Entry("p.so")).React(VELK_EVENT_DISABLED, VELK_CMD_SET_INPUT, true, 1, "bye");

    EXPECT_FALSE(peer.plugins().Uninstall(0));
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(peer.plugins().Count(), 1);

    // The reaction set above runs on VELK_EVENT_DISABLED and writes bye into the input line, which
    // shows that the plugin is told while its code can still run.
    peer.plugins().Apply({false});
    EXPECT_EQ(peer.Input(), QString("bye"));
    EXPECT_FALSE(peer.plugins().Entry(0).Loaded());
    EXPECT_FALSE(peer.core.settings().GetBool(SettingId::PluginEnabled, "p.so"));

    EXPECT_TRUE(peer.plugins().Uninstall(0));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(peer.plugins().Count(), 0);
    // The list is empty by now, so index 0 is out of range and the answer is false.
    EXPECT_FALSE(peer.plugins().Uninstall(0));
}

TEST(PluginHost, UninstallOfALinkRemovesTheLinkNotWhatItPointsTo) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("keep.so");
    ASSERT_TRUE(QFile::copy(FixtureLibrary("quiet"), outside));
    // Left disabled, so Uninstall may act at once without an Apply before it.
    HostPeer peer({{"evil.so", "", false}},
                  [&](const QString& dir) { ASSERT_TRUE(QFile::link(outside, dir + "/evil.so")); });
    ASSERT_EQ(peer.plugins().Count(), 1);
    EXPECT_TRUE(peer.plugins().Uninstall(0));
    // QFile::exists follows links and would report on the target; isSymLink looks at the link
    // itself.
    EXPECT_FALSE(QFileInfo(peer.PluginsDir() + "evil.so").isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST(PluginHost, DisablingUnloadsAndEnablingAgainLoadsAFreshLibrary) {
    HostPeer peer({{"p.so", FixtureLibrary("probe")}});
    // Emptied so that the 40003 read after enabling again can only come from the second load.
    Probe(peer.Entry("p.so")).Clear();
    peer.plugins().Apply({false});
    EXPECT_FALSE(peer.Entry("p.so").Loaded());
    peer.plugins().Apply({true});
    ASSERT_TRUE(peer.Entry("p.so").Loaded());
    // Probe is built anew from the entry, since a descriptor pointer taken before the unload must
    // not be used after it.
    EXPECT_EQ(Probe(peer.Entry("p.so")).Lines(), QStringList{"40003"});
    // Applying without a change neither reloads nor calls it.
    peer.plugins().Apply({true});
    EXPECT_EQ(Probe(peer.Entry("p.so")).Lines(), QStringList{"40003"});
}

TEST(PluginHost, ASecondNameForTheSameLibraryDoesNotTakeTheFirstOneOver) {
    HostPeer peer({{"a.so", FixtureLibrary("probe")}, {"b.so", ""}}, [](const QString& dir) {
        // A hard link: a regular file of its own name, and the same library.
        ASSERT_EQ(::link(QFile::encodeName(dir + "/a.so").constData(),
                         QFile::encodeName(dir + "/b.so").constData()),
                  0);
    });
    const TPlugin& a = peer.Entry("a.so");
    ASSERT_TRUE(a.Loaded());
    // The dynamic loader knows a library by its file, not its name, so opening b.so would give the
    // instance a.so already uses. a.so comes first in name order and keeps it.
    EXPECT_FALSE(peer.Entry("b.so").Loaded());
    EXPECT_EQ(a.Descriptor()->main_window, const_cast<TPlugin&>(a).Window());
}

TEST(PluginHost, NothingOfAPluginRunsAtExit) {
    HostPeer peer({{"p.so", FixtureLibrary("probe")}});
    Probe(peer.Entry("p.so")).React(VELK_EVENT_DISABLED, VELK_CMD_SET_INPUT, true, 1, "bye");
    peer.core.ExitChat();
    EXPECT_EQ(peer.core.FormClose(false), ChatCore::CloseAction::Close);
    // In the uninstall test the same reaction puts bye into the input line; an empty line here
    // means the disable event was not sent on exit.
    EXPECT_TRUE(peer.Input().isEmpty());
    EXPECT_TRUE(peer.Entry("p.so").Loaded());
}

TEST(PluginHost, ConfigureAndAboutReachOnlyALoadedPlugin) {
    HostPeer peer({{"a.so", FixtureLibrary("probe")}, {"b.so", FixtureLibrary("probe"), false}});
    Probe a(peer.Entry("a.so"));
    a.Clear();
    peer.plugins().Configure(0);
    peer.plugins().About(0);
    peer.plugins().Configure(1); // unloaded: nothing, and nothing breaks
    // Index 7 lies past the two entries and is ignored too. Only the calls for index 0 leave
    // lines: 40001 from Configure, then 40002 from About.
    peer.plugins().About(7);
    EXPECT_EQ(a.Lines(), (QStringList{"40001", "40002"}));
}

} // namespace
