/*
 * Tests the notifier of a chat core that is not started: an event number and a sender go in, and
 * fake ports record the sounds, tray animations, windows, balloons and programs that come out.
 * Settings are changed through numeric keys, often a base key plus the event number. Waves and
 * windows are recorded by the time Notify returns, but beeps and programs run on workers, so tests
 * wait for these to be idle before they count. Event 4 is an arrival and event 5 a departure, and
 * these two work through the table of online alerts. The last tests use the program launcher
 * alone.
 */
#include "services/notifier.h"

#include "app/chatcore.h"
#include "app/clock.h"
#include "services/fakenotifyports.h"
#include "settings/settingids.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stored as text; with otherwise default options the values 2 and 3 keep an event from sounding,
// animating or bringing the chat forward.
constexpr int kOldMode = 1010;
// The first of four switches in a row. The offset is not the event number: events 1, 2 and 3 use
// +0, +1 and +3, while 4, 12 and 17 share +2.
constexpr int kBringChatToFront1 = 1406;
constexpr int kSoundsOnlyInBack = 2100;
constexpr int kSoundToOwnMsg = 2101;
// The value is a set of bits kept as text: 1 plays the wave and 2 the beep, so 3 does both.
constexpr int kSoundEnabled = 2119; // + event
constexpr int kSoundWave = 2139;
constexpr int kTrayOnlyInBack = 2201;
constexpr int kTrayIcon = 2202;
constexpr int kTrayFlash = 2203;
constexpr int kTrayOption = 2209; // + event
// The first of thirteen list settings, one for each alert column. The items at the same index in
// all the lists make up one alert.
constexpr int kAlertColumn1 = 1900;

// The defaults describe one fixed person, so a test that passes another computer gets the same
// nick and logon on a different machine.
Sender Peer(const QString& nick = QStringLiteral("ana"), const QString& computer = QStringLiteral("PC-ANA")) {
    return {nick, computer, QStringLiteral("ana.l"), QStringLiteral("127.0.0.9"),
            QStringLiteral("127.0.0.9")};
}

// An unstarted core: its notifier with fake ports, and settings that start from their defaults.
class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        core = std::make_unique<ChatCore>(dir.path(), clock);
        notifier().SetSoundPort(&sound);
        notifier().SetLauncherPort(&launcher);
        notifier().SetShellPort(&shell);
        // Wave names without a path are looked up here. MakeFile creates no folders, so this one
        // must exist before a test puts a file into it.
        QDir().mkpath(dir.filePath(QStringLiteral("Sounds")));
    }
    void TearDown() override {
        // The gate opens first: a test that ended early may have left a tone held in the port, and
        // a worker stuck there could not finish.
        sound.OpenGate();
        notifier().StopWorkers();
        notifier().SetShellPort(nullptr);
    }

    Notifier& notifier() { return core->notifier(); }
    Settings& settings() { return core->settings(); }
    // Returns the full path. The check is an EXPECT because the ASSERT macros work only in
    // functions that return void.
    QString MakeFile(const QString& relative) {
        QFile file(dir.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        return file.fileName();
    }
    // Thirteen columns, one alert.
    void SetAlert(const QStringList& columns) {
        // Columns missing at the end become "0", but a {} in the middle stays an empty text. The
        // lists have one item each, so earlier alerts are replaced. Load is needed because the
        // notifier works on its own table, not on the settings.
        for (int c = 0; c < OnlineAlerts::ColumnCount; ++c)
            settings().SetList(kAlertColumn1 + c, {columns.value(c, QStringLiteral("0"))});
        notifier().alerts().Load();
    }
    // Every beep queued so far has played.
    bool BeepsDone() {
        return WaitFor([this] { return notifier().beeps().Idle(); }, 5000);
    }

    // The fakes, the folder and the clock stand before the core, so they are destroyed after it;
    // the core's notifier holds pointers to the ports until then.
    FakeSound sound;
    FakeLauncher launcher;
    FakeShell shell;
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<ChatCore> core;
};

