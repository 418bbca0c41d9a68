/*
 * Drives PrivateMessages directly and compares everything it puts out: datagrams, archive records,
 * page lines, plugin events and window requests. The fixture builds it on the parts of one real
 * core but swaps the network send for a recording lambda, so results are there as soon as a call
 * returns. Sending is entered through /msg, the send window's button and the low-level send;
 * receiving through the message and confirmation handlers, once by way of the dispatcher and its
 * filter. Most tests walk a table of cases and empty the recorded lists before each one.
 */
#include "messages/privatemessages.h"
#include "net/events.h"
#include "presence/usergroupcommands.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Setting that turns requests for a send window into a /msg line for the input box.
constexpr int kSendPrivateText = 1401;
// Decides whether /msg shows a line of what it sent; the message goes out either way.
constexpr int kShowSentPM = 1402;
// Bits for where a received message shows: 1 window, 2 balloon, 4 line on #Main. 0 acts like 4, so
// the message still shows somewhere.
constexpr int kPlace = 1410;
// Holds MESG, the kind sent to several, to the #Main line whatever kPlace says. MSEG is not
// affected.
constexpr int kIgnoreMass = 1412;

// One core's parts (settings, users, pages, renderer) under a PrivateMessages whose datagrams are recorded
// instead of sent.
struct Messages : ::testing::Test {
    // One call of the send function. The targets are a single address, several joined by CR, or
    // "*"; the payload begins with the four-letter kind, followed directly by the text.
    struct Datagram {
        QByteArray targets, payload;
        // Equality and PrintTo let gtest compare whole vectors of these and print readable text on
        // a mismatch.
        bool operator==(const Datagram&) const = default;
        friend void PrintTo(const Datagram& d, std::ostream* os) {
            *os << '(' << d.targets.toStdString() << ", " << d.payload.toStdString() << ')';
        }
    };
    // One call of the archive hook. For a message to a group, nick and computer both hold the name
    // with its "#" and the address is empty.
    struct Record {
        QString direction, nick, text, address, computer;
        bool operator==(const Record&) const = default;
        friend void PrintTo(const Record& r, std::ostream* os) {
            *os << '('
                << QStringList{r.direction, r.nick, r.text, r.address, r.computer}.join('|').toStdString()
                << ')';
        }
    };
    // A line as appended to whichever page; MainLines() picks from these.
    struct Line {
        int page, kind;
        QString text;
    };

    // Declared ahead of the references into it. The core, its clock and what pm is given belong to
    // this network, so it has to be built first and destroyed last.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    ManualClock& clock = net[0].clock;
    std::vector<Datagram> sent;
    std::vector<Record> records;
    std::vector<Line> lines;
    QList<QPair<int, QStringList>> plugin;
    // A separate object beside the core's own PrivateMessages, working on the same settings, users
    // and pages. What it sends ends in the vector and never reaches a socket.
    PrivateMessages pm{core.settings(),
                       core.catalogue(),
                       clock,
                       core.users(),
                       core.pages(),
                       core.renderer(),
                       [this](const QByteArray& targets, const QByteArray& payload) {
                           sent.push_back({targets, payload});
                       }};

    void SetUp() override {
        pm.addArchiveRecord = [this](const QString& direction, const QString& nick, const QString& text,
                                     const QString& address, const QString& computer) {
            records.push_back({direction, nick, text, address, computer});
        };
        QObject::connect(&pm, &PrivateMessages::pluginEvent, [this](int code, const QStringList& texts) {
            plugin.append({code, texts});
        });
        QObject::connect(&core.pages(), &ChatPages::lineAppended,
                         [this](int page, int kind, const QString& text, const QString&, const QString&) {
                             lines.push_back({page, kind, text});
                         });
        // Drops whatever the core has listed by now, so the rows and targets checked later come
        // just from users a test adds.
        core.users().Clear();
    }

    // Computer and logon are derived from the nick, and the one address fills both address fields.
    // From() derives them the same way, so equal arguments give a sender that matches the listed
    // user.
    TBasicUserData* AddUser(const QString& nick, const QString& ip, const QString& mode = "1",
                            const QString& modeMessage = "Salut!") {
        return core.users().AddUser(nick, "PC-" + nick, "0", mode, ip, ip, modeMessage, "logon-" + nick);
    }
    Sender From(const QString& nick, const QString& ip) const {
        return Sender{nick, "PC-" + nick, "logon-" + nick, ip, ip};
    }
    // Keeps the order of arrival. Asking by kind lets a test check that a notice was shown and,
    // separately, that no system message was.
    QStringList MainLines(int kind) const {
        QStringList out;
        for (const Line& line : lines)
            if (line.page == ChatPages::kMain && line.kind == kind)
                out << line.text;
        return out;
    }
};

