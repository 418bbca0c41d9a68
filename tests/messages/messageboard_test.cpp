/*
 * Drives the message board of one running core and reads back its entries, settings, signals and
 * page state. Many tests hand HandleBoardMessage the content of a datagram without its BORD
 * prefix; others send whole payloads through the dispatcher, or act as the local user and count
 * what goes out on the network. GoogleTest builds a fresh fixture for each test, so entries,
 * blocked texts and the clock do not carry over. The clock starts at 12:00:00 on 5 January 2026,
 * and dates in settings and datagrams are written month first, so 01.05.2026 is that day.
 */
#include "messages/boardpayload.h"
#include "net/envelope.h"
#include "net/events.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// One running peer (PC0 on 127.0.0.2) whose board is fed datagram contents directly.
class Board : public ::testing::Test {
protected:
    // Must stay the first member: core, board and clock below are references into this network,
    // and members are initialised in the order they are declared.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    MessageBoard& board = core.board();
    ManualClock& clock = net[0].clock;

    static Sender Peer(const QString& nick, const QString& computer, const QString& ip = "127.0.0.9") {
        return Sender{nick, computer, nick.toLower(), ip, ip};
    }
    // BuildTransfer returns the whole payload; mid(4) drops the four bytes of BORD, which leaves
    // the form HandleBoardMessage takes. Nick, computer and date go out with their lengths in
    // front, so Ana on PC1 with the text "Vand casa" becomes /TRSF3#Ana#3#PC1#19#<date>#Vand casa.
    static QByteArray Relay(const QByteArray& nick, const QByteArray& computer, const QByteArray& date,
                            const QByteArray& text) {
        return BoardPayload::BuildTransfer({nick, computer, date, text}).mid(4);
    }
    // Entries come out in board order, so comparing the whole list checks the count, the members
    // and the sorting in one go.
    QStringList Computers() const {
        QStringList computers;
        for (int i = 0; i < board.Count(); ++i)
            computers << board.Entry(i).computer;
        return computers;
    }
    QStringList Nicks() const {
        QStringList nicks;
        for (int i = 0; i < board.Count(); ++i)
            nicks << board.Entry(i).nick;
        return nicks;
    }
    // Lets the network settle first, because a count taken straight after a send could miss
    // datagrams still on their way. Later checks in the same test can then call net[0].Count
    // without waiting again.
    int Sent(const QByteArray& payload) {
        EXPECT_TRUE(net.Settle());
        return net[0].Count(payload);
    }
};

// The clock moves 60 * 1000 ms between the two calls, from 12:00:00 to 12:01:00. The stored date
// shows the second call was not ignored, while the count of one shows it sent nothing.
TEST_F(Board, TheSameTextTwiceBroadcastsOnceButUpdatesTheDateBothTimes) {
    board.SetOwnBoardMessage("Salut");
    clock.Advance(60 * 1000);
    board.SetOwnBoardMessage("Salut");
    // This wait also has to come before the board is read below: the own entry is made when the
    // datagram returns, not when the message is set.
    EXPECT_EQ(Sent("BORD/SEND1Salut"), 1);
    EXPECT_EQ(core.settings().GetSetting(SettingId::BoardMessageDate), QString("01.05.2026 12:01:00"));
    EXPECT_EQ(core.settings().GetSetting(SettingId::BoardMessage), QString("Salut"));
    // Our own datagram came back and made our entry.
    ASSERT_EQ(Computers(), QStringList{"PC0"});
    EXPECT_EQ(board.Entry(0).message, QString("Salut"));
}

