/*
 * Drives a running chat core through the command interface that plugins use, and checks the effect
 * on pages, input line, nick, board, windows and network. The fixture starts one peer with a probe
 * plugin already installed and enabled; probe.Command sends a command code with an argument or a
 * record and hands back the raw result, which is a number or a pointer to text that Returned turns
 * into a string. Effects are then read from the core directly, or from the peer's own received
 * payloads, since it hears its own broadcasts. The last test sends its commands from inside an
 * event call-back.
 */
#include "chat/chataddress.h"
#include "plugins/pluginsupport.h"
#include "services/fakenotifyports.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

// One running peer with the probe loaded; the test sends commands as the probe would.
class PluginCommandsTest : public ::testing::Test {
protected:
    // Before the peer: its notifier may still reach the shell while the peer shuts down.
    FakeShell shell;
    // The callback is handed the peer's folder and prepares it for the start: the library has to
    // lie there and be enabled in the settings for the core to come up with the plugin loaded.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast, {}, [](int, const QString& folder) {
                        InstallPlugin(folder, FixtureLibrary("probe"), "probe.so");
                        EnableInSettingsFile(folder, {"probe.so"});
                    }};
    // Members are initialised in the order they are declared: core needs net, and pages and probe
    // need core. Moving one of them up would use a reference that is not set yet.
    ChatCore& core = *net[0].core;
    ChatPages& pages = core.pages();
    Probe probe{core.plugins().Entry(0)};

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // probe without asking again.
        ASSERT_TRUE(probe.Valid());
        core.notifier().SetShellPort(&shell);
    }
    void TearDown() override { core.notifier().SetShellPort(nullptr); }

    InputEditing::Input Input() { return core.headlessWindow().InputLine(); }
    void SetInput(const QString& text, int caret) { core.headlessWindow().SetInputLine({text, caret}); }
    // Counts the peer's own broadcasts as they came back to it, after settling so that late copies
    // are included. The count runs from the start of the peer, not from the previous call.
    int Sent(const QByteArray& payload) {
        EXPECT_TRUE(net.Settle());
        return net[0].Count(payload);
    }
};

TEST_F(PluginCommandsTest, StoringTheSameBoardTextAgainUpdatesItsDateWithoutBroadcasting) {
    probe.Command(VELK_CMD_SET_BOARD, 0, "Vand bicicleta");
    // The clock moves only by hand. Without this minute the second store would carry the same date
    // as the first, and the comparison below could not tell them apart.
    net[0].clock.Advance(60 * 1000);
    const QString before = core.settings().GetSetting(SettingId::BoardMessageDate);
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_BOARD)), QString("Vand bicicleta"));
    // The returned text goes through a QString and a QByteArray of its own, and both temporaries
    // live until the outer command has returned.
    EXPECT_EQ(probe.Command(VELK_CMD_SET_BOARD, 0,
                            Returned(probe.Command(VELK_CMD_GET_BOARD)).toUtf8().constData()),
              0);
    // The one broadcast belongs to the first store; the repeated text added none.
    EXPECT_EQ(Sent("BORD/SEND1Vand bicicleta"), 1);
    EXPECT_NE(core.settings().GetSetting(SettingId::BoardMessageDate), before);
    EXPECT_EQ(core.settings().GetSetting(SettingId::BoardMessage), QString("Vand bicicleta"));
}