TEST_F(Messages, TheMsgCommandSplitsItsRecipientsAndSendsOneDatagramPerUser) {
    AddUser("a", "10.0.0.1");
    AddUser("b", "10.0.0.2");
    AddUser("a b", "10.0.0.3");
    TBasicUserData* c = AddUser("c", "10.0.0.4");
    TBasicUserData* d = AddUser("d", "10.0.0.5");
    // With two members in the group, one command to "#team" has to give two datagrams and two
    // equal records.
    ASSERT_TRUE(core.users().GroupCommands().MoveToGroup(c, "team"));
    ASSERT_TRUE(core.users().GroupCommands().MoveToGroup(d, "team"));
    const Record outA{"out", "a", "text", "10.0.0.1", "PC-a"};
    const Record outB{"out", "b", "text", "10.0.0.2", "PC-b"};
    const Record outTeam{"out", "#team", "hi", "", "#team"};

    // A comma carries the list on over the blanks after it; any other blank ends it and the rest
    // is text. After a closing quote the text starts at once, so the blank following "a b" is sent
    // as part of it.
    struct Case {
        QString argument;
        // A single user gets MSEG, while group members get MESG each and "*" is one MESG to
        // everybody. Names match with their case but repeats are dropped without it: in "A, a"
        // nobody is called A, and a is then skipped as a repeat, so nothing goes out.
        std::vector<Datagram> sent;
        // A message to "*" leaves no archive record, unlike one to a user or a group.
        std::vector<Record> records;
        QString shownLine; // empty: the unknown-command message instead
    };
    const Case cases[] = {
        {"a, b text",
         {{"10.0.0.1", "MSEGtext"}, {"10.0.0.2", "MSEGtext"}},
         {outA, outB},
         "Mesaj--> [ a, b ] : text"},
        {"a,b text",
         {{"10.0.0.1", "MSEGtext"}, {"10.0.0.2", "MSEGtext"}},
         {outA, outB},
         "Mesaj--> [ a,b ] : text"},
        {"a,  b text",
         {{"10.0.0.1", "MSEGtext"}, {"10.0.0.2", "MSEGtext"}},
         {outA, outB},
         "Mesaj--> [ a,  b ] : text"},
        // A blank not after a comma ends the list.
        {"a , b text",
         {{"10.0.0.1", "MSEG, b text"}},
         {{"out", "a", ", b text", "10.0.0.1", "PC-a"}},
         "Mesaj--> [ a ] : , b text"},
        {"a, a text", {{"10.0.0.1", "MSEGtext"}}, {outA}, "Mesaj--> [ a, a ] : text"},
        // Names are handled once ignoring case, even one that matched nobody.
        {"A, a text", {}, {}, "Mesaj--> [ A, a ] : text"},
        {"\"a b\" text",
         {{"10.0.0.3", "MSEG text"}},
         {{"out", "a b", " text", "10.0.0.3", "PC-a b"}},
         "Mesaj--> [ a b ] :  text"},
        {"\"a b\"text",
         {{"10.0.0.3", "MSEGtext"}},
         {{"out", "a b", "text", "10.0.0.3", "PC-a b"}},
         "Mesaj--> [ a b ] : text"},
        {"a text with blanks",
         {{"10.0.0.1", "MSEGtext with blanks"}},
         {{"out", "a", "text with blanks", "10.0.0.1", "PC-a"}},
         "Mesaj--> [ a ] : text with blanks"},
        {"* text", {{"*", "MESGtext"}}, {}, "Mesaj--> [ * ] : text"},
        {"#team hi",
         {{"10.0.0.4", "MESGhi"}, {"10.0.0.5", "MESGhi"}},
         {outTeam, outTeam},
         "Mesaj--> [ #team ] : hi"},
        {"#nobody hi", {}, {}, "Mesaj--> [ #nobody ] : hi"},
        {"nobody hi", {}, {}, "Mesaj--> [ nobody ] : hi"},
        {"a", {}, {}, ""},
        {"\"a b text", {}, {}, ""},
        {"\"\" text", {}, {}, ""},
    };
    for (const Case& c : cases) {
        // The lists belong to the fixture and would carry the previous case's results into this
        // comparison.
        sent.clear();
        records.clear();
        lines.clear();
        pm.MsgCommand(c.argument);
        const std::string name = c.argument.toStdString();
        EXPECT_EQ(sent, c.sent) << name;
        EXPECT_EQ(records, c.records) << name;
        // Missing text, an unclosed quote and empty quotes make the command unknown. A name that
        // matches nobody does not: its line is still shown, though nothing was sent.
        if (c.shownLine.isEmpty()) {
            EXPECT_EQ(MainLines(ChatPages::System), QStringList{"Comanda necunoscuta : /msg " + c.argument +
                                                                "\r\nScrie /? pt a afla lista de "
                                                                "comenzi"})
                << name;
            EXPECT_TRUE(MainLines(ChatPages::Notice).isEmpty()) << name;
        } else {
            EXPECT_EQ(MainLines(ChatPages::Notice), QStringList{c.shownLine}) << name;
        }
    }

    // Without ShowSentPM the message goes out without its line.
    core.settings().SetSetting(kShowSentPM, false);
    lines.clear();
    sent.clear();
    pm.MsgCommand("a text");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Messages, TheInputLineHandsMsgOverWithTheWholeLineForTheUnknownCommandMessage) {
    // Connects the command line of the core to the object under test, so the text passes through
    // the real parsing of the input line first.
    QObject::connect(&core.commandLine(), &CommandLine::msgCommand, &pm, &PrivateMessages::MsgCommand);
    core.pages().Activate(ChatPages::kBoard);
    // There is a name but no text, so the command is refused. The answer repeats the input with
    // its capitals and all its blanks, which the argument alone could not supply.
    ASSERT_TRUE(core.commandLine().Submit("/MSG   lonely  "));
    // The board takes no lines: the message lands on #Main, which becomes active.
    EXPECT_EQ(core.pages().ActivePage(), ChatPages::kMain);
    // value(0) gives an empty string when no line came, so the check fails instead of reading past
    // the end.
    EXPECT_EQ(MainLines(ChatPages::System).value(0),
              "Comanda necunoscuta : /MSG   lonely  \r\nScrie /? pt a afla lista de comenzi");
    EXPECT_TRUE(sent.empty());
}