TEST_F(Board, TypingOnTheBoardPageSetsTheOwnEntryBlankLinesIncluded) {
    core.pages().Activate(ChatPages::kBoard);
    // The number is the length of the text, 14 characters here and 3 for the blanks further down.
    InputEditing::Input input{"Vand bicicleta", 14};
    core.commandLine().Memo1KeyDown(Qt::Key_Return, Qt::NoModifier, input);
    // The entry arrives through a real socket, hence the wait. IndexOf gives -1 while there is no
    // such entry, so comparing with 0 is not met too early.
    ASSERT_TRUE(WaitFor([&] { return board.IndexOf("PC0") == 0; }));
    EXPECT_TRUE(input.text.isEmpty());
    clock.Advance(5000); // past the send guard
    input = {"   ", 3};
    core.commandLine().Memo1KeyDown(Qt::Key_Return, Qt::NoModifier, input);
    // The three blanks go out untrimmed. When the datagram comes back it counts as a blank send
    // and removes the own entry, while the setting keeps the blanks as they were typed.
    EXPECT_EQ(Sent("BORD/SEND1   "), 1);
    EXPECT_EQ(board.Count(), 0);
    EXPECT_EQ(core.settings().GetSetting(SettingId::BoardMessage), QString("   "));
}

TEST_F(Board, ABlankSendRemovesTheAuthorsEntryAndWithoutOneDoesNothing) {
    // Four spellings of blank: one space, nothing after the command, the silent command with a
    // line end and a tab, and several spaces. A round starts from two entries and ends with an
    // empty board, so the rounds do not affect each other.
    for (const char* blank : {"/SEND1 ", "/SEND1", "/SEND2 \r\n\t", "/SEND1   "}) {
        board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1hello");
        board.HandleBoardMessage(Peer("Bob", "PC2"), "/SEND1hi");
        ASSERT_EQ(board.Count(), 2);
        // The spies are created after the two entries were added, so they record just the removal
        // of this round.
        QSignalSpy removed(&board, &MessageBoard::entryRemoved);
        QSignalSpy plugin(&board, &MessageBoard::pluginEvent);
        // A removal returns 0, the value for no notification, even when it comes with /SEND1,
        // which does notify when it changes a text.
        EXPECT_EQ(board.HandleBoardMessage(Peer("Ana", "PC1"), blank), 0) << blank;
        EXPECT_EQ(Computers(), QStringList{"PC2"}) << blank;
        EXPECT_EQ(removed.count(), 1);
        ASSERT_EQ(plugin.count(), 1);
        EXPECT_EQ(plugin[0][0].toInt(), 40601);
        // Nobody else's entry goes, and a second delete finds nothing to remove.
        board.HandleBoardMessage(Peer("Ana", "PC1"), blank);
        EXPECT_EQ(Computers(), QStringList{"PC2"});
        EXPECT_EQ(removed.count(), 1);
        board.ClearBoard(false);
    }
}