TEST_F(NotifierTest, EventSoundFollowsTheEnabledBits) {
    const QString wave = MakeFile(QStringLiteral("Sounds/ding.wav"));
    struct Case {
        const char* enabled;
        bool wave;
        bool beep;
    } cases[] = {{"3", true, true}, {"0", false, false}, {"2", false, true}, {"1", true, false}};
    settings().SetSetting(kSoundWave + 3, QStringLiteral("ding.wav"));
    // The fake keeps everything it has recorded, so the expected numbers are totals over the
    // cases; a bool adds 0 or 1.
    int tones = 0;
    int waves = 0;
    for (const Case& c : cases) {
        settings().SetSetting(kSoundEnabled + 3, QString::fromLatin1(c.enabled));
        notifier().Notify(3, Peer(), false);
        ASSERT_TRUE(BeepsDone());
        waves += c.wave;
        tones += c.beep;
        ASSERT_EQ(sound.Waves().size(), waves) << c.enabled;
        ASSERT_EQ(int(sound.Tones().size()), tones) << c.enabled;
    }
    EXPECT_EQ(sound.Waves().first(), wave);
    // Untouched settings: the default 2 beeps at 500 Hz for 50 ms.
    for (const auto& tone : sound.Tones())
        EXPECT_EQ(tone, std::make_pair(500, 50));
}

TEST_F(NotifierTest, WaveOutsideTheSoundsFolderAndMissingWaves) {
    // A full path is played from where it is, while a plain name is searched in the Sounds folder.
    // Of the three notifications below only the first finds a file.
    const QString elsewhere = MakeFile(QStringLiteral("elsewhere.wav"));
    settings().SetSetting(kSoundEnabled + 1, QStringLiteral("1"));
    settings().SetSetting(kSoundWave + 1, elsewhere);
    notifier().Notify(1, Peer(), false);
    settings().SetSetting(kSoundWave + 1, QStringLiteral("missing.wav"));
    notifier().Notify(1, Peer(), false);
    settings().SetSetting(kSoundWave + 1, QString());
    notifier().Notify(1, Peer(), false); // the Sounds folder itself is no wave
    EXPECT_EQ(sound.Waves(), QStringList{elsewhere});
}

TEST_F(NotifierTest, BusyWithDefaultModeOptionsStaysQuiet) {
    settings().SetSetting(kBringChatToFront1, true);
    // Here: the same event sounds, animates and brings the chat forward.
    notifier().Notify(1, Peer(), false);
    ASSERT_TRUE(BeepsDone());
    EXPECT_EQ(sound.Tones().size(), 1u);
    EXPECT_EQ(shell.trayStarts.size(), 1u);
    EXPECT_EQ(shell.broughtToFront, 1);

    // The counts are totals since the start of the test, so staying at 1 means that neither mode
    // added anything.
    for (const char* mode : {"2", "3"}) {
        settings().SetSetting(kOldMode, QString::fromLatin1(mode));
        notifier().Notify(1, Peer(), false);
        ASSERT_TRUE(BeepsDone());
        EXPECT_EQ(sound.Tones().size(), 1u) << mode;
        EXPECT_EQ(shell.trayStarts.size(), 1u) << mode;
        EXPECT_EQ(shell.broughtToFront, 1) << mode;
    }
}

TEST_F(NotifierTest, BringToFrontPerEventAndOnlyWhenNotActive) {
    struct Case {
        int event;
        int key;
    } cases[] = {{1, kBringChatToFront1},     {2, kBringChatToFront1 + 1},  {3, kBringChatToFront1 + 3},
                 {4, kBringChatToFront1 + 2}, {12, kBringChatToFront1 + 2}, {17, kBringChatToFront1 + 2}};
    for (const Case& c : cases) {
        // Turns on the other three switches and turns off the event's own, so that an event tied
        // to the wrong key would be noticed.
        for (int key = kBringChatToFront1; key < kBringChatToFront1 + 4; ++key)
            settings().SetSetting(key, key != c.key);
        const int before = shell.broughtToFront;
        notifier().Notify(c.event, Peer(), false);
        EXPECT_EQ(shell.broughtToFront, before) << c.event; // every other switch is on, its own is off
        settings().SetSetting(c.key, true);
        // Even with its own switch on, the event does not bring the chat forward while the program
        // is active.
        shell.applicationActive = true;
        notifier().Notify(c.event, Peer(), false);
        EXPECT_EQ(shell.broughtToFront, before) << c.event;
        shell.applicationActive = false;
        notifier().Notify(c.event, Peer(), false);
        EXPECT_EQ(shell.broughtToFront, before + 1) << c.event;
    }
}