TEST_F(Messages, SendPrivateMessageSendsOnlyItsTwoKindsWithTargetsAndTextAndTellsThePluginsFirst) {
    AddUser("b", "10.0.0.2", "3", "plecat");
    QList<int> sentWhenTold;
    // Notes how many datagrams had been recorded when each event fired. The 0 expected below means
    // that the plugins heard of the message before it was sent.
    QObject::connect(&pm, &PrivateMessages::pluginEvent, [&] { sentWhenTold << int(sent.size()); });
    // CR separates the targets. Just the second one is listed, so a datagram to two addresses
    // brings a single plugin event.
    pm.SendPrivateMessage("10.0.0.1\r10.0.0.2", "MESG", "x");
    // This call and the next two are dropped, in turn for a kind other than MESG and MSEG, for
    // having no target and for having no text.
    pm.SendPrivateMessage("10.0.0.1", "TEXT", "x");
    pm.SendPrivateMessage("", "MSEG", "x");
    pm.SendPrivateMessage("10.0.0.1", "MSEG", "");
    pm.SendPrivateMessage("10.0.0.1", "MSEG", "y"); // nobody of the list: no record to tell
    EXPECT_EQ(sent, (std::vector<Datagram>{{"10.0.0.1\r10.0.0.2", "MESGx"}, {"10.0.0.1", "MSEGy"}}));
    // Once, for the listed recipient, with its user record, before the datagram went.
    ASSERT_EQ(plugin.size(), 1);
    EXPECT_EQ(plugin[0].first, 40506);
    EXPECT_EQ(plugin[0].second, (QStringList{"b", "PC-b", "10.0.0.2", "logon-b", "x"}));
    EXPECT_EQ(sentWhenTold, QList<int>{0});
}

