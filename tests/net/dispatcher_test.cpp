/*
 * Exercises the path of a received payload through the dispatcher, and the text catalogue used for
 * its reports. A payload is a four-letter kind followed directly by its content, and for commands
 * the content starts with the word that selects a handler. The fixture's handlers log what they
 * receive in one shared list and return a number, which the dispatcher can emit as a notification.
 * Sender checks, switches and filters may stop a message before its handler, so tests read an
 * empty log as a dropped message. The closing tests cover placeholder filling and the lookup,
 * replacement and reset of texts.
 */
#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/dispatcher.h"
#include "net/messagefilter.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Member order matters: the settings are built from the clock, the filter from the settings, and
// the dispatcher from the settings, catalogue, filter and identity declared before it.
struct DispatchFixture : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    LocalIdentity local{"me", "MYPC", "mylogon"};
    Dispatcher dispatcher{settings, catalogue, filter, local};
    QList<QByteArray> calls; // "word:content" or "KIND:content"
    Sender peer{"ana", "PC7", "ana", "127.0.0.9", "127.0.0.9"};

    void SetUp() override {
        for (const QByteArray& word : Dispatcher::CommandWords())
            dispatcher.SetCommandHandler(word, [this, word](const Sender&, const QByteArray& content) {
                // The word is captured by copy, since this handler runs after the loop variable is
                // gone.
                calls << word + ":" + content;
                return 0;
            });
        // Text returns 1, private messages 2, the board 12 and commands 0, so a notification
        // number can be traced back to the handler that produced it.
        dispatcher.SetTextHandler([this](const Sender&, const QByteArray& content) {
            calls << "TEXT:" + content;
            return 1;
        });
        // This handler is also given the kind, so its log prefix is the kind received rather than
        // a fixed label.
        dispatcher.SetPrivateMessageHandler(
            [this](const Sender&, const QByteArray& kind, const QByteArray& c) {
                calls << kind + ":" + c;
                return 2;
            });
        dispatcher.SetBoardHandler([this](const Sender&, const QByteArray& content) {
            calls << "BORD:" + content;
            return 12;
        });
    }
};

// A word is matched from the start of the content and needs no separator after it:
// COMD/SENDPING123 splits into /SENDPING and 123, and does not reach the /PING handler. Comparing
// the whole list also proves that exactly one handler ran.
TEST_F(DispatchFixture, CommandsGoToTheFirstMatchingWordWithTheRestOfTheContent) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"COMD/CONECT01 0Salut", "/CONECT:01 0Salut"},
        {"COMD/PING", "/PING:"},
        {"COMD/PONG10msg", "/PONG:10msg"},
        {"COMD/SENDPING123", "/SENDPING:123"},
        {"COMD/SENDPONG123", "/SENDPONG:123"},
        {"COMD/SENDFILEx", "/SENDFILE:x"},
        {"COMD/INFO?", "/INFO:?"},
        {"COMD/THERE0", "/THERE:0"},
        {"COMD/DECNCT0", "/DECNCT:0"},
        {"COMD/OK", "/OK:"},
    };
    for (const auto& [payload, expected] : cases) {
        calls.clear();
        dispatcher.DispatchPayload(peer, payload);
        EXPECT_EQ(calls, QList<QByteArray>{expected}) << payload.constData();
    }
}

// A sender needs both a nick and a computer name. Kinds are case-sensitive, so "comd" is as
// unknown as "XXXX", and payloads that are empty or end right after the kind must be dropped
// without calling a handler.
TEST_F(DispatchFixture, DropsNamelessSendersUnknownKindsAndWords) {
    const std::pair<Sender, QByteArray> cases[] = {
        {{"", "PC7", "x", "1.2.3.4", "1.2.3.4"}, "COMD/PING"},
        {{"ana", "", "x", "1.2.3.4", "1.2.3.4"}, "COMD/PING"},
        {peer, "XXXX/PING"},
        {peer, "COMD/NOSUCH"},
        {peer, "COMD"},
        {peer, ""},
        {peer, "comd/PING"},
    };
    for (const auto& [sender, payload] : cases)
        dispatcher.DispatchPayload(sender, payload);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').constData();
}

// Only the departure command is skipped for a message from ourselves; the ping at the end, from
// the same sender, is still handled.
TEST_F(DispatchFixture, OwnDepartureIsNotActed) {
    const Sender self{"me", "MYPC", "mylogon", "127.0.0.1", "127.0.0.1"};
    dispatcher.DispatchPayload(self, "COMD/DECNCT0");
    EXPECT_TRUE(calls.isEmpty());
    // Same computer, other nick: not a self message.
    dispatcher.DispatchPayload({"me2", "MYPC", "mylogon", "127.0.0.1", "127.0.0.1"}, "COMD/DECNCT0");
    EXPECT_EQ(calls, QList<QByteArray>{"/DECNCT:0"});
    calls.clear();
    dispatcher.DispatchPayload(self, "COMD/PING");
    EXPECT_EQ(calls, QList<QByteArray>{"/PING:"});
}