// The digit after /SEND decides: 1 announces the change and returns BoardChanged, 2 stores the
// entry quietly and returns 0. The quiet one runs first, so that lines and tab image are still
// untouched when they are checked.
TEST_F(Board, AnAnnouncedChangeWritesTheLineMarksTheTabAndRaisesEventTwelveASilentOneDoesNot) {
    QStringList lines;
    QObject::connect(&core.pages(), &ChatPages::lineAppended, [&lines](int page, int, const QString& text) {
        lines << QString::number(page) + "|" + text;
    });
    // The board page must not be the active one here, since a change made while it is being looked
    // at leaves the tab unmarked.
    core.pages().Activate(ChatPages::kMain);
    EXPECT_EQ(board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND2quiet"), 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).tabImage, 0);

    EXPECT_EQ(board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1loud"), NotificationEvent::BoardChanged);
    // The lambda above puts the page number in front of the text, so "0|" says that the line went
    // to page 0 and not to the board's own page.
    EXPECT_EQ(lines, QStringList{"0|Tabela de mesaje a fost modificata [Ana]"});
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).tabImage, 6);
    EXPECT_TRUE(core.pages().Page(ChatPages::kBoard).activity);
    // The caption counts entries, not changes: Ana sent twice but holds a single entry, hence 1.
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).caption, QString("Mesaje [1]"));
    core.pages().Activate(ChatPages::kBoard);
    // Opening the page takes the mark off again, which gives the checks below a clean tab to start
    // from.
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).tabImage, 0);

    // Our own change does not mark the tab; neither does any change while the board is looked at.
    core.pages().Activate(ChatPages::kMain);
    board.HandleBoardMessage(Peer("PC0", "PC0", "127.0.0.2"), "/SEND1mine");
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).tabImage, 0);
    // This switch governs the system line for a board change. With it off the entry is still
    // handled, but no line is written.
    core.settings().SetSetting(SettingId::SystemMessageShow1 + 8, false);
    lines.clear();
    board.HandleBoardMessage(Peer("Bob", "PC2"), "/SEND1hidden line");
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(Board, ABlockedMessageStaysAwayUntilTheAuthorChangesIt) {
    const QByteArray date = "01.04.2026 09:00:00";
    // Cip merely passes the text on. The entry belongs to the nick and computer named inside the
    // relay, which is why PC1 appears on the board and PC5 does not.
    board.HandleBoardMessage(Peer("Cip", "PC5"), Relay("Ana", "PC1", date, "Vand casa"));
    ASSERT_EQ(Computers(), QStringList{"PC1"});
    const MessageBoard::HotSpotResult result = board.BoardHotSpot("#blockmsg:PC1");
    EXPECT_EQ(result.kind, MessageBoard::HotSpotResult::Removed);
    EXPECT_EQ(board.Count(), 0);
    // The block is kept in section 1440 under nick_computer as the SHA-1 of the text in hex, 20
    // bytes written as 40 digits. The text itself is not stored, so any change to it gives another
    // hash and gets through.
    EXPECT_EQ(core.settings().GetSetting(1440, "Ana_PC1"), QString::fromLatin1(Sha1Hex("Vand casa")));
    EXPECT_EQ(core.settings().GetSetting(1440, "Ana_PC1").size(), 40);

    // The same text, relayed by anyone or sent by the author, is ignored.
    board.HandleBoardMessage(Peer("Dan", "PC6"), Relay("Ana", "PC1", date, "Vand casa"));
    // The hash covers the text alone, without the command or the relay fields, so the direct send
    // matches a block that was set on a relayed entry.
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1Vand casa");
    EXPECT_EQ(board.Count(), 0);
    // A changed text shows again.
    board.HandleBoardMessage(Peer("Dan", "PC6"), Relay("Ana", "PC1", date, "Vand casa ieftin"));
    ASSERT_EQ(Computers(), QStringList{"PC1"});
    EXPECT_EQ(board.Entry(0).message, QString("Vand casa ieftin"));
}

TEST_F(Board, RelaysOfOneAuthorCollapseIntoOneEntryPerComputer) {
    // Three peers relay different texts for the same author. The computer is the key, so the later
    // text replaces the earlier one and "via PC7" is what remains.
    for (const char* relay : {"PC5", "PC6", "PC7"})
        board.HandleBoardMessage(Peer(relay, relay),
                                 Relay("Ana", "PC1", "01.04.2026 09:00:00", QByteArray("via ") + relay));
    board.HandleBoardMessage(Peer("Bob", "PC2"), "/SEND1own words");
    // The relay carries 4 January while Bob's own words arrived on 5 January, and it still
    // replaces them: the order of arrival decides, not the date.
    board.HandleBoardMessage(Peer("PC5", "PC5"), Relay("Bob", "PC2", "01.04.2026 09:00:00", "relayed"));
    EXPECT_EQ(Computers(), (QStringList{"PC1", "PC2"}));
    EXPECT_EQ(board.Entry(0).message, QString("via PC7"));
    EXPECT_EQ(board.Entry(1).message, QString("relayed"));
    // Month first: 01.04.2026 is 4 January, not 1 April.
    EXPECT_EQ(board.Entry(0).date, QDateTime(QDate(2026, 1, 4), QTime(9, 0)));
    EXPECT_EQ(board.Caption(), QString("Mesaje [2]"));
}