TEST_F(PluginCommandsTest, AFavouriteGetsItsPrefixAndIsAddedOnce) {
    Favourites& favourites = core.favourites();
    // Emptied first, so that the whole lists can be compared at the end.
    favourites.Entries.clear();
    favourites.Passwords.clear();
    // A stored entry is a flag digit, then # or, when a password is given, @, then the name.
    // Traced: "abc" gives "1#abc"; the repeat and "#abc" with flag 0 name the same channel and are
    // dropped; "abc" with "secret" becomes "1@abc", a different entry. Flags 3 and -1 are both
    // stored as 1, an existing prefix is not doubled, and an empty name adds nothing.
    const struct {
        int flag;
        const char* name;
        const char* password;
    } commands[] = {
        {1, "abc", nullptr}, {1, "abc", nullptr}, {0, "#abc", nullptr}, {1, "abc", "secret"},
        {3, "#def", ""},     {-1, "@ghi", "p"},   {1, "", "x"},
    };
    for (const auto& c : commands)
        EXPECT_EQ(probe.Command(VELK_CMD_ADD_FAVOURITE, c.flag, c.name, c.password), 0);
    EXPECT_EQ(favourites.Entries, (QStringList{"1#abc", "1@abc", "1#def", "1@ghi"}));
    // Passwords runs parallel to Entries, so a favourite without a password still takes a place
    // with an empty string.
    EXPECT_EQ(favourites.Passwords, (QStringList{"", "secret", "", "p"}));
}

TEST_F(PluginCommandsTest, SelectingPagesWrapsBothWaysAndIgnoresIndexesOutOfRange) {
    // Index 2 because main is page 0 and the board page 1; the pages in play below are 0 to 2.
    ASSERT_EQ(core.channels().JoinChannel("#a", false), 2);
    // An argument from 0 up is a page index, -1 means the next page and -2 the previous one. With
    // three pages, 3, 99 and -3 mean nothing and leave the start page active.
    const struct {
        int start;
        intptr_t argument;
        int active;
    } cases[] = {
        {2, -1, 0}, // the last page's next is the first
        {0, -2, 2}, // and the first one's previous is the last
        {0, 1, 1},
        {1, 2, 2},
        {2, 3, 2},
        {2, 99, 2},
        {2, -3, 2},
        {2, 0xffffffff, 0},        // a 32-bit -1 is -1
        {1, intptr_t(1) << 32, 0}, // only the low 32 bits count: 0
    };
    for (const auto& c : cases) {
        // Set anew for each case, as the one before may have moved it; the check makes sure that
        // an unchanged page really means an ignored command.
        pages.Activate(c.start);
        ASSERT_EQ(pages.ActivePage(), c.start);
        EXPECT_EQ(probe.Command(VELK_CMD_SELECT_PAGE, c.argument), 0);
        EXPECT_EQ(pages.ActivePage(), c.active) << c.start << " " << c.argument;
    }
}

TEST_F(PluginCommandsTest, TheInputLineIsReadAndEditedAndAnEmptyOneReadsAsZero) {
    SetInput("", 0);
    // An empty line gives 0, not a pointer to an empty text, so a plugin has to test the result
    // before reading from it.
    EXPECT_EQ(probe.Command(VELK_CMD_GET_INPUT), 0);

    // how selects the edit: 0 replaces the line, 1 appends, 2 inserts at the caret, and 7 changes
    // nothing. The caret ends behind the added text: "XY" at 2 in "salut" gives "saXYlut" with the
    // caret at 4. A caret of 99 counts as the end, 5, so "!" leaves it at 6. "é" is two bytes in
    // UTF-8 but moves the caret by one.
    const struct {
        QString text;
        int caret;
        int how;
        const char* added;
        QString result;
        int resultCaret;
    } cases[] = {
        {"salut", 2, 0, "nou", "nou", 3},     {"salut", 2, 1, " lume", "salut lume", 10},
        {"salut", 2, 2, "XY", "saXYlut", 4},  {"salut", 99, 2, "!", "salut!", 6},
        {"salut", 2, 7, "nimic", "salut", 2}, {"", 0, 1, "é", "é", 1},
    };
    for (const auto& c : cases) {
        SetInput(c.text, c.caret);
        EXPECT_EQ(probe.Command(VELK_CMD_SET_INPUT, c.how, c.added), 0);
        EXPECT_EQ(Input().text, c.result) << c.how << " " << c.added;
        EXPECT_EQ(Input().caret, c.resultCaret) << c.how << " " << c.added;
    }

    // A returned text ends in four NULs and stays readable while non-text commands run; handing it back
    // as an argument works even though the command returns a text of its own.
    SetInput("ab", 2);
    const auto* text = reinterpret_cast<const char*>(probe.Command(VELK_CMD_GET_INPUT));
    ASSERT_NE(text, nullptr);
    // The length is given explicitly, 2 letters and 4 NULs, because a string built from the bare
    // pointer would stop at the first NUL.
    EXPECT_EQ(std::string(text, 6), std::string("ab\0\0\0\0", 6));
    probe.Command(VELK_CMD_SELECT_PAGE, 1);
    probe.Command(VELK_CMD_SET_INPUT, 1, text);
    EXPECT_EQ(Input().text, QString("abab"));
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_INPUT)), QString("abab"));

    // The input line keeps to its length.
    SetInput("", 0);
    // 50 characters too many: the surplus is cut off, and the command is not refused as a whole.
    probe.Command(VELK_CMD_SET_INPUT, 0, QByteArray(CommandLine::kMaxLength + 50, 'x').constData());
    EXPECT_EQ(Input().text.size(), CommandLine::kMaxLength);
}

