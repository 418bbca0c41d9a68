/*
 * Feeds keys and whole lines to the chat input of one running peer and checks what comes of them.
 * Key events edit an Input in place and Submit takes a line directly; both act on the same core,
 * so results are read from the rewritten Input, the pages, the local user and the payloads that
 * loop back. The send guard counts lines over time, which is why tests move the peer's clock
 * before sending more. Window keys and documents to open go through the core as well. The link
 * click table at the end needs no peer, just an Input.
 */
#include "chat/commandline.h"
#include "chat/hotspot.h"
#include "chat/mainwindowkeys.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

using Input = CommandLine::Input;

// One whole peer on loopback: what it sends to everybody comes back to it, so payloads shows what went out.
struct InputFixture : ::testing::Test {
    // Declared first because core and line are references bound from it, and members are
    // initialised in declaration order.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    CommandLine& line = core.commandLine();

    // The Input goes in by reference: the handler clears it after sending, or inserts text and
    // moves the caret, and the returned KeyResult says whether the key was consumed and what else
    // the window has to do.
    CommandLine::KeyResult Key(int key, Qt::KeyboardModifiers modifiers, Input& input) {
        return line.Memo1KeyDown(key, modifiers, input);
    }
    // Lets the network settle first, so a payload still on its way is counted. Counts are kept
    // from one call to the next, so a test needs a different text for each line it wants to tell
    // apart.
    bool Sent(const QByteArray& payload) {
        EXPECT_TRUE(net.Settle());
        return net[0].Count(payload) > 0;
    }
    // Text of the latest line appended to any page; the page arguments of the signal are ignored.
    QString lastLine;
    void SetUp() override {
        QObject::connect(
            &core.pages(), &ChatPages::lineAppended,
            [this](int, int, const QString& text, const QString&, const QString&) { lastLine = text; });
    }
};

// Inverting swaps plain Enter and Ctrl+Enter between sending and breaking the line. Shift+Enter
// follows neither: it does nothing in normal mode and breaks the line in inverted mode. The key is
// consumed in each case of the table, even where the text stays as it was.
TEST_F(InputFixture, WhichEnterSendsBreaksTheLineOrDoesNothing) {
    struct Case {
        bool inverted;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Where the line break goes: "hello3" with the caret at 3 becomes "hel", CR LF, "lo3".
        int caret;
        QString textAfter;
        bool sent;
    };
    // The last case leaves inversion switched on, and the first key press check after the loop
    // relies on that. The digit in each text keeps Sent from being satisfied by an earlier case.
    const Case cases[] = {
        {false, Qt::NoModifier, "hello1", 6, "", true},
        {false, Qt::KeypadModifier, "hello2", 6, "", true},
        {false, Qt::ControlModifier, "hello3", 3, "hel\r\nlo3", false},
        {false, Qt::ShiftModifier, "hello4", 6, "hello4", false},
        {true, Qt::NoModifier, "abc5", 1, "a\r\nbc5", false},
        {true, Qt::ShiftModifier, "abc6", 4, "abc6\r\n", false},
        {true, Qt::ControlModifier, "abc7", 4, "", true},
    };
    for (const Case& c : cases) {
        net[0].clock.Advance(2000); // clear of the send guard
        core.settings().SetSetting(SettingId::InvertSendMessages, c.inverted);
        Input input{c.text, c.caret};
        const auto result = Key(Qt::Key_Return, c.modifiers, input);
        EXPECT_TRUE(result.consumed);
        EXPECT_EQ(input.text, c.textAfter) << c.text.toStdString();
        // Checked for the cases that must not send as well, so a line that was broken and also
        // transmitted would fail here.
        EXPECT_EQ(Sent("TEXT0" + c.text.toUtf8()), c.sent) << c.text.toStdString();
    }
    // The line feed Ctrl+Enter would type is swallowed only while Ctrl+Enter sends.
    EXPECT_TRUE(line.Memo1KeyPress('\n'));
    // With inversion off Ctrl+Enter no longer sends, so the same character has to get through to
    // the input.
    core.settings().SetSetting(SettingId::InvertSendMessages, false);
    EXPECT_FALSE(line.Memo1KeyPress('\n'));
    EXPECT_FALSE(line.Memo1KeyPress('a'));

    // With nothing to send, Enter is not consumed and stays with the caller, as does an ordinary
    // letter key even when there is text.
    Input empty{};
    EXPECT_FALSE(Key(Qt::Key_Return, Qt::NoModifier, empty).consumed);
    Input typed{"x", 1};
    EXPECT_FALSE(Key(Qt::Key_A, Qt::NoModifier, typed).consumed);
}