TEST_F(Board, ARelayThatDoesNotParseLeavesTheBoardAsItWas) {
    // A good entry for the same author goes first, so that a bad relay applied even in part would
    // show as a changed text or an extra entry.
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1first");
    // The rows fail in turn on a date that is no date, a date with month 13 and hour 25, a length
    // of 99 where the date has 19 characters, a negative length, missing separators, an empty
    // nick, an empty computer and an unknown command.
    const QByteArray bad[] = {
        Relay("Ana", "PC1", "not a date", "second"),
        Relay("Ana", "PC1", "13.45.2026 25:61:00", "second"),
        "/TRSF3#Ana#3#PC1#99#01.04.2026 09:00:00#second",
        "/TRSF-3#Ana#3#PC1#19#01.04.2026 09:00:00#second",
        "/TRSF3Ana3PC119",
        Relay("", "PC1", "01.04.2026 09:00:00", "no nick"),
        Relay("Ana", "", "01.04.2026 09:00:00", "no computer"),
        "/XXXX1hello",
    };
    for (const QByteArray& content : bad) {
        EXPECT_EQ(board.HandleBoardMessage(Peer("Cip", "PC5"), content), 0);
        ASSERT_EQ(Computers(), QStringList{"PC1"}) << content.constData();
        EXPECT_EQ(board.Entry(0).message, QString("first"));
    }
}

TEST_F(Board, WithTheBoardSwitchedOffNoBoardDatagramChangesIt) {
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1before");
    // The header click on Enable is a toggle: this one switches the board off and the same click
    // near the end switches it back on.
    board.TreeTabelaMesajeHeaderClick(MessageBoard::Enable);
    EXPECT_FALSE(core.settings().GetBool(SettingId::MessageBoardEnabled));
    QSignalSpy updated(&board, &MessageBoard::entryUpdated);
    QSignalSpy removed(&board, &MessageBoard::entryRemoved);
    QSignalSpy plugin(&core, &ChatCore::pluginEventRaised);
    // Covers the ways a datagram could alter the board: changing an entry, deleting it, replacing
    // it by a relay and adding a new one. They go through the dispatcher and so carry the BORD
    // prefix.
    for (const QByteArray& payload : {QByteArray("BORD/SEND1changed"), QByteArray("BORD/SEND1 "),
                                      "BORD" + Relay("Ana", "PC1", "01.04.2026 09:00:00", "relayed"),
                                      "BORD" + Relay("Bob", "PC2", "01.04.2026 09:00:00", "new")})
        core.network().dispatcher().DispatchPayload(Peer("Ana", "PC1"), payload);
    EXPECT_EQ(Computers(), QStringList{"PC1"});
    EXPECT_EQ(board.Entry(0).message, QString("before"));
    // Signal counts cannot be negative, so a sum of 0 means that none of the three fired.
    EXPECT_EQ(updated.count() + removed.count() + plugin.count(), 0);
    board.TreeTabelaMesajeHeaderClick(MessageBoard::Enable);
    // The same datagram that was ignored above now takes effect, which shows that the switch made
    // the difference and not the payload.
    core.network().dispatcher().DispatchPayload(Peer("Ana", "PC1"), "BORD/SEND1changed");
    EXPECT_EQ(board.Entry(0).message, QString("changed"));
}

TEST_F(Board, SortingByDateAscendingPutsTheOldestFirstAndASecondClickLast) {
    // The oldest date, 25 December 2025, begins with 12 and would come last if dates were compared
    // as text. Sorting them as dates gives PC1, PC2, PC3.
    const struct {
        QByteArray nick, computer, date;
    } entries[] = {{"bob", "PC2", "01.03.2026 10:00:00"},
                   {"Ana", "PC1", "12.25.2025 08:00:00"},
                   {"Cip", "PC3", "01.05.2026 11:00:00"}};
    for (const auto& e : entries)
        board.HandleBoardMessage(Peer("R", "PC9"), Relay(e.nick, e.computer, e.date, "text " + e.nick));
    // Setting 117 holds the sort column, 0 for date and 1 for name, and 118 is true for ascending.
    // Starting from the other column makes the first click a change of column, which begins
    // ascending; a click on the current column reverses the direction.
    core.settings().SetSetting(117, 1); // the last sort was by name
    board.TreeTabelaMesajeHeaderClick(MessageBoard::ByDate);
    EXPECT_EQ(Computers(), (QStringList{"PC1", "PC2", "PC3"}));
    EXPECT_EQ(core.settings().GetInt(117), 0);
    EXPECT_TRUE(core.settings().GetBool(118));
    board.TreeTabelaMesajeHeaderClick(MessageBoard::ByDate);
    EXPECT_EQ(Computers(), (QStringList{"PC3", "PC2", "PC1"}));
    EXPECT_FALSE(core.settings().GetBool(118));
    // The other column becomes current and ascending; names compare ignoring case.
    board.TreeTabelaMesajeHeaderClick(MessageBoard::ByName);
    // A comparison that minds case would put "bob" after "Cip", because lower-case letters have
    // higher codes.
    EXPECT_EQ(Nicks(), (QStringList{"Ana", "bob", "Cip"}));
    EXPECT_EQ(core.settings().GetInt(117), 1);
    EXPECT_TRUE(core.settings().GetBool(118));
    // The menu's choice: by date from by name starts ascending.
    board.SortareTabela(0);
    EXPECT_EQ(Computers(), (QStringList{"PC1", "PC2", "PC3"}));
    // Choosing the current column again reverses it, the same rule the header clicks follow.
    board.SortareTabela(0);
    EXPECT_EQ(Computers(), (QStringList{"PC3", "PC2", "PC1"}));
}