TEST_F(PluginCommandsTest, HtmlGoesOnlyOntoAChatPageThatExists) {
    // Joining with true also activates the channel, which is why page -1, the active one, means
    // page 2 below.
    ASSERT_EQ(core.channels().JoinChannel("#a", true), 2);
    const struct {
        int page;
        const char* html;
        int onPage; // -1: nowhere
    } cases[] = {
        {0, "<b>main</b>", 0},  {-1, "<i>active</i>", 2}, {1, "<b>board</b>", -1},
        {3, "<b>none</b>", -1}, {-2, "<b>none</b>", -1},  {0, "", -1},
    };
    for (const auto& c : cases) {
        // Both chat pages are counted before and after, so each case shows where its line went and
        // also that the other page got none.
        const int mainLines = pages.LineCount(0);
        const int channelLines = pages.LineCount(2);
        EXPECT_EQ(probe.Command(VELK_CMD_APPEND_HTML, c.page, c.html), 0);
        EXPECT_EQ(pages.LineCount(0) - mainLines, c.onPage == 0 ? 1 : 0) << c.html;
        EXPECT_EQ(pages.LineCount(2) - channelLines, c.onPage == 2 ? 1 : 0) << c.html;
        if (c.onPage >= 0) {
            EXPECT_EQ(pages.Lines(c.onPage).last(), QString(c.html));
        }
    }
    EXPECT_EQ(pages.LineCount(1), 0);
}

TEST_F(PluginCommandsTest, PagesAreClearedAndClosedByIndexButNeverMainOrTheBoard) {
    // Gives main 0, board 1, #a 2 and #b 3, with #b active as it was joined with true.
    ASSERT_EQ(core.channels().JoinChannel("#a", false), 2);
    ASSERT_EQ(core.channels().JoinChannel("#b", true), 3);
    probe.Command(VELK_CMD_APPEND_HTML, 2, "<b>x</b>");
    probe.Command(VELK_CMD_CLEAR_PAGE, 2);
    EXPECT_EQ(pages.LineCount(2), 0);
    probe.Command(VELK_CMD_CLEAR_PAGE, 0);
    // The main page still has its greeting in the header after a clear aimed at it.
    EXPECT_TRUE(pages.Header(0).contains("Bun venit"));
    // Main, the board, the first index past the end, and -2, which means the previous page when
    // selecting but nothing when closing.
    for (intptr_t index : {0, 1, 4, -2})
        probe.Command(VELK_CMD_CLOSE_PAGE, index);
    EXPECT_EQ(pages.Count(), 4);
    probe.Command(VELK_CMD_CLOSE_PAGE, -1); // the active #b
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Page(2).key, QString("#a"));
    // Closing a channel page also leaves the channel, and the others are told so once.
    EXPECT_EQ(Sent("COMD/DECNCT2" + CountedName("#b")), 1);
}