TEST_F(NotifierTest, OwnMessagesSoundOnlyWithSoundToOwnMsgAndNeverAnimate) {
    struct Case {
        bool own;
        bool soundToOwn;
        bool sounds;
        bool animates;
    } cases[] = {{false, true, true, true},
                 {true, true, true, false},
                 {true, false, false, false},
                 {false, false, true, true}};
    // The switch concerns only the person's own messages: the first and last rows differ in it and
    // expect the same.
    for (const Case& c : cases) {
        settings().SetSetting(kSoundToOwnMsg, c.soundToOwn);
        const size_t tones = sound.Tones().size();
        const size_t starts = shell.trayStarts.size();
        notifier().Notify(1, Peer(), c.own);
        ASSERT_TRUE(BeepsDone());
        EXPECT_EQ(sound.Tones().size() - tones, size_t(c.sounds)) << c.own << c.soundToOwn;
        EXPECT_EQ(shell.trayStarts.size() - starts, size_t(c.animates)) << c.own << c.soundToOwn;
    }
}

TEST_F(NotifierTest, OnlyInBackForSoundsAndTray) {
    struct Case {
        bool soundsOnlyInBack;
        bool trayOnlyInBack;
        bool applicationActive;
        bool inBack;
        bool sounds;
        bool animates;
    } cases[] = {
        {false, false, true, false, true, true}, // both switches off: always
        {true, true, true, false, false, false}, // the person looks at the chat
        {true, true, true, true, true, true},    // the program is active, the main window is not
        {true, true, false, false, true, false}, // another program is active: sounds play, tray needs back
        {true, true, false, true, true, true},
    };
    // With the switches on, a sound is held back only when the program is active and the window is
    // not in back. The tray looks at inBack alone, which is why the fourth row sounds without
    // animating.
    for (const Case& c : cases) {
        settings().SetSetting(kSoundsOnlyInBack, c.soundsOnlyInBack);
        settings().SetSetting(kTrayOnlyInBack, c.trayOnlyInBack);
        shell.applicationActive = c.applicationActive;
        shell.inBack = c.inBack;
        const size_t tones = sound.Tones().size();
        const size_t starts = shell.trayStarts.size();
        notifier().Notify(2, Peer(), false);
        ASSERT_TRUE(BeepsDone());
        const auto label = ::testing::Message() << c.soundsOnlyInBack << c.applicationActive << c.inBack;
        EXPECT_EQ(sound.Tones().size() - tones, size_t(c.sounds)) << label;
        EXPECT_EQ(shell.trayStarts.size() - starts, size_t(c.animates)) << label;
    }
}

TEST_F(NotifierTest, MuteSoundAndTrayOptionsPerEvent) {
    settings().SetSetting(SettingId::MuteSound, true);
    // Turns off the animation for event 14 only, while the mute applies to the sounds of both
    // events.
    settings().SetSetting(kTrayOption + 14, false);
    notifier().Notify(14, Peer(), false);
    notifier().Notify(15, Peer(), false);
    ASSERT_TRUE(BeepsDone());
    EXPECT_TRUE(sound.Tones().empty());
    EXPECT_EQ(shell.trayStarts.size(), 1u); // 15 only
    // Events 0 and 18 are accepted but start no animation, so the count stays at the one from
    // event 15.
    notifier().Notify(0, Peer(), false);
    notifier().Notify(18, Peer(), false);
    EXPECT_EQ(shell.trayStarts.size(), 1u);
}