TEST_F(DispatchFixture, NotificationsReachTheRestUnlessTheSenderIsIgnoredEntirely) {
    QSignalSpy notifications(&dispatcher, &Dispatcher::notification);
    QSignalSpy pluginEvents(&dispatcher, &Dispatcher::pluginEvent);
    // Takes over /BEEP with a handler that returns 3 and logs nothing, which is why the log holds
    // just the two text messages at the end.
    dispatcher.SetCommandHandler("/BEEP", [](const Sender&, const QByteArray&) { return 3; });
    dispatcher.DispatchPayload(peer, "TEXT0hello");
    dispatcher.DispatchPayload(peer, "COMD/BEEP");
    ASSERT_EQ(notifications.count(), 2);
    // The first argument of the signal is the handler's return value: 1 from the text handler,
    // then 3 from /BEEP.
    EXPECT_EQ(notifications.at(0).at(0).toInt(), 1);
    EXPECT_EQ(notifications.at(1).at(0).toInt(), 3);
    ASSERT_EQ(pluginEvents.count(), 1);
    EXPECT_EQ(pluginEvents.at(0).at(0).toInt(), 40501);
    EXPECT_EQ(pluginEvents.at(0).at(1).toStringList(), (QStringList{"ana", "PC7", "127.0.0.9", "ana"}));

    // The ignore switch is stored per sender, under a key of parts joined by underscores. It
    // suppresses the notification but does not stop the handler, so the count stays at 2 while the
    // log grows.
    settings.SetSetting(SettingId::IgnoreAll, true, "ana_PC7_ana");
    dispatcher.DispatchPayload(peer, "TEXT0again");
    EXPECT_EQ(notifications.count(), 2);
    EXPECT_EQ(calls.size(), 2); // the handler still ran
}

TEST_F(DispatchFixture, LookingUpStrangersInTheIgnoreListDoesNotGrowTheSettings) {
    dispatcher.DispatchPayload(peer, "TEXT0x"); // reads the switches once
    // The snapshot is taken after the first dispatch so that it includes whatever that first read
    // adds. The 50 new nicks that follow must leave the XML identical, meaning a lookup that finds
    // nothing may not create an entry.
    const QByteArray before = settings.ToXml();
    for (int i = 0; i < 50; ++i)
        dispatcher.DispatchPayload({"n" + QString::number(i), "PC", "l", "1.1.1.1", "1.1.1.1"}, "TEXT0x");
    EXPECT_EQ(settings.ToXml(), before);
}

TEST_F(DispatchFixture, FilterHitsReplaceTheMessageWithAReportWhereTheirSwitchIsOn) {
    QSignalSpy lines(&dispatcher, &Dispatcher::systemLine);
    QSignalSpy balloons(&dispatcher, &Dispatcher::systemBalloon);
    QSignalSpy notifications(&dispatcher, &Dispatcher::notification);
    // The empty word must match nothing. If it counted as contained in every text, "a BadWord"
    // further down would be blocked as well.
    filter.Words = {"", "badword"};
    // Blocked users are compared without regard to case: "ANA" catches the nick "ana".
    filter.Users = {"ANA"};

    dispatcher.DispatchPayload(peer, "TEXT0hello");
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.at(0).at(0).toInt(), 0);
    EXPECT_EQ(lines.at(0).at(1).toString(), QString("[ana] Mesaj blocat "));
    ASSERT_EQ(balloons.count(), 1);
    EXPECT_EQ(balloons.at(0).at(0).toString(), QString("VelkChat - Mesaj sistem"));
    // No handler in the fixture returns 17, so this notification comes from the filter report
    // itself.
    EXPECT_EQ(notifications.at(0).at(0).toInt(), 17);

    // A blocked private message is reported with its own text, not the one used for the main
    // channel.
    dispatcher.DispatchPayload(peer, "MSEGhi");
    EXPECT_EQ(lines.at(1).at(1).toString(), QString("[ana] Mesaj privat blocat "));

    // Switch off for #Main: the line passes.
    settings.SetSetting(SettingId::FilterActive1, false);
    dispatcher.DispatchPayload(peer, "TEXT0hello");
    EXPECT_EQ(calls, QList<QByteArray>{"TEXT:0hello"});

    // Words match exactly, case-sensitive, anywhere in the text; the report switches are honoured.
    filter.Users.clear();
    settings.SetSetting(SettingId::FilterActive1, true);
    // Turning off the reports does not let the message through: "xbadwordx" is still blocked, but
    // adds no line.
    settings.SetSetting(SettingId::SystemMessageShow1 + 13, false);
    settings.SetSetting(SettingId::SystemMessageBalloon1 + 13, false);
    calls.clear();
    // Earlier reports remain in the spy, so the check compares against this count instead of zero.
    const int linesBefore = lines.count();
    dispatcher.DispatchPayload(peer, "TEXT0a BadWord");
    dispatcher.DispatchPayload(peer, "TEXT0xbadwordx");
    EXPECT_EQ(calls, QList<QByteArray>{"TEXT:0a BadWord"});
    EXPECT_EQ(lines.count(), linesBefore);
}