TEST_F(Board, RelaysInventingComputersCannotGrowTheBoardPastItsCap) {
    // Computers C0, C1 and so on each ask for an entry of their own, 50 more than fit. The first
    // kMaxEntries stay and later ones are refused, so the first name missing is C followed by
    // kMaxEntries itself.
    for (int i = 0; i < MessageBoard::kMaxEntries + 50; ++i)
        board.HandleBoardMessage(Peer("R", "PC9"), Relay("x", "C" + QByteArray::number(i),
                                                         "01.04.2026 09:00:00", QByteArray(100, 'y')));
    EXPECT_EQ(board.Count(), MessageBoard::kMaxEntries);
    EXPECT_EQ(board.IndexOf(QString("C%1").arg(MessageBoard::kMaxEntries)), -1);
    // Entries on the board still change; a removal makes room again.
    board.HandleBoardMessage(Peer("x", "C7"), "/SEND1changed");
    // At the cap a known computer may still change its text, because that needs no new entry.
    EXPECT_EQ(board.Entry(board.IndexOf("C7")).message, QString("changed"));
    board.HandleBoardMessage(Peer("x", "C7"), "/SEND1 ");
    // The blank send just before freed one place. NEW takes it, and the count is back at the cap
    // rather than above it.
    board.HandleBoardMessage(Peer("z", "NEW"), "/SEND1room");
    EXPECT_GE(board.IndexOf("NEW"), 0);
    EXPECT_EQ(board.Count(), MessageBoard::kMaxEntries);
}

TEST_F(Board, AHugeTextIsCutAndARelayCannotSpeakForTheOwnEntry) {
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1" + QByteArray(60000, 'z'));
    // The text is cut to kMaxMessageBytes when it is stored, so the length of the entry says
    // nothing about how much the author sent.
    EXPECT_EQ(board.Entry(0).message.size(), MessageBoard::kMaxMessageBytes);
    // Blocking still compares the whole text the author sent.
    board.BoardHotSpot("#blockmsg:PC1");
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1" + QByteArray(60000, 'z'));
    EXPECT_EQ(board.Count(), 0);

    board.HandleBoardMessage(Peer("PC0", "PC0", "127.0.0.2"), "/SEND1mine");
    // Three claims on the computer name PC0 from another address: a relay under a foreign nick, a
    // direct send, and a blank send that would delete the entry. None of them may touch it.
    for (const QByteArray& claim : {Relay("Mallory", "PC0", "01.04.2026 09:00:00", "not yours"),
                                    QByteArray("/SEND1spoofed"), QByteArray("/SEND1 ")})
        board.HandleBoardMessage(Peer("Mallory", "PC0", "127.0.0.66"), claim);
    ASSERT_EQ(Computers(), QStringList{"PC0"});
    EXPECT_EQ(board.Entry(0).nick, QString("PC0"));
    EXPECT_EQ(board.Entry(0).message, QString("mine"));
    // Our own text relayed back by another peer is ours and is taken.
    board.HandleBoardMessage(Peer("Bob", "PC2"), Relay("PC0", "PC0", "01.04.2026 09:00:00", "mine, relayed"));
    EXPECT_EQ(board.Entry(0).message, QString("mine, relayed"));
}