TEST_F(NotifierTest, IgnoreAllListSilencesEverything) {
    settings().SetSetting(kBringChatToFront1, true);
    SetAlert({QStringLiteral("*"),
              QStringLiteral("1"),
              QStringLiteral("1"),
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              QStringLiteral("1"),
              QStringLiteral("1")});
    // The ignored person is stored under nick, computer and logon joined by underscores, here
    // ana_PC-ANA_ana.l. Since the computer is part of it, ana on PC-2 is not ignored.
    const Sender ignored = Peer();
    settings().SetSetting(SettingId::IgnoreAll, true,
                          ignored.nick + "_" + ignored.computer + "_" + ignored.logon);
    // Event 1 would bring the chat forward and event 4 would fire the alert for everybody, so the
    // two together cover every outlet checked below.
    for (int event : {1, 4})
        notifier().Notify(event, ignored, false);
    ASSERT_TRUE(BeepsDone());
    EXPECT_TRUE(sound.Tones().empty());
    EXPECT_TRUE(shell.trayStarts.empty());
    EXPECT_TRUE(shell.alertWindows.empty());
    // Has to come before the second sender, whose arrival fires an alert that also asks for the
    // chat to come to the front.
    EXPECT_EQ(shell.broughtToFront, 0);
    // The same nick from another computer is someone else.
    notifier().Notify(4, Peer(QStringLiteral("ana"), QStringLiteral("PC-2")), false);
    EXPECT_EQ(shell.alertWindows.size(), 1u);
}

TEST_F(NotifierTest, AlertForEverybodyOnceThenDisabledUntilSaved) {
    SetAlert({QStringLiteral("*"),
              QStringLiteral("1"),
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              QStringLiteral("0"),
              QStringLiteral("1")});
    // The last two columns are "every time" and "enabled". With "every time" at 0 the arrival of
    // ana switches the alert off, and bob finds it disabled.
    notifier().Notify(4, Peer(), false);
    notifier().Notify(4, Peer(QStringLiteral("bob"), QStringLiteral("PC-BOB")), false);
    ASSERT_EQ(shell.alertWindows.size(), 1u);
    const ReceivedMessage& window = shell.alertWindows[0];
    EXPECT_EQ(window.nick.toStdString(), "ana");
    EXPECT_EQ(window.kind, ReceivedMessage::Alert);
    // The time at the end comes from the manual clock, which nobody moves, so the text is the same
    // in every run.
    EXPECT_EQ(window.text.toStdString(), "ana[PC-ANA] a intrat in retea!12:00:00");
    EXPECT_EQ(notifier().alerts().Item(0, OnlineAlerts::Enabled).toStdString(), "0");
    // The document learns it with the next save.
    EXPECT_EQ(settings().GetList(kAlertColumn1 + 12), QStringList{"1"});
    // Saving writes the notifier's table back into the settings. Until then they still hold "1",
    // and a Load would bring the alert back enabled.
    ASSERT_TRUE(settings().SaveSettings(dir.filePath(QStringLiteral("VELKOptions.xml"))));
    EXPECT_EQ(settings().GetList(kAlertColumn1 + 12), QStringList{"0"});
}

TEST_F(NotifierTest, AlertMatchesNickComputerOrEverybody) {
    // One watched name is compared with both nick and computer. Case counts here, so Ana does not
    // match ana, and an empty enabled column means off.
    struct Case {
        const char* watched;
        const char* enabled;
        bool fires;
    } cases[] = {{"ana", "1", true},  {"PC-ANA", "1", true}, {"*", "1", true},  {"Ana", "1", false},
                 {"bob", "1", false}, {"*", "0", false},     {"ana", "", false}};
    for (const Case& c : cases) {
        shell.alertWindows.clear();
        SetAlert({QString::fromLatin1(c.watched),
                  QStringLiteral("1"),
                  {},
                  {},
                  {},
                  {},
                  {},
                  {},
                  {},
                  {},
                  {},
                  QStringLiteral("1"),
                  QString::fromLatin1(c.enabled)});
        notifier().Notify(4, Peer(), false);
        EXPECT_EQ(shell.alertWindows.size(), size_t(c.fires)) << c.watched << c.enabled;
    }
}