TEST_F(Messages, WhereAReceivedMessageShowsFollowsThePlaceTheIgnoreListsAndTheMassMessageSwitch) {
    AddUser("ana", "10.0.0.7");
    // Being on an ignore list and the mass-message switch both reduce the display to the #Main
    // line, even where the place asks for more. They differ in the event returned: None for an
    // ignored sender, still PrivateMessage for a mass message. Place 3 is 1 + 2, so window and
    // balloon without the line; 7 asks for all three.
    struct Case {
        int place;
        bool ignoreMass;
        QByteArray kind;
        int ignoreList; // 0 none, else 1005 / 1006
        bool window, balloon, mainLine;
        int event;
    };
    const Case cases[] = {
        {0, false, "MSEG", 0, false, false, true, NotificationEvent::PrivateMessage},
        {4, false, "MSEG", 0, false, false, true, NotificationEvent::PrivateMessage},
        {1, false, "MESG", 0, true, false, false, NotificationEvent::PrivateMessage},
        {2, false, "MSEG", 0, false, true, false, NotificationEvent::PrivateMessage},
        {3, false, "MSEG", 0, true, true, false, NotificationEvent::PrivateMessage},
        {7, false, "MESG", 0, true, true, true, NotificationEvent::PrivateMessage},
        {7, true, "MESG", 0, false, false, true, NotificationEvent::PrivateMessage},
        {7, true, "MSEG", 0, true, true, true, NotificationEvent::PrivateMessage},
        {3, false, "MSEG", SettingId::IgnorePrivate, false, false, true, NotificationEvent::None},
        {3, false, "MSEG", SettingId::IgnoreAll, false, false, true, NotificationEvent::None},
        {0, true, "MESG", SettingId::IgnoreAll, false, false, true, NotificationEvent::None},
    };
    // Ignore entries are keyed by nick, computer and logon joined with underscores. The address is
    // no part of it, so a change of address leaves the entry in force.
    const QString key = "ana_PC-ana_logon-ana";
    QSignalSpy windows(&pm, &PrivateMessages::messageReceived);
    QSignalSpy balloons(&pm, &PrivateMessages::balloonRequested);
    for (const Case& c : cases) {
        const std::string name = QString("place %1 mass %2 %3 ignore %4")
                                     .arg(c.place)
                                     .arg(c.ignoreMass)
                                     .arg(QString::fromLatin1(c.kind))
                                     .arg(c.ignoreList)
                                     .toStdString();
        core.settings().SetSetting(kPlace, c.place);
        core.settings().SetSetting(kIgnoreMass, c.ignoreMass);
        // Both lists are written in each round, true or false, so an entry set by the case before
        // does not linger.
        core.settings().SetSetting(SettingId::IgnorePrivate, c.ignoreList == SettingId::IgnorePrivate, key);
        core.settings().SetSetting(SettingId::IgnoreAll, c.ignoreList == SettingId::IgnoreAll, key);
        sent.clear();
        records.clear();
        lines.clear();
        plugin.clear();
        windows.clear();
        balloons.clear();

        // The text has markup and angle brackets, and the record, the plugin event, the balloon
        // and the line must all carry it unchanged.
        const int event = pm.HandlePrivateMessage(From("ana", "10.0.0.7"), c.kind, "[b]<hi>[/b]");

        EXPECT_EQ(event, c.event) << name;
        // Every accepted message is confirmed, archived and told to the plugins.
        EXPECT_EQ(sent, (std::vector<Datagram>{{"10.0.0.7", "COMD/OK"}})) << name;
        EXPECT_EQ(records, (std::vector<Record>{{"in", "ana", "[b]<hi>[/b]", "10.0.0.7", "PC-ana"}})) << name;
        ASSERT_EQ(plugin.size(), 1) << name;
        EXPECT_EQ(plugin[0].first, 40505);
        // The record's order: nick, computer, IP, logon; then the text.
        EXPECT_EQ(plugin[0].second, (QStringList{"ana", "PC-ana", "10.0.0.7", "logon-ana", "[b]<hi>[/b]"}));
        EXPECT_EQ(windows.size(), c.window ? 1 : 0) << name;
        // ASSERT and not EXPECT, because the balloon's arguments are read by index next.
        ASSERT_EQ(balloons.size(), c.balloon ? 1 : 0) << name;
        if (c.balloon) {
            // The raw text, not rendered.
            EXPECT_EQ(balloons[0][0].toString(), "VelkChat - Mesaj de la ana");
            EXPECT_EQ(balloons[0][1].toString(), "[b]<hi>[/b]");
        }
        // The sender is listed under this address, so the line shows the bare nick.
        EXPECT_EQ(MainLines(ChatPages::Notice), c.mainLine ? QStringList{"[ana] [b]<hi>[/b]"} : QStringList())
            << name;
    }
}