TEST_F(PluginCommandsTest, NickModeAndBoardSwitchAreReadAndSet) {
    // Kept from before the first change, to compare with when the nick is taken from the computer
    // name.
    const QString computer = core.network().Local().computer;
    // The number says where the nick comes from: 3 takes the text passed along, 1 takes the
    // computer name and ignores the text.
    probe.Command(VELK_CMD_SET_NICK, 3, "Pluginel");
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_NICK)), QString("Pluginel"));
    probe.Command(VELK_CMD_SET_NICK, 9, "Altul"); // no such source: nothing
    EXPECT_EQ(core.localUser().Nick(), QString("Pluginel"));
    probe.Command(VELK_CMD_SET_NICK, 1, "ignored");
    EXPECT_EQ(core.localUser().Nick(), computer);

    probe.Command(VELK_CMD_SET_MODE, 2, "la masa");
    EXPECT_EQ(probe.Command(VELK_CMD_GET_MODE), 2);
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_MODE_MESSAGE)), QString("la masa"));
    probe.Command(VELK_CMD_SET_MODE, 7, "tot ocupat"); // the mode stays, the message changes
    EXPECT_EQ(probe.Command(VELK_CMD_GET_MODE), 2);
    EXPECT_EQ(Returned(probe.Command(VELK_CMD_GET_MODE_MESSAGE)), QString("tot ocupat"));
    // The broadcast repeats the mode that stayed, 2, together with the new message, so a refused
    // mode number does not keep the message from the other peers.
    EXPECT_EQ(Sent("COMD/MODE2" + core.localUser().ZzzzDigit().toUtf8() + "tot ocupat"), 1);

    probe.Command(VELK_CMD_ENABLE_BOARD, 0);
    EXPECT_FALSE(core.board().Enabled());
    // Any value but 0 would do to switch on; 5 shows that the argument is not compared with 1.
    probe.Command(VELK_CMD_ENABLE_BOARD, 5);
    EXPECT_TRUE(core.board().Enabled());
}

TEST_F(PluginCommandsTest, ChatsOpenByTheirNamesAndPrivateChatsOnlyWithAUserOfTheList) {
    // A name without a prefix gets # when there is no password and @ when there is one: "doi"
    // opens "#doi", "patru" with "p4" opens "@patru". A name that has its prefix is kept.
    const struct {
        const char* name;
        const char* password;
        QString page; // key of the page opened, empty: none
    } cases[] = {
        {"#unu", nullptr, "#unu"}, {"doi", nullptr, "#doi"}, {"@trei", "p3", "@trei"},
        {"patru", "p4", "@patru"}, {"@cinci", nullptr, ""}, // would ask the person: nobody answers
    };
    for (const auto& c : cases) {
        // A new page goes to the end, so the old count is also the index of the page about to
        // open.
        const int before = pages.Count();
        probe.Command(VELK_CMD_OPEN_CHAT, 0, c.name, c.password);
        if (c.page.isEmpty()) {
            EXPECT_EQ(pages.Count(), before) << c.name;
            continue;
        }
        ASSERT_EQ(pages.Count(), before + 1) << c.name;
        EXPECT_EQ(pages.Page(before).key, c.page);
        EXPECT_EQ(pages.ActivePage(), 0) << "flag 0 leaves the active page";
    }
    // This chat is already open; flag 1 brings its page to the front.
    probe.Command(VELK_CMD_OPEN_CHAT, 1, "#unu");
    EXPECT_EQ(pages.Page(pages.ActivePage()).key, QString("#unu"));

    const int before = pages.Count();
    probe.Command(VELK_CMD_OPEN_PRIVATE, 1, "nimeni");
    EXPECT_EQ(pages.Count(), before);
    // The same command that did nothing for an unknown name works once the user is in the list.
    // The page is keyed by the user's address, not by the nick.
    core.users().AddUser("Ana", "PC9", "0", "1", "127.0.0.9", "127.0.0.9", "", "ana");
    probe.Command(VELK_CMD_OPEN_PRIVATE, 1, "Ana");
    ASSERT_EQ(pages.Count(), before + 1);
    EXPECT_EQ(pages.Page(before).key, QString("127.0.0.9"));
    EXPECT_EQ(pages.ActivePage(), before);
}