TEST_F(DispatchFixture, MainCanBeClosedToChatAndTheBoardToEverything) {
    settings.SetSetting(SettingId::DisableMain, true);
    dispatcher.DispatchPayload(peer, "TEXT0hello");
    settings.SetSetting(SettingId::MessageBoardEnabled, false);
    dispatcher.DispatchPayload(peer, "BORD/SEND1x");
    EXPECT_TRUE(calls.isEmpty());
    // Main is still closed at this point, so the board entry getting through shows that the two
    // switches are independent.
    settings.SetSetting(SettingId::MessageBoardEnabled, true);
    dispatcher.DispatchPayload(peer, "BORD/SEND1x");
    EXPECT_EQ(calls, QList<QByteArray>{"BORD:/SEND1x"});
}

TEST_F(DispatchFixture, TheBoardFilterSparesWhatComesFromUs) {
    // The address alone is enough to block the peer, whose nick and computer are not listed.
    filter.IpAddresses = {"127.0.0.9"};
    dispatcher.DispatchPayload(peer, "BORD/SEND1x");
    EXPECT_TRUE(calls.isEmpty());
    // Sharing the logon with us is enough to skip the filter.
    dispatcher.DispatchPayload({"ana", "PC7", "mylogon", "127.0.0.9", "127.0.0.9"}, "BORD/SEND1x");
    EXPECT_EQ(calls, QList<QByteArray>{"BORD:/SEND1x"});
}

} // namespace

namespace {

// Both %s and %d take the next argument as text. A placeholder without an argument becomes empty
// while the spaces around it stay, so "%s %s %s" with one argument gives "a" and two spaces. %%
// becomes a single percent sign, and an unknown %x or a lone % is left as it is.
TEST(CatalogueFormat, FillsPlaceholdersInOrderAndNeverReadsPastTheArguments) {
    EXPECT_EQ(Catalogue::Format(Catalogue::BuiltIn(24), {"ana"}), QString("[ana] Mesaj blocat "));
    EXPECT_EQ(Catalogue::Format("%s raspunde la PING [ %d msec ]", {"ana", "12"}),
              QString("ana raspunde la PING [ 12 msec ]"));
    EXPECT_EQ(Catalogue::Format("%s %s %s", {"a"}), QString("a  "));
    EXPECT_EQ(Catalogue::Format("100%% %x %", {}), QString("100% %x %"));
    EXPECT_EQ(Catalogue::Format("%s", {"%s%d"}), QString("%s%d")); // arguments are not formatted again
}

} // namespace

namespace {

// Each case gives a catalogue, its size, an index and the text expected there. Indexes run from 0
// to size - 1, so 79 is the last one in the main catalogue.
TEST(Catalogue, MainAndWindowCataloguesHoldTheirBuiltInTexts) {
    const std::tuple<Catalogue::Which, int, int, const char*> cases[] = {
        {Catalogue::Which::Main, 80, 25, "Utilizatori:%d"},
        {Catalogue::Which::Main, 80, 79, "Tip mesaje [%s]"},
        {Catalogue::Which::ReceivedMessageWindow, 3, 2, "Mesaj Messenger de la  %s"},
        {Catalogue::Which::SendMessageWindow, 6, 5, "Logon--"},
        {Catalogue::Which::ReceiveFileWindow, 6, 4, "I&nchide"},
    };
    for (const auto& [which, size, n, text] : cases) {
        Catalogue catalogue(which);
        EXPECT_EQ(catalogue.Size(), size);
        EXPECT_EQ(catalogue(n), QString(text));
        // Asking one past the last index yields an empty string.
        EXPECT_EQ(catalogue(size), QString());
    }
    Catalogue main;
    main.Replace(25, "Users:%d");
    // An empty replacement does not blank the entry; the built-in text is still returned.
    main.Replace(26, "");
    EXPECT_EQ(main(25), QString("Users:%d"));
    EXPECT_EQ(main(26), QString("Computere:%d"));
    // Reset drops the replacement made above and brings the built-in text back.
    main.Reset();
    EXPECT_EQ(main(25), QString("Utilizatori:%d"));
}

} // namespace