TEST_F(Board, HotSpotsCopyPasteAndRemoveOnlyOthersEntries) {
    board.HandleBoardMessage(Peer("PC0", "PC0", "127.0.0.2"), "/SEND1mine");
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1[b]hers[/b]");
    using R = MessageBoard::HotSpotResult;
    // The rows run in order on one board. The first five must leave both entries in place, and the
    // removal comes last because it lowers the count to 1.
    const struct {
        const char* target;
        R::Kind kind;
        const char* text;
        int countAfter;
    } cases[] = {
        {"#copymsg:PC1", R::Copy, "[b]hers[/b]", 2}, {"#pastemsg:PC0", R::Paste, "mine", 2},
        {"#copymsg:NOBODY", R::None, "", 2},         {"#delmsg:PC0", R::None, "", 2},
        {"#blockmsg:PC0", R::None, "", 2},           {"#delmsg:PC1", R::Removed, "", 1},
    };
    for (const auto& c : cases) {
        const R result = board.BoardHotSpot(c.target);
        EXPECT_EQ(result.kind, c.kind) << c.target;
        // The text is handed back as it was received, with its [b] tags, so that a copy or paste
        // keeps the formatting.
        EXPECT_EQ(result.text, QString(c.text)) << c.target;
        EXPECT_EQ(board.Count(), c.countAfter) << c.target;
    }
    // Removed here only: nothing was sent, and the next datagram brings it back.
    board.HandleBoardMessage(Peer("Bob", "PC2"), Relay("Ana", "PC1", "01.04.2026 09:00:00", "[b]hers[/b]"));
    EXPECT_EQ(board.Count(), 2);
    // Unlike #blockmsg, #delmsg stores no hash, which is why the same text was accepted again just
    // above.
    EXPECT_TRUE(core.settings().PeekSetting(1440, "Ana_PC1").isEmpty());
}

TEST_F(Board, ClearingKeepsTheOwnEntryOnlyWhenAskedAndTheClearCommandKeepsIt) {
    // No datagram of ours is sent in this test. The own entry has to be rebuilt from these two
    // settings, and its date is the stored one, not the time of clearing.
    core.settings().SetSetting(SettingId::BoardMessage, QString("my note"));
    core.settings().SetSetting(SettingId::BoardMessageDate, QString("12.24.2025 18:30:00"));
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1hers");
    // Goes through the page's clear command, which behaves like ClearBoard(true): Ana's entry goes
    // and the own one is there afterwards.
    core.pages().ClearPage(ChatPages::kBoard);
    ASSERT_EQ(Computers(), QStringList{"PC0"});
    EXPECT_EQ(board.Entry(0).message, QString("my note"));
    EXPECT_EQ(board.Entry(0).date, QDateTime(QDate(2025, 12, 24), QTime(18, 30)));
    board.ClearBoard(false);
    EXPECT_EQ(board.Count(), 0);
    // A blank own message counts as none, so even a clear that keeps the own entry leaves the
    // board empty and the caption at 0.
    core.settings().SetSetting(SettingId::BoardMessage, QString(" "));
    board.ClearBoard(true);
    EXPECT_EQ(board.Count(), 0);
    EXPECT_EQ(core.pages().Page(ChatPages::kBoard).caption, QString("Mesaje [0]"));
}