TEST_F(PluginCommandsTest, TheWindowsTheTrayAndTheBalloonFollow) {
    HeadlessWindow& window = core.headlessWindow();
    probe.Command(VELK_CMD_MAIN_WINDOW, 0);
    EXPECT_FALSE(window.Shown());
    probe.Command(VELK_CMD_MAIN_WINDOW, 2); // nobody looking: show
    EXPECT_TRUE(window.Shown());
    // Shown is not the same as looked at: the window is up, yet the command still answers 0.
    EXPECT_EQ(probe.Command(VELK_CMD_USER_IS_LOOKING), 0);
    probe.Command(VELK_CMD_SELECT_LIST, 2);
    EXPECT_EQ(window.ListPage(), 2);
    probe.Command(VELK_CMD_SELECT_LIST, 0);
    EXPECT_EQ(window.ListPage(), 1);

    probe.Command(VELK_CMD_TRAY_ALERT, 1);
    EXPECT_TRUE(core.notifier().TrayAlertRunning());
    probe.Command(VELK_CMD_TRAY_ALERT, 0);
    EXPECT_FALSE(core.notifier().TrayAlertRunning());

    // The number is the time in seconds, 3 becoming 3000 ms, and the text comes before the title.
    probe.Command(VELK_CMD_SHOW_BALLOON, 3, "mesaj", "titlu");
    ASSERT_EQ(shell.balloons.size(), 1u);
    EXPECT_EQ(shell.balloons[0].title, QString("titlu"));
    EXPECT_EQ(shell.balloons[0].text, QString("mesaj"));
    EXPECT_EQ(shell.balloons[0].icon, ShellPort::BalloonIcon::Information);
    EXPECT_EQ(shell.balloons[0].timeoutMs, 3000);
    // Compared with the count just before, as the balloon may have been hidden earlier for other
    // reasons.
    const int hides = shell.hides;
    probe.Command(VELK_CMD_HIDE_BALLOON);
    EXPECT_EQ(shell.hides, hides + 1);
}

TEST_F(PluginCommandsTest, ALineSentForAPageGoesThroughTheSendGuard) {
    // The clock stands still during the next calls, so the send guard sees them at one moment: the
    // channel line, "unu" and "doi" use up the three it lets through. The result is 1 for a line
    // that went out and 0 for one that did not.
    ASSERT_EQ(core.channels().JoinChannel("#a", false), 2);
    EXPECT_EQ(probe.Command(VELK_CMD_SEND_LINE, 2, "pe canal"), 1);
    EXPECT_EQ(pages.ActivePage(), 0) << "the page it went to is not brought forward";
    EXPECT_EQ(probe.Command(VELK_CMD_SEND_LINE, 0, "unu"), 1);
    // Page -1 is the active one, still main, so this line leaves as TEXT0 like the one before.
    EXPECT_EQ(probe.Command(VELK_CMD_SEND_LINE, -1, "doi"), 1);
    EXPECT_EQ(probe.Command(VELK_CMD_SEND_LINE, 0, "trei"), 0); // a fourth within 1.6 s is held back
    EXPECT_EQ(probe.Command(VELK_CMD_SEND_LINE, 9, "nicaieri"), 0);
    EXPECT_EQ(Sent("TEXT2" + CountedName("#a") + "pe canal"), 1);
    EXPECT_EQ(net[0].Count("TEXT0unu"), 1);
    EXPECT_EQ(net[0].Count("TEXT0doi"), 1);
    EXPECT_EQ(net[0].Count("TEXT0trei"), 0);
    // Not the person's history.
    EXPECT_TRUE(core.commandLine().editing().History().isEmpty());
    // A command runs for the page named.
    net[0].clock.Advance(5000);
    // Page 2 is not the active one, so its being empty afterwards shows that the command took the
    // page from the argument.
    probe.Command(VELK_CMD_SEND_LINE, 2, "/clear");
    EXPECT_EQ(pages.LineCount(2), 0);
}