TEST_F(Messages, AFloodFromStrangersGrowsNeitherTheSettingsNorThePage) {
    core.settings().SetSetting(kPlace, 7);
    // One message goes first, so that anything the settings add on first use is already counted in
    // the size taken next.
    pm.HandlePrivateMessage(From("first", "10.1.0.1"), "MSEG", "x");
    const qsizetype settingsSize = core.settings().ToXml().size();
    QSignalSpy windows(&pm, &PrivateMessages::messageReceived);
    // Each round has a new nick and with it a new ignore key. A lookup that created missing keys
    // would grow the settings with every stranger.
    for (int i = 0; i < 3000; ++i)
        pm.HandlePrivateMessage(From("stranger" + QString::number(i), "10.1.0.2"), "MSEG", "flood");
    // Ignore lists are looked up without adding a key per sender.
    EXPECT_EQ(core.settings().ToXml().size(), settingsSize);
    // Place 7 also asks for a line each time, so the page has to drop old lines to stay within its
    // limit.
    EXPECT_LE(core.pages().LineCount(ChatPages::kMain), ChatPages::kMaxPageLines);
    // Every message is handed on for its window; the core keeps none of them.
    EXPECT_EQ(windows.size(), 3000);
}

TEST_F(Messages, TheMainLineNamesTheSenderByTheDisplayNameRule) {
    AddUser("ana", "10.0.0.7");
    // The nick stands alone when computer and address match a listed user. The address is appended
    // when the computer is listed under another one, and the computer when the sender is not
    // listed at all.
    struct Case {
        Sender sender;
        QString line;
    };
    const Case cases[] = {
        {From("ana", "10.0.0.7"), "[ana] x"},
        // Listed under that computer, but from another address.
        {From("ana", "10.0.0.8"), "[ana_10.0.0.8] x"},
        {Sender{"bob", "PC-bob", "l", "10.0.0.9", "10.0.0.9"}, "[bob_PC-bob] x"},
    };
    for (const Case& c : cases) {
        lines.clear();
        pm.HandlePrivateMessage(c.sender, "MSEG", "x");
        EXPECT_EQ(MainLines(ChatPages::Notice), QStringList{c.line});
    }
}

