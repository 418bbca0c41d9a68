/*
 * Runs the options model against real peers on a test network, from reading the settings to their
 * effect on the running program. The usual path is Read, then edits through the model or its
 * lists, then Apply, which stores the values, hands them to the parts that use them and returns a
 * mask of effects. Changes to ports, binding or connection type wait for a separate
 * ResetConnection. Checks look both at the live objects and at a second Settings loaded from the
 * same file, which shows what a restart would find. Tests that need a second peer or an untouched
 * core build their own network instead of using the fixture's.
 */
#include "app/autostart.h"
#include "services/fakenotifyports.h"
#include "settings/optionsmodel.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Declaration order matters: core and settings refer into net, and the model is built on core.
// Members are destroyed in reverse, so the model goes before the network it depends on.
struct OptionsModelTest : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    Settings& settings = core.settings();
    OptionsModel model{core};

    // The document as the next start reads it.
    std::unique_ptr<Settings> NextStart() {
        // A separate object loaded from disk can't see values that exist only in memory, so what
        // it returns was really written.
        auto next = std::make_unique<Settings>(net[0].clock);
        EXPECT_TRUE(next->Load(settings.FilePath()));
        return next;
    }
};

// The rows pair a bad value with a good one from the same part of the options, to show that a
// repair stays confined to its key. The bad ones are either clamped, as 500 to 99, or replaced by
// the default, as "x9" by 200.
TEST_F(OptionsModelTest, BadStoredValuesAreShownRepairedWithoutSpoilingTheirNeighboursAndStoredBackOnApply) {
    struct Case {
        int id;
        const char* stored;
        const char* shown;
        bool repaired;
    };
    const Case cases[] = {
        {SettingId::TransLevel, "abc", "5", true}, // General / main window
        {SettingId::Magnet, "False", "False", false},
        {SettingId::SmileLimit, "500", "99", true}, // chat elements
        {SettingId::ShowSmiles, "False", "False", false},
        {SettingId::BalloonTime, "9", "9", false}, // message options
        {SettingId::KeepMaxChatLines, "x9", "200", true},
        {SettingId::MulticastGroup, "1.2.3.4", "231.0.0.1", true}, // connection
        {SettingId::MulticastTtl, "7", "7", false},
        {2160, "twelve", "500", true}, // sounds
        {2161, "1200", "1200", false},
        {SettingId::FontName1, "Ari\"al", "Tahoma", true}, // fonts
        {SettingId::FontSize1, "12", "12", false},
    };
    // The values go straight into the settings, past the model's own checks, as a hand-edited file
    // would bring them in.
    for (const Case& c : cases)
        settings.SetSetting(c.id, QString::fromUtf8(c.stored));
    model.Read();
    for (const Case& c : cases) {
        EXPECT_EQ(model.Value(c.id).toStdString(), c.shown) << c.id;
        EXPECT_EQ(model.Repaired().contains(c.id), c.repaired) << c.id;
    }
    // A repaired value does not make its group count as failed.
    for (int g = 0; g < int(OptionGroup::Count); ++g)
        EXPECT_FALSE(model.Failed(OptionGroup(g))) << g;

    model.Apply();
    const std::unique_ptr<Settings> next = NextStart();
    for (const Case& c : cases)
        EXPECT_EQ(next->GetSetting(c.id).toStdString(), c.shown) << c.id;
}

// Apply returns the effects as bits and emits the same mask. Some bits come with every Apply, and
// the rest appear only when a related value changed. The second Apply masks out ReconnectNeeded,
// so the UdpPort row passes whether or not that bit is still set.
TEST_F(OptionsModelTest, ApplySaysWhichEffectsTheWindowsMustShow) {
    using M = OptionsModel;
    const unsigned always =
        M::Snapping | M::HotKey | M::Translucency | M::Fonts | M::SmileyAnimation | M::TrayIcon;
    struct Case {
        int id;
        const char* value;
        unsigned effects;
    };
    const Case cases[] = {
        {SettingId::ShowInTaskbar, "True", always | M::TaskbarButton},
        {SettingId::ToolbarPosition, "1", always | M::Layout},
        {SettingId::UserListPosition, "1", always | M::Layout},
        {SettingId::DisableMain, "True", always | M::MainPage},
        {SettingId::DisableNet, "True", always | M::MainPage},
        {SettingId::AvatarMaxSizeInList, "40", always | M::Avatars},
        {SettingId::TransLevel, "8", always},
        {SettingId::UdpPort, "40001", always | M::ReconnectNeeded},
    };
    // Each row gets its own network and model; otherwise a change from an earlier row could add
    // its bits to this one's mask.
    for (const Case& c : cases) {
        PeerNetwork one{1, PeerNetwork::Mode::Broadcast};
        OptionsModel m(*one[0].core);
        m.Read();
        ASSERT_TRUE(m.SetValue(c.id, QString::fromUtf8(c.value)).ok) << c.id;
        QSignalSpy spy(&m, &OptionsModel::applied);
        EXPECT_EQ(m.Apply(), c.effects) << c.id;
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.front().front().toUInt(), c.effects) << c.id;
        // The same values again: only what always applies.
        EXPECT_EQ(m.Apply() & ~unsigned(M::ReconnectNeeded), always) << c.id;
    }
}