TEST_F(PluginCommandsTest, WhatIsNoCommandDoesNothing) {
    // The descriptor's function is called directly here because probe.Command leaves no way to
    // choose the window or the message number.
    const auto* descriptor = core.plugins().Entry(0).Descriptor();
    // A well-formed record, so that the unknown codes below are turned down for the code and not
    // for what they carry.
    VelkPluginCommandRecord record{0, nullptr, "x"};
    const auto address = reinterpret_cast<intptr_t>(&record);
    // Another message number, an unknown window, an unknown code, a missing record.
    EXPECT_EQ(descriptor->send_message(descriptor->main_window, 1094, VELK_CMD_GET_MODE, 0), 0);
    int notAWindow = 0;
    EXPECT_EQ(descriptor->send_message(&notAWindow, VELK_PLUGIN_COMMAND_MESSAGE, VELK_CMD_GET_MODE, 0), 0);
    EXPECT_EQ(descriptor->send_message(nullptr, VELK_PLUGIN_COMMAND_MESSAGE, VELK_CMD_GET_MODE, 0), 0);
    for (uintptr_t code : {0u, 65536u, 65539u, 65688u, 40001u})
        EXPECT_EQ(probe.Command(code, address), 0) << code;
    EXPECT_EQ(probe.Command(uintptr_t(VELK_CMD_GET_MODE) + (uintptr_t(1) << 32)), 0);
    // These commands take their text from a record; with a null address they have to give up
    // before reading from it.
    for (uintptr_t code : {VELK_CMD_APPEND_HTML, VELK_CMD_SET_INPUT, VELK_CMD_OPEN_CHAT, VELK_CMD_SET_BOARD})
        EXPECT_EQ(probe.Command(code, 0), 0) << code;
    // The application window handle works like the main one.
    EXPECT_EQ(descriptor->send_message(descriptor->application_window, VELK_PLUGIN_COMMAND_MESSAGE,
                                       VELK_CMD_GET_MODE, 0),
              core.localUser().ModeDigit().toInt());
}

TEST_F(PluginCommandsTest, CommandsSentFromInsideTheCallBackWork) {
    // Drops what the probe logged during the start, so that Lines holds just the answer to the
    // beep.
    probe.Clear();
    // Reactions run in the order they were added, inside the event, so the second one reads the
    // input that the first has just set. The final true has a result logged as text instead of as
    // a number, hence "=beep heard" after the "=0" of the set command.
    probe.React(VELK_EVENT_BEEP, VELK_CMD_SET_INPUT, true, 0, "beep heard");
    probe.React(VELK_EVENT_BEEP, VELK_CMD_GET_INPUT, false, 0, nullptr, nullptr, true);
    probe.React(VELK_EVENT_BEEP, VELK_CMD_GET_NICK, false, 0, nullptr, nullptr, true);
    // Handed straight to the dispatcher, without a socket, so the call-back and its three commands
    // have finished when this returns and no waiting is needed.
    core.network().dispatcher().DispatchPayload({"Ana", "PC1", "ana", "127.0.0.9", "127.0.0.9"}, "COMD/BEEP");
    EXPECT_EQ(probe.Lines(), (QStringList{"40501|Ana|PC1|127.0.0.9|ana|||(null)", "=0", "=beep heard",
                                          "=" + core.localUser().Nick()}));
}

} // namespace