TEST_F(Messages, AFilteredMessageIsReportedButNeitherConfirmedArchivedNorToldToPlugins) {
    Dispatcher& dispatcher = core.network().dispatcher();
    // Puts the object under test behind the core's dispatcher, so a raw payload takes the whole
    // way and the answers still land in the recorded vectors.
    dispatcher.SetPrivateMessageHandler(
        [this](const Sender& s, const QByteArray& kind, const QByteArray& text) {
            return pm.HandlePrivateMessage(s, kind, text);
        });
    core.network().filter().Words = QStringList{"spam"};
    // The word list blocks nothing by itself: the switch for private messages, third after the
    // first one, has to be on as well, as the second half shows.
    core.settings().SetSetting(SettingId::FilterActive1 + 3, true);
    QList<int> events;
    QObject::connect(&dispatcher, &Dispatcher::notification,
                     [&](int event, const Sender&) { events << event; });
    // The dispatcher has a plugin signal of its own beside that of pm, and a blocked message must
    // set off neither.
    QList<int> dispatcherPlugin;
    QObject::connect(&dispatcher, &Dispatcher::pluginEvent,
                     [&](int code, const QStringList&) { dispatcherPlugin << code; });

    // The payload is the kind, MSEG, with the text right behind it, so the filter finds its word
    // in the middle of "buy spam now".
    dispatcher.DispatchPayload(From("eve", "10.0.0.66"), "MSEGbuy spam now");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(plugin.isEmpty());
    EXPECT_TRUE(dispatcherPlugin.isEmpty());
    EXPECT_EQ(events, QList<int>{NotificationEvent::MessageFiltered});
    // The sender is in no list, so the line names it by nick and computer.
    EXPECT_EQ(MainLines(ChatPages::System), QStringList{"[eve_PC-eve] Mesaj privat blocat "});

    // The same words pass while the filter is off for private messages.
    core.settings().SetSetting(SettingId::FilterActive1 + 3, false);
    dispatcher.DispatchPayload(From("eve", "10.0.0.66"), "MSEGbuy spam later");
    // Nothing had been sent up to here, so this one confirmation belongs to the second message.
    EXPECT_EQ(sent, (std::vector<Datagram>{{"10.0.0.66", "COMD/OK"}}));
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(Messages, AConfirmationNamesTheListedUserWithHisModeAndNothingElseDoes) {
    // Mode 2 is the one shown as "Ocupat", with the mode message in brackets behind it.
    AddUser("ana", "10.0.0.7", "2", "la masa");
    QSignalSpy confirmed(&pm, &PrivateMessages::confirmed);
    // The line is made from the user list, so the sender must match an entry by computer and reply
    // address. A mismatch in either is passed over silently.
    struct Case {
        Sender sender;
        QStringList lines;
    };
    const Case cases[] = {
        {From("ana", "10.0.0.7"), {"ana a primit mesajul. ana este \"Ocupat\" [ la masa ]"}},
        // Same computer from another reply address, and a stranger: nothing.
        {Sender{"ana", "PC-ana", "logon-ana", "10.0.0.8", "10.0.0.8"}, {}},
        {From("bob", "10.0.0.9"), {}},
    };
    for (const Case& c : cases) {
        lines.clear();
        // The result is 0 whether or not the sender was found, so it cannot be used to tell the
        // two apart.
        EXPECT_EQ(pm.HandleDeliveryConfirmation(c.sender), 0);
        EXPECT_EQ(MainLines(ChatPages::System), c.lines);
    }
    EXPECT_EQ(confirmed.size(), 1);
    // A confirmation is not confirmed in turn; otherwise two cores would keep answering each
    // other.
    EXPECT_TRUE(sent.empty());
}

TEST_F(Messages, TheRecipientRowsListEveryUserInTreeOrderTickedAsTheSelectionSays) {
    TBasicUserData* a = AddUser("a", "10.0.0.1");
    TBasicUserData* b = AddUser("b", "10.0.0.2");
    TBasicUserData* c = AddUser("c", "10.0.0.3");
    ASSERT_TRUE(core.users().GroupCommands().MoveToGroup(c, "zteam"));
    // The ticks cut across the group: b is ticked outside it and c inside it, so CheckedUsers and
    // FocusedGroup give different rows.
    core.users().GroupCommands().SetChecked(b, true);
    core.users().GroupCommands().SetChecked(c, true);
    // A group node carries the same data type as a user, so the selection has to find out from the
    // pointer which of the two it was given.
    TBasicUserData* zteam = &core.users().FindGroup("zteam")->data;

    // ExactUser needs both computer and address to match. The focused kinds go by the pointer:
    // null ticks nobody, and c given as a group ticks nobody although it is a member of one. The
    // rows stay the same three in every case; just the ticks change.
    struct Case {
        RecipientSelection selection;
        QString computer, address;
        const TBasicUserData* focused;
        std::vector<bool> ticked; // a, b, c
    };
    const Case cases[] = {
        {RecipientSelection::ExactUser, "PC-b", "10.0.0.2", nullptr, {false, true, false}},
        {RecipientSelection::ExactUser, "PC-b", "10.0.0.9", nullptr, {false, false, false}},
        {RecipientSelection::FocusedUser, "*", "*", a, {true, false, false}},
        {RecipientSelection::FocusedUser, "*", "*", nullptr, {false, false, false}},
        {RecipientSelection::CheckedUsers, "*", "*", nullptr, {false, true, true}},
        {RecipientSelection::AllUsers, "*", "*", nullptr, {true, true, true}},
        {RecipientSelection::FocusedGroup, "*", "*", zteam, {false, false, true}},
        // A focused user is no group.
        {RecipientSelection::FocusedGroup, "*", "*", c, {false, false, false}},
    };
    for (const Case& k : cases) {
        const std::vector<RecipientRow> rows =
            pm.FillRecipients(k.selection, k.computer, k.address, k.focused);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].caption, "a");
        EXPECT_EQ(rows[2].caption, "c");
        std::vector<bool> ticked;
        for (const RecipientRow& row : rows)
            ticked.push_back(row.checked);
        EXPECT_EQ(ticked, k.ticked) << int(k.selection);
    }
    // Copied out, because the returned vector is gone at the end of the statement.
    const RecipientRow row = pm.FillRecipients(RecipientSelection::AllUsers, {}, {})[1];
    EXPECT_EQ(row.nick, "b");
    EXPECT_EQ(row.computer, "PC-b");
    EXPECT_EQ(row.logon, "logon-b");
    EXPECT_EQ(row.address, "10.0.0.2");
    EXPECT_EQ(pm.RecipientTip(row), "Nume--b\r\nComputer--PC-b\r\nLogon--logon-b\r\nIP : 10.0.0.2");
}