TEST_F(Board, SendBoardContentRelaysTheOwnEntryAndOnlyThoseOfOfflineAuthors) {
    core.settings().SetSetting(SettingId::BoardMessage, QString("own"));
    core.settings().SetSetting(SettingId::BoardMessageDate, QString("01.02.2026 07:00:00"));
    // Puts Ana in the user list, which makes her online: she can send her own text, so nobody
    // needs to relay it. Gone on PC7 is not listed.
    core.users().AddUser("Ana", "PC1", "0", "1", "127.0.0.9", "127.0.0.9", "", "ana");
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1online");
    board.HandleBoardMessage(Peer("R", "PC9"), Relay("Gone", "PC7", "01.03.2026 10:00:00", "offline"));
    board.SendBoardContent("*");
    // The own text comes from the settings, as the board holds no entry of ours here. The date has
    // its length of 19 in front, while the text has none and runs to the end of the payload.
    EXPECT_EQ(Sent("BORD/TRSF3#PC0#3#PC0#19#01.02.2026 07:00:00#own"), 1);
    EXPECT_EQ(net[0].Count("BORD/TRSF4#Gone#3#PC7#19#01.03.2026 10:00:00#offline"), 1);
    for (const QByteArray& payload : net[0].payloads)
        EXPECT_FALSE(payload.contains("online")) << payload.constData();
}

TEST_F(Board, TheEntryHtmlIsBuiltFromItsFixedPiecesAndEscapesThePeersText) {
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1<script>x</script>");
    // A relay is used for the own entry because it can carry a date of its own. That gives one
    // entry from today and one from the day before, and so both time formats.
    board.HandleBoardMessage(Peer("R", "PC9"), Relay("PC0", "PC0", "01.04.2026 09:05:00", "mine"));
    // Compared character for character, doubled spaces and attribute order included. It stops
    // right after the opening quote of the colour, which a later check relies on.
    const QString font = QStringLiteral("<html><font face=\"Tahoma\"  charst=\"238\"  size=\"8\" color=\"");
    const QString other = board.EntryHtml(board.IndexOf("PC1"));
    EXPECT_TRUE(other.startsWith(font)) << other.toStdString();
    EXPECT_TRUE(
        other.contains(QStringLiteral("<table width=100% border=0><tr><td align=\"center\" width=100%>")));
    EXPECT_TRUE(other.contains(QStringLiteral(" [12:00 <b>-Azi-</b>]</td><td><a href=\"#copymsg:PC1\"><img "
                                              "src=\"#ICON3\" border=\"0\" align=\"Middle\"></a></td><td><a "
                                              "href=\"#pastemsg:PC1\"><img src=\"#ICON4\" border=\"0\" "
                                              "align=\"Middle\"></a></td><td><a href=\"#blockmsg:PC1\"><img "
                                              "src=\"#ICON5\" border=\"0\" align=\"Middle\"></a></td><td><a "
                                              "href=\"#delmsg:PC1\"><img src=\"#ICON1\" border=\"0\" "
                                              "align=\"Middle\"></a></td></tr></table>")))
        << other.toStdString();
    EXPECT_FALSE(other.contains("<script>"));
    EXPECT_TRUE(other.contains("&lt;script&gt;"));
    EXPECT_TRUE(other.endsWith("</html>"));
    const QString own = board.EntryHtml(board.IndexOf("PC0"));
    // On screen the day comes first, so 4 January shows as 04.01 although the datagram said
    // 01.04.2026. Entries from the current day show -Azi- instead.
    EXPECT_TRUE(own.contains(" [09:05 04.01]</td>")) << own.toStdString();
    EXPECT_FALSE(own.contains("#delmsg:") || own.contains("#blockmsg:"));
    // The seven characters after the prefix are the colour, a # and six hex digits, so this
    // compares the colours of the two entries.
    EXPECT_NE(own.mid(font.size(), 7), other.mid(font.size(), 7)); // font slots 2 and 3
    EXPECT_EQ(board.RowTime(board.IndexOf("PC1")), QString(" [12:00 -Azi-] "));
    EXPECT_EQ(board.RowTime(board.IndexOf("PC0")), QString(" [09:05 04.01] "));

    // The avatar piece only when a picture is known and the setting asks for it.
    board.avatarPath = [](const QString& computer) {
        return computer == "PC1" ? QString("/av/PC1.jpg") : QString();
    };
    // The picture for PC1 is known by now, but the setting is still off. The last check of the
    // group is the reverse: setting on, no picture for PC0.
    EXPECT_FALSE(board.EntryHtml(board.IndexOf("PC1")).contains("<img hspace"));
    core.settings().SetSetting(1131, true);
    EXPECT_TRUE(board.EntryHtml(board.IndexOf("PC1"))
                    .contains("<img hspace=\"1\" vspace=\"1\" align=\"absmiddle\" width=\"25\" "
                              "src=\"file:///av/PC1.jpg\"> &nbsp; "));
    EXPECT_FALSE(board.EntryHtml(board.IndexOf("PC0")).contains("<img hspace"));

    // Font and avatar-size settings from a hand-edited file stay inside their attributes.
    for (const int id :
         {SettingId::FontName1 + 1, SettingId::FontCharset1 + 2, SettingId::FontSize1 + 2, 1136})
        core.settings().SetSetting(id, "x\"><i>hostile</i>");
    for (const char* computer : {"PC0", "PC1"})
        EXPECT_FALSE(board.EntryHtml(board.IndexOf(computer)).contains("<i>hostile")) << computer;
}