TEST_F(InputFixture, CommandsRunWhateverTheModifiersAndOnlyTheSendKeyFillsTheHistory) {
    // Gives /clear something to remove, so the count of zero below shows that it ran.
    core.pages().AppendLine("something", ChatPages::kMain, QString(), ChatPages::System);
    Input clear{"/clear", 6};
    // Shift+Enter leaves plain text alone in this mode, yet a command typed there runs and empties
    // the input. As it is not the send key, the history stays empty.
    Key(Qt::Key_Return, Qt::ShiftModifier, clear);
    EXPECT_TRUE(clear.text.isEmpty());
    EXPECT_EQ(core.pages().LineCount(ChatPages::kMain), 0);
    EXPECT_TRUE(line.editing().History().isEmpty());

    // The trailing blanks do not stop the command from being recognised, and the history keeps
    // them as typed.
    Input who{"/who   ", 7};
    const auto result = Key(Qt::Key_Enter, Qt::NoModifier, who);
    EXPECT_TRUE(result.uncheckFormatting);
    EXPECT_EQ(line.editing().History(), QStringList{"/who   "});
    // /who has no payload of its own name: it goes out as a ping.
    EXPECT_TRUE(Sent("COMD/PING"));
}

// The guard looks back over a sliding window of 1600 ms. Three lines go out at time 0, the fourth
// is refused at 900 and accepted at 1601, when the first three have left the window.
TEST_F(InputFixture, TheSendGuardLetsThreeLinesThroughInAnyOnePointSixSeconds) {
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(line.Submit(QStringLiteral("line %1").arg(i)));
    net[0].clock.Advance(900);
    Input fourth{"line 4", 6};
    // Goes through the key handler instead of Submit, because only there can it be seen that a
    // refused line stays in the input.
    Key(Qt::Key_Return, Qt::NoModifier, fourth);
    EXPECT_EQ(fourth.text, QString("line 4")); // held back, the input keeps it
    EXPECT_FALSE(Sent("TEXT0line 4"));
    EXPECT_TRUE(line.Submit("/clear")); // commands are not guarded

    // 900 + 701 = 1601, one past the window. With 700 the test would sit on the boundary itself.
    net[0].clock.Advance(701);
    EXPECT_TRUE(line.Submit("line 4"));
    EXPECT_TRUE(Sent("TEXT0line 4"));
    // Three lines went out and three payloads came back, so a line delivered twice would show up
    // here.
    EXPECT_EQ(net[0].Count("TEXT0line 1") + net[0].Count("TEXT0line 2") + net[0].Count("TEXT0line 3"), 3);
}