// A pending reset is announced once by the signal, and a change that needs none leaves the signal
// silent. The multicast group and TTL count among the latter.
TEST_F(OptionsModelTest, OnlyTheFourConnectionKeysAskForAReset) {
    struct Case {
        int id;
        const char* value;
        bool reset;
    };
    const Case cases[] = {
        {SettingId::UdpPort, "40002", true},
        {SettingId::TcpPort, "40003", true},
        {SettingId::Binding, "0.0.0.0", true},
        {SettingId::ConnectionType, "1", true},
        {SettingId::MulticastGroup, "239.1.2.3", false},
        {SettingId::MulticastTtl, "9", false},
        {SettingId::TransLevel, "2", false},
    };
    for (const Case& c : cases) {
        PeerNetwork one{1, PeerNetwork::Mode::Broadcast};
        OptionsModel m(*one[0].core);
        m.Read();
        ASSERT_TRUE(m.SetValue(c.id, QString::fromUtf8(c.value)).ok) << c.id;
        // The spy is created after SetValue, so the signals it counts come from Apply.
        QSignalSpy spy(&m, &OptionsModel::resetNeededChanged);
        m.Apply();
        EXPECT_EQ(m.ResetNeeded(), c.reset) << c.id;
        EXPECT_EQ(spy.size(), c.reset ? 1 : 0) << c.id;
    }
    // The broadcast list is taken at the next send, no reset needed.
    model.Read();
    ASSERT_TRUE(model.lists().AddBroadcastAddress("127.0.0.9"));
    model.Apply();
    EXPECT_FALSE(model.ResetNeeded());
    // The new address is already in the transport's list, with no reset in between.
    EXPECT_TRUE(core.network().transport().BroadcastList().contains("127.0.0.9"));
}

// Peer 0 changes its ports while peer 1 stays on the old ones, so what peer 0 hears shows which
// port it is really using.
TEST(OptionsModelReset, ApplyKeepsTheOldPortUntilTheResetReconnectsOnTheNewOne) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(net[0].started && net[1].started);
    // One free pair serves both keys: the number itself for UDP and the next one for TCP.
    const quint16 newPort = PeerNetwork::FreshPortPair();
    OptionsModel model(*net[0].core);
    model.Read();
    ASSERT_TRUE(model.SetInt(SettingId::UdpPort, newPort));
    ASSERT_TRUE(model.SetInt(SettingId::TcpPort, newPort + 1));
    model.Apply();
    EXPECT_TRUE(model.ResetNeeded());

    // Not reconnected yet: still heard on the old port.
    net[1].network().SendDatagram("*", "TEXT0before the reset");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0before the reset", {0}));

    ASSERT_TRUE(model.ResetConnection());
    EXPECT_FALSE(model.ResetNeeded());
    // The reset moves the file server to the new TCP port as well as the datagrams to the new UDP
    // port.
    EXPECT_EQ(net[0].core->FileServerPort(), newPort + 1);
    // Peer 1 still sends to the old port: nothing arrives any more.
    net[1].network().SendDatagram("*", "TEXT0old port");
    // Peer 1 moves too and is heard again.
    net[1].core->settings().SetSetting(SettingId::UdpPort, int(newPort));
    ASSERT_TRUE(net[1].network().ResetConnection());
    net[1].network().SendDatagram("*", "TEXT0new port");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0new port", {0}));
    // Checked last on purpose: an absence can't be waited for, but by the time the later "new
    // port" message has arrived, the earlier one has had its chance.
    EXPECT_EQ(net[0].Count("TEXT0old port"), 0);
}