TEST_F(NotifierTest, ArrivalColumnsProgramWithParameterAndMessage) {
    const QString wave = MakeFile(QStringLiteral("arrive.wav"));
    QSignalSpy sent(&core->privateMessages(), &PrivateMessages::pluginEvent);
    // In a column that carries a value the first character is the switch and the rest is the
    // value. So 1440#120 means on, 440 Hz for 120 ms, and 1prog|param means on, with program prog
    // and parameter param.
    SetAlert({QStringLiteral("ana"),
              QStringLiteral("0"),
              QStringLiteral("1"),
              QStringLiteral("1") + wave,
              QStringLiteral("1440#120"),
              QStringLiteral("1prog|param"),
              QStringLiteral("1salut"),
              {},
              {},
              {},
              {},
              QStringLiteral("1"),
              QStringLiteral("1")});
    // The arrival put the user into the list, so the plugins hear of the message with its record.
    core->users().AddUser("ana", "PC-ANA", "0", "1", "127.0.0.9", "127.0.0.9", "Salut!", "ana.l");
    notifier().Notify(4, Peer(), false);
    // The program and the beeps run on separate workers, so both must be idle before the records
    // are complete.
    ASSERT_TRUE(WaitFor([this] { return notifier().launcher().Idle() && notifier().beeps().Idle(); }));
    EXPECT_TRUE(shell.alertWindows.empty());
    EXPECT_EQ(shell.broughtToFront, 1);
    EXPECT_EQ(sound.Waves(), QStringList{wave});
    // The event's own beep (default 2) and the alert's.
    EXPECT_EQ(sound.Tones(), (std::vector<std::pair<int, int>>{{500, 50}, {440, 120}}));
    ASSERT_EQ(launcher.Started().size(), 1u);
    EXPECT_EQ(launcher.Started()[0], std::make_pair(QStringLiteral("prog"), QStringLiteral("param")));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][0].toInt(), PrivateMessages::kPluginSending);
    // The message comes last in the record, without the "1" that switches its column on.
    EXPECT_EQ(sent[0][1].toStringList(), (QStringList{"ana", "PC-ANA", "127.0.0.9", "ana.l", "salut"}));
    EXPECT_EQ(notifier().alerts().Item(0, OnlineAlerts::Enabled).toStdString(), "1"); // every time
}

TEST_F(NotifierTest, DepartureColumnsOnlyOnDeparture) {
    const QString wave = MakeFile(QStringLiteral("leave.wav"));
    // The 1x is an arrival message that is switched on and must have no effect here. The four
    // columns after it are the departure's window, wave, beep and program; 1900#30 is on, 900 Hz
    // for 30 ms.
    SetAlert({QStringLiteral("ana"),
              QStringLiteral("0"),
              QStringLiteral("0"),
              {},
              {},
              {},
              QStringLiteral("1x"),
              QStringLiteral("1"),
              QStringLiteral("1") + wave,
              QStringLiteral("1900#30"),
              QStringLiteral("1bye"),
              QStringLiteral("0"),
              QStringLiteral("1")});
    // With the event's own sound off, the wave and the tone checked below can come only from the
    // alert.
    settings().SetSetting(kSoundEnabled + 5, QStringLiteral("0"));
    QSignalSpy sent(&core->privateMessages(), &PrivateMessages::pluginEvent);
    notifier().Notify(5, Peer(), false);
    ASSERT_TRUE(WaitFor([this] { return notifier().launcher().Idle() && notifier().beeps().Idle(); }));
    ASSERT_EQ(shell.alertWindows.size(), 1u);
    EXPECT_TRUE(shell.alertWindows[0].text.contains(QStringLiteral(" a parasit in reteaua!")));
    EXPECT_EQ(sound.Waves(), QStringList{wave});
    EXPECT_EQ(sound.Tones(), (std::vector<std::pair<int, int>>{{900, 30}}));
    ASSERT_EQ(launcher.Started().size(), 1u);
    EXPECT_EQ(launcher.Started()[0].first.toStdString(), "bye");
    EXPECT_EQ(sent.size(), 0); // the message column is for arrivals
    EXPECT_EQ(shell.broughtToFront, 0);
    // "Every time" is 0 in this alert, so firing once on departure disables it as an arrival
    // would.
    EXPECT_EQ(notifier().alerts().Item(0, OnlineAlerts::Enabled).toStdString(), "0");
}

