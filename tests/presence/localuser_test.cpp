/*
 * Tests the local user's mode, mode messages and nick without a network. LocalUser reads and
 * writes the settings, sets the nick in the identity it was given, and hands outgoing commands to
 * a callback, which the fixture collects in a list. ApplyStartState has to run first, since it
 * derives the starting nick and mode from the settings; the fixture does this in SetUp, the
 * separate start test by hand.
 */
#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/sender.h"
#include "presence/localuser.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

struct LocalUserFixture : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    LocalIdentity identity{"", "MYPC", "mylogon"};
    // One entry per send, targets and payload joined by a space, as in "* COMD/MODE30Lunch".
    QList<QByteArray> sent;
    // Stays last: its constructor takes the members above, and its callback writes to sent.
    LocalUser local{
        settings, catalogue, identity,
        [this](const QByteArray& targets, const QByteArray& payload) { sent << targets + " " + payload; }};

    // Must leave sent empty, since the SetMode test checks for an empty list without clearing it.
    void SetUp() override { local.ApplyStartState(); }
};

TEST_F(LocalUserFixture, StartsHereWithTheDefaultMessageAndTheComputerName) {
    EXPECT_EQ(local.ModeDigit(), QString("1"));
    EXPECT_EQ(local.ModeMessage(), QString("Salut!"));
    EXPECT_EQ(identity.nick, QString("MYPC"));
    // The mode digit 1, a 0, then the message. Mode 3 with Lunch gives 30Lunch in the same way.
    EXPECT_EQ(local.ModeData(), QByteArray("10Salut!"));
    EXPECT_EQ(local.TrayHint(), QString(" VelkChat - \"Aici\" \r\n Salut!"));
}

TEST_F(LocalUserFixture, SetModeSendsOnlyRealChanges) {
    // Same mode and text as the start state, so there is nothing to send.
    local.SetMode(1, "Salut!");
    EXPECT_TRUE(sent.isEmpty());
    local.SetMode(3, "Lunch");
    local.SetMode(3, "Lunch");
    EXPECT_EQ(sent, QList<QByteArray>{"* COMD/MODE30Lunch"});
}

TEST_F(LocalUserFixture, NewModeMessagesGoOnTopWithoutDuplicates) {
    for (const char* text : {"a", "b", "c"})
        local.NewModeMessage(2, text);
    EXPECT_EQ(local.RecentMessages(2), (QStringList{"c", "b", "a"}));
    local.NewModeMessage(2, "a"); // moves up, the old copy goes
    EXPECT_EQ(local.RecentMessages(2), (QStringList{"a", "c", "b"}));
    // With a, c and b that makes 23 different messages; the list is cut at its old end, so 19
    // stays on top.
    for (int i = 0; i < 20; ++i)
        local.NewModeMessage(2, QString::number(i));
    EXPECT_EQ(local.RecentMessages(2).size(), LocalUser::kRecentMessages);
    EXPECT_EQ(local.RecentMessages(2).first(), QString("19"));
    // The list starts 19, 18, 17, 16, so index 3 is 16. Choosing it sets it as the message and
    // moves it to the top.
    local.ChooseRecentMessage(2, 3);
    EXPECT_EQ(local.ModeMessage(), QString("16"));
    EXPECT_EQ(local.RecentMessages(2).mid(0, 4), (QStringList{"16", "19", "18", "17"}));
}

TEST_F(LocalUserFixture, NicksAreCleanedCutAndSomeAreRefused) {
    struct Case {
        QString typed;
        QString nick; // empty: refused, nick unchanged
    };
    // VelkChat is refused in either case, PrivateMessages only as spelled. In a/b[b]c the slash
    // becomes an underscore and the bracketed part goes, with the outer spaces trimmed; the 26
    // letters are cut to 20.
    const Case cases[] = {
        {"#chan", ""},
        {"VelkChat", ""},
        {"velkchat", ""},
        {"PrivateMessages", ""},
        {"privatemessages", "privatemessages"},
        {"  a/b[b]c  ", "a_bc"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        sent.clear();
        // Reset for each case, so a refused nick cannot be mistaken for one left by the case
        // before.
        identity.nick = "before";
        local.SetNick(LocalUser::FromList, c.typed);
        if (c.nick.isEmpty()) {
            EXPECT_EQ(identity.nick, QString("before")) << c.typed.toStdString();
            EXPECT_TRUE(sent.isEmpty()) << c.typed.toStdString();
        } else {
            EXPECT_EQ(identity.nick, c.nick) << c.typed.toStdString();
            EXPECT_EQ(sent, QList<QByteArray>{"* COMD/RENAME" + c.nick.toUtf8()});
            EXPECT_EQ(settings.GetInt(SettingId::NickOptions), 3);
        }
    }
    local.SetNick(LocalUser::FromLogon, QString());
    EXPECT_EQ(identity.nick, QString("mylogon"));
    // Accepted nicks stand in the order they were entered, unlike mode messages, and the logon
    // name is not added.
    EXPECT_EQ(local.NickList(), (QStringList{"privatemessages", "a_bc", "abcdefghijklmnopqrst"}));
}

TEST(LocalUserStart, AnIndexOutsideTheNickListFallsBackToTheComputerName) {
    ManualClock clock;
    Settings settings(clock);
    Catalogue catalogue;
    settings.SetSetting(SettingId::NickOptions, 3);
    settings.SetList(SettingId::NickList, {"one", "two"});
    // Two names allow indexes 0 and 1, so 2 is just past the end. The fallback also rewrites
    // NickOptions from 3 to 1.
    settings.SetSetting(SettingId::DefaultNick, 2);
    settings.SetSetting(SettingId::RememberMode, false);
    // A remembered mode that must be ignored, because RememberMode is off.
    settings.SetSetting(SettingId::OldMode, "3");
    LocalIdentity identity{"", "MYPC", "me"};
    LocalUser local(settings, catalogue, identity, [](const QByteArray&, const QByteArray&) {});
    local.ApplyStartState();
    EXPECT_EQ(identity.nick, QString("MYPC"));
    EXPECT_EQ(settings.GetInt(SettingId::NickOptions), 1);
    EXPECT_EQ(local.ModeDigit(), QString("1")); // modes not remembered: back to Here

    // Has to be set again, as the fallback changed it to 1; index 1 then picks two.
    settings.SetSetting(SettingId::NickOptions, 3);
    settings.SetSetting(SettingId::DefaultNick, 1);
    local.ApplyStartState();
    EXPECT_EQ(identity.nick, QString("two"));
}

} // namespace

namespace {

// The modes keep separate lists: two messages for mode 2 change its latest one, while mode 3 still
// gives its default text.
TEST_F(LocalUserFixture, TheLatestModeMessageIsTheTopOfTheListOrTheModesDefault) {
    EXPECT_EQ(local.LatestModeMessage(1), QString("Salut!"));
    EXPECT_EQ(local.LatestModeMessage(2), QString("Sunt ocupat"));
    EXPECT_EQ(local.LatestModeMessage(3), QString("Sunt plecat"));
    local.NewModeMessage(2, "in sedinta");
    local.NewModeMessage(2, "la telefon");
    EXPECT_EQ(local.LatestModeMessage(2), QString("la telefon"));
    EXPECT_EQ(local.LatestModeMessage(3), QString("Sunt plecat"));
}

} // namespace