// Commands that need the window or the network scan leave as signals, which are counted here; the
// others change the local user or append a line, and are checked there. The order matters, since
// lastLine holds just the latest line.
TEST_F(InputFixture, CommandRulesAndTheirBoundaries) {
    int helps = 0, rescans = 0;
    QStringList msgs;
    QObject::connect(&line, &CommandLine::helpRequested, [&] { ++helps; });
    QObject::connect(&line, &CommandLine::networkRescanRequested, [&] { ++rescans; });
    QObject::connect(&line, &CommandLine::msgCommand, [&](const QString& argument) { msgs << argument; });

    // Command words match in any case, and a word after /help or /refresh_net does no harm.
    // /who_net and /refresh_net raise the same signal, so two of each kind are expected.
    line.Submit("/help");
    line.Submit("/HELP me");
    line.Submit("/who_net");
    line.Submit("/refresh_net now");
    line.Submit("/msg \"Bob\" hi there ");
    line.Submit("/msg ");
    EXPECT_EQ(helps, 2);
    EXPECT_EQ(rescans, 2);
    // One entry, not two: the argument arrives without its trailing blank, and "/msg " with
    // nothing behind it raises no signal but is answered as an unknown command.
    EXPECT_EQ(msgs, QStringList{"\"Bob\" hi there"});
    // The answer repeats the command as typed, its trailing blank included, before the line break.
    EXPECT_TRUE(lastLine.startsWith("Comanda necunoscuta : /msg \r\n")) << lastLine.toStdString();

    line.Submit("/nick ");
    EXPECT_TRUE(lastLine.startsWith("Comanda necunoscuta : /nick \r\n")) << lastLine.toStdString();
    // The command word ignores case while the name keeps its own.
    line.Submit("/Nick Bob");
    EXPECT_EQ(core.localUser().Nick(), QString("Bob"));
    // A nick starting with "#" is refused and the earlier one stays in place.
    line.Submit("/nick #hash");
    EXPECT_EQ(core.localUser().Nick(), QString("Bob"));

    // The text after the command is taken whole, blanks between words included.
    line.Submit("/mode back soon");
    EXPECT_EQ(core.localUser().ModeMessage(), QString("back soon"));
    line.Submit("/away");
    EXPECT_EQ(core.localUser().ModeDigit(), QString("3"));

    // A leading blank makes it a chat line, sent as typed; blanks alone go nowhere.
    net[0].clock.Advance(2000);
    // Submit returns true for the blank line too, so its result says that the line was dealt with
    // and not that something was transmitted.
    EXPECT_TRUE(line.Submit(" /who"));
    EXPECT_TRUE(line.Submit("   "));
    EXPECT_TRUE(Sent("TEXT0 /who"));
    EXPECT_FALSE(Sent("TEXT0   "));
}

TEST_F(InputFixture, AltEnterAddressesTheFocusedUserOrEverybody) {
    QString focused;
    // A callback that the line asks at each key press. It captures the variable by reference, so
    // assigning focused later is enough to change the answer.
    line.focusedUser = [&] { return focused; };
    Input input{"hi", 2};
    Key(Qt::Key_Return, Qt::AltModifier, input);
    EXPECT_EQ(input.text, QString("hi")); // nobody focused
    focused = "Ana";
    Key(Qt::Key_Return, Qt::AltModifier, input);
    // A second press must not put a second prefix in front; the text below holds a single /msg.
    Key(Qt::Key_Return, Qt::AltModifier, input);
    EXPECT_EQ(input.text, QString("/msg \"Ana\" hi"));
    // The caret moves to the end, ready for more typing.
    EXPECT_EQ(input.caret, input.text.size());
    // Shift+Alt+Enter ignores the focused user, still "Ana" here, and addresses "*". This too is
    // unchanged by a second press.
    Input all{"yo", 0};
    Key(Qt::Key_Enter, Qt::ShiftModifier | Qt::AltModifier, all);
    Key(Qt::Key_Enter, Qt::ShiftModifier | Qt::AltModifier, all);
    EXPECT_EQ(all.text, QString("/msg \"*\" yo"));
    EXPECT_FALSE(Sent("TEXT0hi"));
}

// Ctrl+Shift with a function key stores the input in that key's slot, Shift with the key inserts
// the slot at the caret, and the bare key is left to the window.
TEST_F(InputFixture, QuickMessagesAreStoredAndInsertedAtTheCaret) {
    Input input{"see you", 7};
    EXPECT_EQ(Key(Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier, input).messageBox,
              QString("Mesaj salvat [3]:\rsee you"));
    // Slots are counted from zero while keys and messages count from one, so F3 is index 2.
    EXPECT_EQ(line.QuickMessages().at(2), QString("see you"));
    // Storing nothing but blanks erases the slot, and the message says so.
    Input blank{"  ", 2};
    EXPECT_EQ(Key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, blank).messageBox,
              QString("Mesaj sters  [12]"));

    // "see you" is 7 characters long and goes in at 3, between "ok " and "!", so the caret ends at
    // 3 + 7 = 10.
    Input typing{"ok !", 3};
    EXPECT_TRUE(Key(Qt::Key_F3, Qt::ShiftModifier, typing).consumed);
    EXPECT_EQ(typing.text, QString("ok see you!"));
    EXPECT_EQ(typing.caret, 10);
    EXPECT_FALSE(Key(Qt::Key_F3, Qt::NoModifier, typing).consumed); // F3 alone belongs to the window

    // Nothing grows the input past its limit.
    Input full{QString(CommandLine::kMaxLength - 2, 'x'), 0};
    CommandLine::IntroduceMenuText("/join ", full);
    EXPECT_EQ(full.text.size(), CommandLine::kMaxLength);
    EXPECT_TRUE(full.text.startsWith("/j") && full.caret == 2);
}