TEST_F(NotifierTest, QuietModeMutesAlertSoundsNotPrograms) {
    const QString wave = MakeFile(QStringLiteral("arrive.wav"));
    settings().SetSetting(kOldMode, QStringLiteral("2"));
    SetAlert({QStringLiteral("*"),
              QStringLiteral("1"),
              QStringLiteral("1"),
              QStringLiteral("1") + wave,
              QStringLiteral("1440#120"),
              QStringLiteral("1prog"),
              {},
              {},
              {},
              {},
              {},
              QStringLiteral("1"),
              QStringLiteral("1")});
    // The alert has everything switched on. Mode 2 still lets the window open and the program
    // start, but holds back the wave, the beep and the bringing to front.
    notifier().Notify(4, Peer(), false);
    ASSERT_TRUE(WaitFor([this] { return notifier().launcher().Idle() && notifier().beeps().Idle(); }));
    EXPECT_EQ(shell.alertWindows.size(), 1u);
    EXPECT_EQ(shell.broughtToFront, 0);
    EXPECT_TRUE(sound.Waves().isEmpty());
    EXPECT_TRUE(sound.Tones().empty());
    EXPECT_EQ(launcher.Started().size(), 1u);
}

TEST_F(NotifierTest, AddToAlertsAppendsADisabledAlertOnce) {
    SetAlert({QStringLiteral("*"),
              QStringLiteral("1"),
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              {},
              QStringLiteral("1"),
              QStringLiteral("1")});
    QSignalSpy opened(&notifier(), &Notifier::alertsEditRequested);
    // The result tells whether an alert was added. The request to open the editor is sent in both
    // cases, which makes two signals for one new alert.
    EXPECT_TRUE(notifier().AddToAlerts(QStringLiteral("ana")));
    EXPECT_FALSE(notifier().AddToAlerts(QStringLiteral("ana")));
    EXPECT_EQ(opened.size(), 2);
    OnlineAlerts& alerts = notifier().alerts();
    ASSERT_EQ(alerts.Count(), 2);
    EXPECT_EQ(alerts.Item(1, OnlineAlerts::User).toStdString(), "ana");
    // The new row is "0" in each column after the user, Enabled included, so it cannot fire until
    // somebody turns it on.
    for (int c = 1; c < OnlineAlerts::ColumnCount; ++c)
        EXPECT_EQ(alerts.Item(1, OnlineAlerts::Column(c)).toStdString(), "0") << c;
    notifier().Notify(4, Peer(), false);
    EXPECT_EQ(shell.alertWindows.size(), 1u); // the "*" one only
}