// Each list is checked twice, first in the object that uses it while running and then in the file.
// New alerts start switched off, so column 12 is set to make the alert count as enabled.
TEST_F(OptionsModelTest, TheListsGoToTheirOwnersAndSurviveARestart) {
    model.Read();
    OptionLists& lists = model.lists();
    ASSERT_TRUE(lists.AddNick("ana"));
    ASSERT_TRUE(lists.AddFilter(OptionLists::FilterWords, "spam"));
    ASSERT_TRUE(lists.AddFilter(OptionLists::FilterIps, "10.1.1.1"));
    const int alert = lists.AddAlert("dan");
    ASSERT_TRUE(lists.SetAlertItem(alert, 12, "1"));
    ASSERT_TRUE(lists.AddFavourite("sport", ""));
    ASSERT_TRUE(lists.AddFavourite("secret", "pw"));
    ASSERT_TRUE(lists.SetModeMessage(2, 0, "la telefon"));
    model.Apply();

    EXPECT_EQ(core.localUser().NickList(), QStringList{"ana"});
    EXPECT_EQ(core.network().filter().Words, QStringList{"spam"});
    EXPECT_EQ(core.notifier().alerts().Item(0, OnlineAlerts::User), "dan");
    EXPECT_TRUE(core.notifier().alerts().On(0, OnlineAlerts::Enabled));
    EXPECT_EQ(core.favourites().Entries, (QStringList{"1#sport", "1@secret"}));
    EXPECT_EQ(core.localUser().LatestModeMessage(2), "la telefon");

    const std::unique_ptr<Settings> next = NextStart();
    EXPECT_EQ(next->GetList(SettingId::NickList), QStringList{"ana"});
    EXPECT_EQ(next->GetList(SettingId::FilterIps), QStringList{"10.1.1.1"});
    EXPECT_EQ(next->GetList(1900), QStringList{"dan"});
    EXPECT_EQ(next->GetList(SettingId::FavoriteChannels), (QStringList{"1#sport", "1@secret"}));
    // The password is stored enciphered, and read back by the next start.
    EXPECT_FALSE(next->GetSetting(SettingId::ChannelsPasswords).contains("pw"));
    // Loading through Favourites deciphers the passwords. The empty one for "sport" keeps its
    // place, so "pw" still lines up with "secret".
    Favourites reread(*next);
    reread.Load();
    EXPECT_EQ(reread.Passwords, (QStringList{"", "pw"}));
}

TEST_F(OptionsModelTest, AnEmptiedBroadcastListComesBackAsTheLimitedBroadcastAfterARestart) {
    model.Read();
    // The loop ends because removing the last entry puts the default back, and it doesn't run at
    // all if the default is alone from the start. A refused removal stops the test instead of
    // looping forever.
    while (model.lists().Broadcast() != QStringList{"255.255.255.255"})
        ASSERT_TRUE(model.lists().RemoveBroadcastAddress(0));
    model.Apply();
    EXPECT_EQ(core.network().transport().BroadcastList(), QStringList{"255.255.255.255"});
    EXPECT_EQ(NextStart()->GetList(SettingId::BroadcastList), QStringList{"255.255.255.255"});
}

// A second peer is needed to see that the rename was sent out, not just made locally.
TEST(OptionsModelRename, TheChosenNameRenamesOnlyWhenItDiffers) {
    PeerNetwork two(2, PeerNetwork::Mode::Broadcast);
    ChatCore& peer = *two[0].core;
    OptionsModel m(peer);
    m.Read();
    ASSERT_TRUE(m.lists().AddNick("ana"));
    ASSERT_TRUE(m.SetInt(SettingId::NickOptions, LocalUser::FromList));
    // With the list as the source, the default nick is an index into it, so 0 picks "ana".
    ASSERT_TRUE(m.SetInt(SettingId::DefaultNick, 0));
    EXPECT_TRUE(m.Apply() & OptionsModel::Rename);
    EXPECT_EQ(peer.localUser().Nick(), "ana");
    ASSERT_TRUE(two.WaitAllReceived("COMD/RENAMEana", {1}));
    // The chosen name is already in use, so a second Apply must not report another rename.
    EXPECT_FALSE(m.Apply() & OptionsModel::Rename);

    // The list as the source with nothing in it: the computer name, as at start.
    m.Read();
    ASSERT_TRUE(m.lists().RemoveNick(0));
    m.Apply();
    EXPECT_EQ(peer.localUser().Nick(), "PC0");
    // The source itself is switched back in the settings, so the empty list is not consulted
    // again.
    EXPECT_EQ(peer.settings().GetInt(SettingId::NickOptions), int(LocalUser::FromComputer));
}