TEST_F(InputFixture, TabWithoutUsersTypesNothing) {
    Input input{"jo", 2};
    // Consumed although nothing was completed, so the caller does not handle the Tab in its own
    // way.
    EXPECT_TRUE(Key(Qt::Key_Tab, Qt::NoModifier, input).consumed);
    EXPECT_EQ(input.text, QString("jo"));
}

// The page count and active page change step by step here, and each check builds on the page left
// active by the one before.
TEST_F(InputFixture, MainWindowKeysThatThePagesDecide) {
    ChatPages& pages = core.pages();
    line.Submit("/join games");
    // The main page and the board are there from the start, so the joined channel is page 2. The
    // indices used below depend on this.
    ASSERT_EQ(pages.Count(), 3);
    pages.Activate(ChatPages::kMain);
    // Qt reports Shift+Tab as Key_Backtab, so this is the combination that Ctrl+Shift+Tab arrives
    // as.
    EXPECT_EQ(MainWindowKeys::ActionFor(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier),
              MainKeyAction::PreviousPage);
    EXPECT_TRUE(core.RunMainKeyAction(MainKeyAction::PreviousPage));
    EXPECT_EQ(pages.ActivePage(), 2); // wraps to the last page
    core.RunMainKeyAction(*MainWindowKeys::ActionFor(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(pages.ActivePage(), ChatPages::kMain);

    pages.Activate(2);
    ChatMenuState menu = pages.MenuState(true, false);
    EXPECT_EQ(menu.title, QString("#games"));
    // On a channel page Copy is listed but disabled, and the board's own entries are absent.
    EXPECT_TRUE(menu.close && menu.copy && !menu.copyEnabled && menu.find && !menu.boardItems);
    // Taken beforehand, because joining may already have put lines on the page.
    const int lines = pages.LineCount(2);
    pages.AddRuleLine();
    EXPECT_EQ(pages.LineCount(2), lines + 1);
    EXPECT_EQ(lastLine, QString("[HR]"));
    // Ctrl+F4 closes the active page, here the channel, which leaves the main page and the board.
    core.RunMainKeyAction(*MainWindowKeys::ActionFor(Qt::Key_F4, Qt::ControlModifier));
    EXPECT_EQ(pages.Count(), 2);

    pages.Activate(ChatPages::kBoard);
    menu = pages.MenuState(false, false);
    EXPECT_TRUE(menu.boardItems && !menu.close && !menu.find && !menu.copy && !menu.addLine);
    // On the board the rule is not added, matching the menu, which does not offer it there.
    pages.AddRuleLine();
    EXPECT_EQ(pages.LineCount(ChatPages::kBoard), 0);
    // Two pages are open, but the board is not among the logs.
    EXPECT_EQ(pages.LogMenuCaptions(), QStringList{"#Main"});

    // False tells the caller that the core did not handle the action and the window has to.
    EXPECT_FALSE(core.RunMainKeyAction(MainKeyAction::ToggleCompact)); // the window's own
    EXPECT_FALSE(MainWindowKeys::ActionFor(Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier));
    // A tab is swallowed with the flag set; for a carriage return the flag decides, swallowed when
    // false and let through when true.
    EXPECT_TRUE(MainWindowKeys::SwallowsCharacter('\t', true));
    EXPECT_TRUE(MainWindowKeys::SwallowsCharacter('\r', false));
    EXPECT_FALSE(MainWindowKeys::SwallowsCharacter('\r', true));
}

TEST_F(InputFixture, LogsAndHelpAreOpenedThroughTheUserInterface) {
    // Stands in for the user interface: it records the targets in order and answers a question as
    // if it had been cancelled.
    struct Opener : UiPort {
        QStringList opened;
        std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
            return std::nullopt;
        }
        void OpenDocument(const QString& target) override { opened << target; }
    } opener;
    core.SetUiPort(&opener);
    // With this off, the log paths expected below lie directly in LogDir().
    core.settings().SetSetting(SettingId::LogOption1, false);
    core.OpenLog("#Main");
    core.ExploraLOG1();
    line.Submit("/help");
    // A private chat with somebody called "#Main" has a log of its own.
    core.OpenLog("#Main", TChannelData::PrivateChat);
    // The opener is a local of this test while the core lives in the fixture, so the core has to
    // let go of it before the test returns.
    core.SetUiPort(nullptr);
    // Asserted, because the lines below index into the list.
    ASSERT_EQ(opener.opened.size(), 4);
    EXPECT_EQ(opener.opened[0], core.LogDir() + "#Main.Log.html");
    EXPECT_EQ(opener.opened[1], core.LogDir());
    EXPECT_EQ(opener.opened[2], core.HelpFile());
    // The leading underscore keeps a private chat's log apart from the log of a channel with the
    // same name.
    EXPECT_EQ(opener.opened[3], core.LogDir() + "_#Main.Log.html");
}

// For a user link the keys choose the form: none puts a /msg prefix in front, Shift the name and a
// colon, Alt a bold reply mark, and Ctrl appends the bold name behind the text.
TEST(HotSpotClick, UserLinksRewriteTheInputByTheKeysHeld) {
    struct Case {
        QString target;
        Qt::KeyboardModifiers modifiers;
        HotSpotAction::Kind kind;
        QString input;
    };
    // The /msg form replaces the whole input instead of adding to it. The link prefix is matched
    // with its case, so the capitalised one counts as an ordinary address to open, while an
    // unknown word after the proper prefix does nothing.
    const Case cases[] = {
        {"#velkchat:#userclick:Ana", Qt::NoModifier, HotSpotAction::InputChanged, "/msg \"Ana\" typed"},
        {"#velkchat:#userclick:Ana", Qt::ShiftModifier, HotSpotAction::InputChanged, "Ana: typed"},
        {"#velkchat:#userclick:Ana", Qt::AltModifier, HotSpotAction::InputChanged, ">>[b]Ana[/b] typed"},
        {"#velkchat:#userclick:Ana", Qt::ControlModifier, HotSpotAction::InputChanged, "typed [b]Ana[/b] "},
        {"#velkchat:/msg:Ana Bell", Qt::NoModifier, HotSpotAction::InputChanged, "/msg \"Ana Bell\" "},
        {"#velkchat:whatever", Qt::NoModifier, HotSpotAction::Nothing, "typed"},
        {"#VELKCHAT:#userclick:Ana", Qt::NoModifier, HotSpotAction::Open, "typed"},
        {"#delmsg:PC1", Qt::NoModifier, HotSpotAction::BoardEntry, "typed"},
        {"https://example.org/a", Qt::NoModifier, HotSpotAction::Open, "typed"},
    };
    for (const Case& c : cases) {
        // The caret stands inside the word on purpose: the insertions go to the front or the end
        // of the text, not to the caret.
        Input input{"typed", 2};
        const HotSpotAction action = HotSpotClick(c.target, c.modifiers, input);
        EXPECT_EQ(action.kind, c.kind) << c.target.toStdString();
        EXPECT_EQ(input.text, c.input) << c.target.toStdString();
        if (action.kind == HotSpotAction::InputChanged) {
            EXPECT_EQ(input.caret, input.text.size());
        }
        // These two kinds hand the link on unchanged, its prefix included, for the caller to act
        // on.
        if (action.kind == HotSpotAction::Open || action.kind == HotSpotAction::BoardEntry) {
            EXPECT_EQ(action.target, c.target);
        }
    }
}

} // namespace