TEST_F(NotifierTest, AddToAlertsLinesUpUnevenColumns) {
    // The first column, the users, sets the number of alerts, here two, so the new one gets index
    // 2. The second list is too short and has to be filled up; the third is one too long.
    settings().SetList(kAlertColumn1, {QStringLiteral("a"), QStringLiteral("b")});
    settings().SetList(kAlertColumn1 + 1, {QStringLiteral("1")});
    settings().SetList(kAlertColumn1 + 2, {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
    notifier().alerts().Load();
    ASSERT_TRUE(notifier().AddToAlerts(QStringLiteral("c")));
    for (int c = 0; c < OnlineAlerts::ColumnCount; ++c)
        EXPECT_EQ(notifier().alerts().columns()[size_t(c)].size(), 3) << c;
    // The surplus "1" of the third list stood at this index and must not become a setting of the
    // new alert.
    EXPECT_EQ(notifier().alerts().Item(2, OnlineAlerts::ArrivalFront).toStdString(), "0");
}

TEST_F(NotifierTest, BalloonHiddenAfterBaloonTimeOfTicks) {
    MainTimer& timer = core->mainTimer();
    notifier().ShowSystemBalloon(QStringLiteral("VelkChat - Mesaj sistem"), QStringLiteral("ana a intrat"));
    ASSERT_EQ(shell.balloons.size(), 1u);
    EXPECT_EQ(shell.balloons[0].icon, ShellPort::BalloonIcon::Warning);
    // Taken after showing, so that a hide caused by the show itself is not counted.
    const int hidesAtShow = shell.hides;
    int ticks = 0;
    // The limit on the ticks lets the test fail instead of running forever if the balloon is not
    // hidden.
    while (shell.hides == hidesAtShow && ticks < 100) {
        timer.Timer1Timer();
        ++ticks;
    }
    // 100 ms to start with, then 200 ms a tick: past 5000 ms at 5100.
    EXPECT_EQ(ticks, 25);
    EXPECT_EQ(timer.BalloonCounter, 0);
    // The shell's own timeout is later than the 5100 ms at which the timer hides the balloon, so
    // the timer normally comes first.
    EXPECT_EQ(shell.balloons[0].timeoutMs, 5200);

    settings().SetSetting(SettingId::EnableBalloons, false);
    notifier().ShowSystemBalloon(QStringLiteral("t"), QStringLiteral("x"));
    EXPECT_EQ(shell.balloons.size(), 1u);
    // The private-message balloon does not ask.
    notifier().ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), ShellPort::BalloonIcon::Warning);
    EXPECT_EQ(shell.balloons.size(), 2u);
}

TEST_F(NotifierTest, BalloonTextsAreCut) {
    // The limit counts bytes, and the last letter takes two. All 64 bytes do not fit and a cut
    // after 63 would split the letter, so it goes as a whole and 62 remain.
    const QString title = QString(62, QLatin1Char('t')) + QString::fromUtf8("\xc4\x83"); // 64 bytes
    const QString text = QString(300, QLatin1Char('x'));
    notifier().ShowSystemBalloon(title, text);
    ASSERT_EQ(shell.balloons.size(), 1u);
    EXPECT_EQ(shell.balloons[0].title, QString(62, QLatin1Char('t')));
    EXPECT_EQ(shell.balloons[0].text.size(), 255);
}

TEST_F(NotifierTest, TrayAlertUsesTheIconSetAndFlashes) {
    settings().SetSetting(kTrayIcon, 3);
    settings().SetSetting(kTrayFlash, true);
    notifier().Notify(1, Peer(), false);
    EXPECT_TRUE(notifier().TrayAlertRunning());
    EXPECT_EQ(shell.trayStarts, std::vector<int>{3});
    notifier().MainWindowActivated();
    // A second activation must not stop the animation or end the flashing again, hence the single
    // stop and the single false below.
    notifier().MainWindowActivated(); // already static
    EXPECT_FALSE(notifier().TrayAlertRunning());
    EXPECT_EQ(shell.trayStops, std::vector<int>{3});
    EXPECT_EQ(shell.flashes, (std::vector<bool>{true, false}));
    settings().SetSetting(kTrayIcon, 9); // out of range: the last set
    notifier().StartTrayAlert();
    EXPECT_EQ(shell.trayStarts.back(), 4);
}