TEST_F(Messages, TheSendButtonSendsMsegToOneAndMesgToSeveralAndRecordsEveryRow) {
    // The log file is switched off, and the records are expected all the same: archiving does not
    // depend on that switch.
    core.settings().SetSetting(SettingId::CreateLog1 + 3, false);
    // Builds rows by hand while the user list is empty, so the send has to work from the rows
    // alone. The index in each field tells caption, nick, computer and address apart in the
    // results.
    auto rows = [](std::vector<bool> ticks) {
        std::vector<RecipientRow> out;
        for (size_t i = 0; i < ticks.size(); ++i) {
            const QString n = QString::number(i);
            out.push_back({"user" + n, "nick" + n, "pc" + n, "logon" + n, "10.0.0." + n, ticks[i]});
        }
        return out;
    };
    // One tick sends MSEG to that address. Several ticks share a single MESG whose targets are
    // joined by CR, so rows 0 and 2 give one datagram and not two. The line shown lists the
    // captions, not the nicks.
    struct Case {
        std::vector<bool> ticks;
        QString text;
        // The value returned by the click: true once something was sent, false when no row is
        // ticked or the text is empty.
        bool closes;
        std::vector<Datagram> sent;
        QStringList line;
    };
    const Case cases[] = {
        {{false, true, false}, "hi", true, {{"10.0.0.1", "MSEGhi"}}, {"Mesaj--> [  user1  ] : hi"}},
        {{true, false, true},
         "hi",
         true,
         {{"10.0.0.0\r10.0.0.2", "MESGhi"}},
         {"Mesaj--> [  user0 , user2  ] : hi"}},
        {{false, false, false}, "hi", false, {}, {}},
        {{true, true, true}, "", false, {}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        records.clear();
        lines.clear();
        EXPECT_EQ(pm.ButtonSendClick(rows(c.ticks), c.text), c.closes);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(MainLines(ChatPages::Notice), c.line);
        // One record for each ticked row, also where the rows shared a datagram. Empty text must
        // leave none, even with all rows ticked.
        std::vector<Record> expected;
        if (!c.text.isEmpty())
            for (size_t i = 0; i < c.ticks.size(); ++i)
                if (c.ticks[i])
                    expected.push_back({"out", "nick" + QString::number(i), c.text,
                                        "10.0.0." + QString::number(i), "pc" + QString::number(i)});
        EXPECT_EQ(records, expected);
    }
}

TEST_F(Messages, TheSendWindowIsAskedForOrTheInputLineTakesTheMsgLine) {
    TBasicUserData* ana = AddUser("ana", "10.0.0.7");
    ASSERT_TRUE(core.users().GroupCommands().MoveToGroup(ana, "team"));
    TBasicUserData* team = &core.users().FindGroup("team")->data;
    bool windowOpen = false;
    // The hook looks at the variable on each call, so setting windowOpen later is enough to
    // simulate an open window.
    pm.sendWindowOpen = [&] { return windowOpen; };
    using Action = SendWindowRequest::Action;
    // Counts the requests that were announced, to be compared with the number of calls at the end.
    QSignalSpy announced(&pm, &PrivateMessages::sendWindowRequested);

    // The reply button: a window with that user, or with SendPrivateText or Alt the input line (by nick).
    SendWindowRequest r =
        pm.OpenPrivateMessageWindow("ana", "PC-ana", "quoted", RecipientSelection::ExactUser, "10.0.0.7");
    EXPECT_EQ(r.action, Action::OpenWindow);
    EXPECT_EQ(r.selection, RecipientSelection::ExactUser);
    EXPECT_EQ(r.initialText, "quoted");
    // This line is filled in although a window opens, and it includes the quoted text. The
    // inputLine of the Alt case below leaves that text out.
    EXPECT_EQ(r.equivalentInputLine, "/msg \"ana\" quoted");
    r = pm.OpenPrivateMessageWindow("ana", "PC-ana", "quoted", RecipientSelection::ExactUser, "10.0.0.7",
                                    true);
    EXPECT_EQ(r.action, Action::SetInputLine);
    EXPECT_EQ(r.inputLine, "/msg \"ana\" ");
    core.settings().SetSetting(kSendPrivateText, true);
    EXPECT_EQ(
        pm.OpenPrivateMessageWindow("ana", "PC-ana", "", RecipientSelection::ExactUser, "10.0.0.7").action,
        Action::SetInputLine);

    // The focused node: by display name or "#group", with the initial text.
    r = pm.OpenPrivateMessageForNode(team, "x");
    EXPECT_EQ(r.action, Action::SetInputLine);
    // From a node the initial text does go into the input line, unlike with the reply button.
    EXPECT_EQ(r.inputLine, "/msg \"#team\" x");
    r = pm.OpenPrivateMessageForNode(ana, "");
    EXPECT_EQ(r.inputLine, "/msg \"ana\" ");
    core.settings().SetSetting(kSendPrivateText, false);
    r = pm.OpenPrivateMessageForNode(team, "");
    EXPECT_EQ(r.action, Action::OpenWindow);
    EXPECT_EQ(r.selection, RecipientSelection::FocusedGroup);
    r = pm.OpenPrivateMessageForNode(ana, "");
    EXPECT_EQ(r.selection, RecipientSelection::FocusedUser);
    windowOpen = true;
    // With a window already open, the request asks to bring it forward and not to open a second
    // one.
    EXPECT_EQ(pm.OpenPrivateMessageForNode(ana, "").action, Action::BringForward);
    EXPECT_EQ(pm.OpenPrivateMessageForNode(nullptr, "").action, Action::None);

    // The selection and everybody; everybody only with somebody listed.
    r = pm.MesageSelClick();
    // windowOpen is still true, and the selection is filled in nevertheless.
    EXPECT_EQ(r.selection, RecipientSelection::CheckedUsers);
    EXPECT_EQ(pm.MesageAllClick().selection, RecipientSelection::AllUsers);
    // With Alt held they take the input line too.
    EXPECT_EQ(pm.MesageSelClick(true).action, Action::SetInputLine);
    EXPECT_EQ(pm.MesageAllClick(true).inputLine, "/msg \"*\" ");
    // Thirteen calls were made up to here. The one with a null node ended in None and was not
    // announced, which leaves 12.
    EXPECT_EQ(announced.size(), 12);
    core.users().Clear();
    EXPECT_EQ(pm.MesageAllClick().action, Action::None);
    // Asking for everybody with an empty list ends in None as well, so the count stays.
    EXPECT_EQ(announced.size(), 12);
}

TEST_F(Messages, AReceiveWindowsButtonsAskTheSenderChatWithItAndQuoteIt) {
    // Loopback: the chat button really announces the private chat.
    AddUser("ana", "127.0.0.9");
    const QDateTime now = clock.Now();
    const ReceivedMessage fromAna =
        pm.BuildReceivedMessage(From("ana", "127.0.0.9"), "a\r\nb", now, ReceivedMessage::Private);
    // This sender has no logon and no addresses, so the buttons tried below have nowhere to send
    // and must do nothing.
    const ReceivedMessage messenger =
        pm.BuildReceivedMessage(Sender{"bob", "PC-bob", "", "", ""}, "hi", now, ReceivedMessage::Messenger);
    // The quote starts on a line of its own, and the closing tag follows the text directly. The
    // line break inside the text is kept.
    EXPECT_EQ(fromAna.QuoteText(), "\r\n[QUOTE]\r\na\r\nb[/QUOTE]");

    // The avatar asks for information; a Messenger message has nobody to ask.
    pm.AvatarImageClick(fromAna);
    pm.AvatarImageClick(messenger);
    // Two clicks, one datagram: the request went to ana alone.
    EXPECT_EQ(sent, (std::vector<Datagram>{{"127.0.0.9", "COMD/INFO?"}}));

    // The chat button opens the private chat under the sender's display name and shows it.
    const int pages = core.pages().Count();
    pm.ChatClick(messenger);
    EXPECT_EQ(core.pages().Count(), pages);
    pm.ChatClick(fromAna);
    ASSERT_EQ(core.pages().Count(), pages + 1);
    EXPECT_EQ(core.pages().ActivePage(), pages);
    EXPECT_EQ(core.pages().Page(pages).caption, "ana");
    // The page is keyed by the sender's address, while its caption shows the display name.
    EXPECT_EQ(core.pages().Page(pages).key, "127.0.0.9");
}

} // namespace