// With no place chosen, 0 is replaced by 4 on Apply. A value that already names a place, such as
// 3, is stored unchanged.
TEST_F(OptionsModelTest, NoPlaceChosenForPrivateMessagesStoresTheLineOnMain) {
    model.Read();
    ASSERT_TRUE(model.SetInt(1410, 0));
    model.Apply();
    EXPECT_EQ(settings.GetInt(1410), 4);
    ASSERT_TRUE(model.SetInt(1410, 3));
    model.Apply();
    EXPECT_EQ(settings.GetInt(1410), 3);
}

TEST_F(OptionsModelTest, RunAtStartCreatesAndRemovesTheAutostartEntry) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration directory at a temporary one, so the test neither reads nor changes
    // the user's own autostart entries.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A made-up program path, with a blank in it, stands in for the test binary.
    model.programFile = [] { return QStringLiteral("/opt/velk chat/velkchat"); };
    model.Read();
    EXPECT_FALSE(model.RunAtStart());
    model.SetRunAtStart(true);
    model.Apply();
    const QString entry = config.path() + "/autostart/VelkChat.desktop";
    EXPECT_TRUE(QFileInfo(entry).isFile());
    // Reading again takes the state from the entry on disk, not from the switch set above.
    model.Read();
    EXPECT_TRUE(model.RunAtStart());
    model.SetRunAtStart(false);
    model.Apply();
    EXPECT_FALSE(QFileInfo::exists(entry));
    // qgetenv returns a null array for a variable that was not set, which differs from one set to
    // nothing. The checks above are all non-fatal, so this restoring step is reached even when one
    // of them fails.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// The model plays the values being edited, without Apply. The fake port records waves and tones
// instead of sounding them.
TEST_F(OptionsModelTest, TheSoundTestPlaysWhatThePageChoseBeforeApply) {
    FakeSound sound;
    core.notifier().SetSoundPort(&sound);
    QFile wave(core.SoundsDir() + "ding.wav");
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.write("RIFF");
    wave.close();
    settings.SetSetting(SettingId::MuteSound, true); // the test is heard anyway
    model.Read();
    struct Case {
        int enabled;
        bool wave;
        bool beep;
    };
    // 1 plays the wave, 2 the tone and 3 both. A disabled event, 0, also plays both, so the test
    // button is never silent.
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, true, true}};
    int waves = 0;
    int tones = 0;
    for (const Case& c : cases) {
        // Each property has its own block of ids, and event 5 sits at offset 4 in each: 2124,
        // 2144, 2164 and 2184.
        ASSERT_TRUE(model.SetInt(2120 + 4, c.enabled)); // event 5
        ASSERT_TRUE(model.SetValue(2140 + 4, "ding.wav").ok);
        ASSERT_TRUE(model.SetInt(2160 + 4, 880));
        ASSERT_TRUE(model.SetInt(2180 + 4, 120));
        model.TestSound(5);
        // The fake port keeps everything it was given, so the expected counts add up over the
        // rows: 1, 1, 2, 3 waves and 0, 1, 2, 3 tones.
        waves += c.wave;
        tones += c.beep;
        EXPECT_EQ(sound.Waves().size(), waves) << c.enabled;
        // Tones may arrive after TestSound has returned, so their number is waited for.
        ASSERT_TRUE(WaitFor([&] { return int(sound.Tones().size()) == tones; })) << c.enabled;
    }
    EXPECT_EQ(sound.Waves().back(), core.SoundsDir() + "ding.wav");
    EXPECT_EQ(sound.Tones().back(), std::make_pair(880, 120));
    // The fake port dies with this function while the core lives on in the fixture, so the pointer
    // must be taken back first.
    core.notifier().SetSoundPort(nullptr);
}

// The stored binding is offered even if no interface has that address now, so the current choice
// can still be shown.
TEST(OptionsModelInterfaces, AutoSelectionComesFirstAndTheStoredBindingStaysListed) {
    const QStringList choices = OptionsModel::InterfaceChoices("127.0.0.7");
    ASSERT_FALSE(choices.isEmpty());
    EXPECT_EQ(choices.front(), "Auto selection");
    EXPECT_TRUE(choices.contains("127.0.0.1"));
    EXPECT_TRUE(choices.contains("127.0.0.7"));
    EXPECT_EQ(choices.count("127.0.0.1"), 1);
    EXPECT_FALSE(OptionsModel::InterfaceChoices("0.0.0.0").contains("0.0.0.0"));
    // Skips the label at the front, which is the one entry that is not an address.
    for (const QString& choice : choices.mid(1))
        EXPECT_TRUE(OptionRules::IsIpv4(choice)) << choice.toStdString();
}

} // namespace