TEST_F(NotifierTest, BeepsPlayInOrderOneAtATimeCapped) {
    sound.CloseGate();
    BeepPlayer& beeps = notifier().beeps();
    EXPECT_TRUE(notifier().QueueBeep(1000, 900));
    // Once the first tone is held inside the port, the worker is busy and the next beeps have to
    // wait in the queue.
    ASSERT_TRUE(WaitFor([this] { return sound.Started() == 1; }));
    EXPECT_TRUE(notifier().QueueBeep(300, 100));
    EXPECT_TRUE(notifier().QueueBeep(400, 20));
    // A frequency or duration of 0 is refused at once and takes no place in the queue.
    EXPECT_FALSE(notifier().QueueBeep(0, 100));
    EXPECT_FALSE(notifier().QueueBeep(400, 0));
    EXPECT_EQ(sound.Started(), 1);
    sound.OpenGate();
    ASSERT_TRUE(WaitFor([&] { return beeps.Idle(); }));
    // The 900 ms of the first beep are cut to 500, while the shorter ones keep their length.
    EXPECT_EQ(sound.Tones(), (std::vector<std::pair<int, int>>{{1000, 500}, {300, 100}, {400, 20}}));
    EXPECT_EQ(sound.MaxActive(), 1);
}

TEST_F(NotifierTest, BeepFloodIsBounded) {
    sound.CloseGate();
    ASSERT_TRUE(notifier().QueueBeep(500, 50));
    // Until the worker has taken the first beep it may still fill a place in the queue, and one
    // fewer would then be accepted.
    ASSERT_TRUE(WaitFor([this] { return sound.Started() == 1; }));
    int accepted = 0;
    for (int i = 0; i < 1000; ++i)
        accepted += notifier().QueueBeep(500, 50);
    EXPECT_EQ(accepted, BeepPlayer::kMaxQueued);
    sound.OpenGate();
    ASSERT_TRUE(BeepsDone());
    // The full queue plus the one that was already playing; refused beeps are gone and do not play
    // later.
    EXPECT_EQ(int(sound.Tones().size()), BeepPlayer::kMaxQueued + 1);
}

TEST(ProgramLauncher, SplitsAtTheFirstBarWhenNoParameters) {
    // A bar splits the program only if no parameters were given, so prog|x with "given" stays
    // whole. Only the first bar counts: prog|a|b gives a|b. Both parts are trimmed, and the
    // program may come out empty.
    struct Case {
        const char* program;
        const char* parameters;
        const char* outProgram;
        const char* outParameters;
    } cases[] = {
        {"prog|param", "", "prog", "param"},
        {" prog | a b ", "", "prog", "a b"},
        {"prog|a|b", "", "prog", "a|b"},
        {"prog|x", "given", "prog|x", "given"},
        {"prog", "", "prog", ""},
        {"http://host/", " -v ", "http://host/", "-v"},
        {"|param", "", "", "param"},
    };
    for (const Case& c : cases) {
        const auto [program, parameters] =
            ProgramLauncher::Split(QString::fromLatin1(c.program), QString::fromLatin1(c.parameters));
        EXPECT_EQ(program.toStdString(), c.outProgram) << c.program;
        EXPECT_EQ(parameters.toStdString(), c.outParameters) << c.program;
    }
}

TEST(ProgramLauncher, StartsInOrderOffTheCallingThreadAndDropsEmptyPrograms) {
    FakeLauncher port;
    ProgramLauncher launcher(port);
    // Splitting and trimming leave no program here, so the entry is refused although it has a
    // parameter.
    EXPECT_FALSE(launcher.AddFile(QStringLiteral("  |x")));
    EXPECT_TRUE(launcher.AddFile(QStringLiteral("a")));
    EXPECT_TRUE(launcher.AddFile(QStringLiteral("b|1")));
    ASSERT_TRUE(WaitFor([&] { return launcher.Idle(); }));
    const auto started = port.Started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].first.toStdString(), "a");
    EXPECT_EQ(started[1], std::make_pair(QStringLiteral("b"), QStringLiteral("1")));
    // After Stop new files are refused, so the caller learns from the result that the program will
    // not be started.
    launcher.Stop();
    EXPECT_FALSE(launcher.AddFile(QStringLiteral("c")));
}

} // namespace