TEST_F(Board, TheMenuOffersTheOwnItemsWithAnOwnMessageAndSortingWithTwoEntries) {
    core.pages().Activate(ChatPages::kBoard);
    // Builds the menu state anew on every call, page part first and then the board's, so each
    // check below sees the settings and entries of that moment.
    const auto state = [&] {
        ChatMenuState s = core.pages().MenuState(false, false);
        board.FillMenuState(s);
        return s;
    };
    EXPECT_FALSE(state().ownBoardMessageEnabled);
    core.settings().SetSetting(SettingId::BoardMessage, QString("x"));
    EXPECT_TRUE(state().ownBoardMessageEnabled);
    board.HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1a");
    EXPECT_FALSE(state().boardSortEnabled);
    board.HandleBoardMessage(Peer("Bob", "PC2"), "/SEND1b");
    EXPECT_TRUE(state().boardSortEnabled);
    // Deleting the own message stores and broadcasts a single space. The menu treats that as no
    // message, although the copy below still returns the space.
    board.DelMsg1Click();
    EXPECT_FALSE(state().ownBoardMessageEnabled);
    EXPECT_EQ(board.CopyMsg1Click(), QString(" "));
    EXPECT_EQ(Sent("BORD/SEND1 "), 1);
}

} // namespace

namespace {

TEST_F(Board, FilterWordsCountInTheTextAfterTheCommandAndOwnDatagramsPassUnfiltered) {
    QStringList lines;
    QObject::connect(&core.pages(), &ChatPages::lineAppended, [&lines](int page, int, const QString& text) {
        lines << QString::number(page) + "|" + text;
    });
    QSignalSpy notifications(&core.network().dispatcher(), &Dispatcher::notification);
    // Two of the words are parts of the commands themselves. If the filter looked at the whole
    // payload, the first two datagrams below would be blocked; it must see just the text behind
    // the command.
    core.network().filter().Words = {"SEND", "TRSF", "vinde"};
    Dispatcher& dispatcher = core.network().dispatcher();
    dispatcher.DispatchPayload(Peer("Ana", "PC1"), "BORD/SEND1salut");
    dispatcher.DispatchPayload(Peer("R", "PC9"), "BORD" + Relay("Bob", "PC2", "01.04.2026 09:00:00", "buna"));
    EXPECT_EQ(Computers(), (QStringList{"PC1", "PC2"}));
    // The text contains "vinde", so no entry is made. The user gets a line on page 0 and a
    // MessageFiltered notification instead.
    dispatcher.DispatchPayload(Peer("Cip", "PC3"), "BORD/SEND1cine vinde?");
    EXPECT_EQ(board.IndexOf("PC3"), -1);
    EXPECT_TRUE(lines.contains("0|[Cip_PC3] Mesaj privat blocat ")) << lines.join('\n').toStdString();
    ASSERT_FALSE(notifications.isEmpty());
    EXPECT_EQ(notifications.last()[0].toInt(), NotificationEvent::MessageFiltered);
    // Our own logon on another computer is not filtered.
    dispatcher.DispatchPayload(Sender{"Cip", "PC3", "user0", "127.0.0.9", "127.0.0.9"},
                               "BORD/SEND1cine vinde?");
    EXPECT_GE(board.IndexOf("PC3"), 0);
}

} // namespace
