/*
 * Tests a messenger bridge built on the parts of a real core but with a recording transport, a
 * scripted dialog and a fake name lookup, so its datagrams never reach a socket. Incoming bytes
 * are built with Wire and Fields, given to HandleDatagram or HandleMailslotData, and checked
 * through the messages shown. Outgoing messages are checked in the transport's list, after parsing
 * the mailslot write back out of the datagram. The bridge remembers the previous datagram and the
 * last text shown, so the order of messages within a test matters.
 */
#include "messages/messengerbridge.h"
#include "messages/smbmailslot.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Records what the bridge sends; opens nothing.
class FakeTransport : public MessengerTransport {
public:
    struct Sent {
        QHostAddress to;
        NetbiosDatagram datagram;
    };
    // Succeeds without fail and notes whether the bridge wants to listen, which is how a test
    // tells a sending bridge from one that also receives.
    bool Open(bool listen) override {
        opened = true;
        listening = listen;
        return true;
    }
    void Close() override { opened = listening = false; }
    void Send(const QHostAddress& to, NetbiosDatagram datagram) override { sent.push_back({to, datagram}); }

    bool opened = false;
    bool listening = false;
    std::vector<Sent> sent;
};

// Answers the text dialog from a preset value. An empty optional plays the user cancelling, and
// the labels in asked show how often the dialog came up.
class ScriptedUi : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString& label, const QString&, bool) override {
        asked << label;
        return answer;
    }
    std::optional<QString> answer;
    QStringList asked;
};

// A messenger bridge on one core's parts (settings, users, private messages), its datagrams recorded.
struct Bridge : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    ManualClock& clock = net[0].clock;
    ScriptedUi ui;
    // The bridge below owns this object through its unique_ptr; the raw pointer is kept for
    // inspection and must not be deleted here. It has to be declared before bridge, whose
    // initialiser uses it.
    FakeTransport* transport = new FakeTransport;
    MessengerBridge bridge{core.settings(),
                           clock,
                           core.users(),
                           core.privateMessages(),
                           core.network(),
                           ui,
                           std::unique_ptr<MessengerTransport>(transport)};
    std::vector<ReceivedMessage> shown;
    QStringList lookedUp;
    QHash<QString, QHostAddress> dns;

    void SetUp() override {
        QObject::connect(&core.privateMessages(), &PrivateMessages::messageReceived,
                         [this](const ReceivedMessage& message) { shown.push_back(message); });
        // Calls done before returning, so a Send that needs a lookup has finished when it returns.
        // A name missing from dns yields a default QHostAddress, which is null and means not
        // found.
        bridge.resolve = [this](const QString& name, std::function<void(const QHostAddress&)> done) {
            lookedUp << name;
            done(dns.value(name));
        };
        // Removes the core's own entry from the user list, so that targets are found there only
        // when a test adds them.
        core.users().Clear();
        core.network().transport().SetBroadcastList({"10.0.0.255", "bad", "10.0.1.255", "10.0.0.255"});
    }

    // A datagram as a Windows machine or another copy writes it.
    static QByteArray Wire(NetbiosDatagram::Type type, const QByteArray& destination, const QByteArray& data,
                           const QByteArray& slotName = SmbMailslot::kMessengerSlot) {
        SmbMailslot slot;
        slot.mailslot = slotName;
        slot.data = data;
        NetbiosDatagram datagram;
        datagram.type = type;
        datagram.sourceName = "WINBOX";
        datagram.destinationName = destination;
        datagram.userData = slot.Build();
        return datagram.Build();
    }
    // The payload is three fields, sender, recipient and text, with a zero byte between them.
    // Adding '\0' as a char appends a real zero byte, where a "\0" literal would count as an empty
    // string.
    static QByteArray Fields(const QByteArray& sender, const QByteArray& text) {
        return sender + '\0' + "PC0" + '\0' + text;
    }
    QStringList ShownTexts() const {
        QStringList texts;
        for (const ReceivedMessage& message : shown)
            texts << message.text;
        return texts;
    }
};

TEST_F(Bridge, InterceptionFollowsTheSwitchAtStart) {
    for (const bool intercept : {true, false}) {
        SCOPED_TRACE(intercept);
        shown.clear();
        // Set before Start, because the bridge reads the switch there.
        core.settings().SetSetting(SettingId::InterceptMessenger, intercept);
        bridge.Start();
        EXPECT_TRUE(transport->opened);
        EXPECT_EQ(transport->listening, intercept);
        EXPECT_EQ(bridge.Listening(), intercept);
        // The text ends in 1 or 0 depending on the round. A repeated text would be dropped by the
        // rule against showing the last one again, and hide what the switch does.
        bridge.HandleDatagram(
            Wire(NetbiosDatagram::Broadcast, "*", Fields("ANA", "on? " + QByteArray::number(intercept))));
        EXPECT_EQ(shown.size(), intercept ? 1u : 0u);
        // Sending works either way.
        transport->sent.clear();
        bridge.Send("*", "x");
        EXPECT_EQ(transport->sent.size(), 2u);
        bridge.Stop();
        EXPECT_FALSE(transport->opened);
    }
}

TEST_F(Bridge, AShownMessageIsAReceiveWindowOfKindTwoFromTheSenderField) {
    bridge.Start();
    bridge.HandleDatagram(
        Wire(NetbiosDatagram::DirectUnique, "PC0", Fields("ANA {PC9}", "[b]Salut[/b] <i>")));
    ASSERT_EQ(shown.size(), 1u);
    const ReceivedMessage& message = shown[0];
    EXPECT_EQ(message.kind, ReceivedMessage::Messenger);
    // The sender field is taken whole as nick, computer and reply address. It is not split at the
    // braces, and logon and source address stay empty because the message carries neither.
    EXPECT_EQ(message.nick, "ANA {PC9}");
    EXPECT_EQ(message.computer, "ANA {PC9}");
    EXPECT_EQ(message.replyAddress, "ANA {PC9}");
    EXPECT_TRUE(message.logon.isEmpty());
    EXPECT_TRUE(message.sourceIp.isEmpty());
    EXPECT_EQ(message.text, "[b]Salut[/b] <i>");
    EXPECT_EQ(message.caption, "Mesaj Messenger de la  ANA {PC9}");
    EXPECT_FALSE(message.showReplyButtons);
    // The text keeps its raw characters, and escaping happens when the HTML is built.
    EXPECT_TRUE(message.html.contains("&lt;i&gt;"));
    EXPECT_FALSE(message.html.contains("<i>"));
}

// The component's guard (same checksum within 2 s) and the handler's rule (not the last text shown again;
// a sender and a text), in the order the messages arrive.
TEST_F(Bridge, CopiesWithinTwoSecondsAndTheLastTextAgainShowNothing) {
    bridge.Start();
    // The steps build on one another. "hello" five seconds later has passed the 2 s guard but is
    // still the last text shown; "third" without a sender is not remembered, so it shows once a
    // sender is there; and "hello" may return after "third" because it is no longer the last one.
    const struct {
        const char* step;
        qint64 advanceMs;
        QByteArray data;
        bool shows;
    } steps[] = {
        {"first", 0, Fields("ANA", "hello"), true},
        {"a copy at once", 0, Fields("ANA", "hello"), false},
        {"a copy a second later", 1000, Fields("ANA", "hello"), false},
        {"the same text five seconds later", 5000, Fields("ANA", "hello"), false},
        {"the same text from someone else", 0, Fields("BOB", "hello"), false},
        {"a different text", 0, Fields("ANA", "second"), true},
        {"no text", 3000, Fields("ANA", ""), false},
        {"no sender", 3000, Fields("", "third"), false},
        {"the text back once the sender is there", 0, Fields("ANA", "third"), true},
        {"an earlier text again", 0, Fields("ANA", "hello"), true},
        {"its copy 1.9 s later", 1900, Fields("ANA", "hello"), false},
        {"a new text right after a copy", 100, Fields("ANA", "fourth"), true},
        {"no separators at all", 3000, "just bytes", false},
    };
    QStringList expected;
    for (const auto& s : steps) {
        // The wait comes before the datagram, so advanceMs is the gap since the previous step.
        clock.Advance(s.advanceMs);
        bridge.HandleMailslotData(s.data);
        // The text is what follows the last zero byte, the same field the bridge has to show.
        if (s.shows)
            expected << QString::fromUtf8(s.data.mid(s.data.lastIndexOf('\0') + 1));
        EXPECT_EQ(ShownTexts(), expected) << s.step;
    }
}

TEST_F(Bridge, TheGuardComparesWithThePreviousDatagramOnly) {
    bridge.Start();
    // A copy of a datagram two back is no copy: here the texts decide.
    bridge.HandleMailslotData(Fields("ANA", "one"));
    bridge.HandleMailslotData(Fields("ANA", "two"));
    // No time passes between the three, so the guard would drop this one if it remembered more
    // than the previous datagram. The last text shown is "two", so the second rule lets it pass as
    // well.
    bridge.HandleMailslotData(Fields("ANA", "one"));
    EXPECT_EQ(ShownTexts(), QStringList({"one", "two", "one"}));
    // An oversized datagram reads as empty, and empty is no message.
    bridge.HandleMailslotData(Fields("ANA", QByteArray(MessengerMessage::kMaxDatagram, 'x')));
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(Bridge, OnlyMessengerWritesAddressedHereAreTaken) {
    bridge.Start();
    const struct {
        const char* name;
        QByteArray bytes;
        bool shows;
    } cases[] = {
        {"to this computer", Wire(NetbiosDatagram::DirectUnique, "PC0", Fields("A", "1")), true},
        {"to this computer in lower case", Wire(NetbiosDatagram::DirectUnique, "pc0", Fields("A", "2")),
         true},
        {"to this address", Wire(NetbiosDatagram::DirectUnique, "127.0.0.2", Fields("A", "3")), true},
        {"to another computer", Wire(NetbiosDatagram::DirectUnique, "PC1", Fields("A", "4")), false},
        {"to a workgroup", Wire(NetbiosDatagram::DirectGroup, "WORKGROUP", Fields("A", "5")), true},
        {"to everybody", Wire(NetbiosDatagram::Broadcast, "*", Fields("A", "6")), true},
        {"the slot in lower case",
         Wire(NetbiosDatagram::Broadcast, "*", Fields("A", "7"), "\\mailslot\\messngr"), true},
        {"another mailslot", Wire(NetbiosDatagram::Broadcast, "*", Fields("A", "8"), "\\MAILSLOT\\BROWSE"),
         false},
        {"no NetBIOS datagram", Fields("A", "9"), false},
        {"a cut datagram", Wire(NetbiosDatagram::Broadcast, "*", Fields("A", "10")).chopped(1), false},
    };
    for (const auto& c : cases) {
        // Messages pile up over the rows, so the difference is checked rather than the total.
        const size_t before = shown.size();
        bridge.HandleDatagram(c.bytes);
        EXPECT_EQ(shown.size() - before, c.shows ? 1u : 0u) << c.name;
    }
}

TEST_F(Bridge, TargetsGoToTheirAddressesAsTheirKindOfDatagram) {
    // Lower case on purpose: the datagram header must carry PC-ANA, while the sender field in the
    // data keeps "ana {pc-ana}" as written.
    core.network().Local().nick = "ana";
    core.network().Local().computer = "pc-ana";
    core.users().AddUser("bob", "PC-BOB", "0", "1", "10.0.0.7", "10.0.0.7", QString(), "bob");
    dns.insert("server.lan", QHostAddress("10.0.2.3"));
    bridge.Start();
    const QList<QHostAddress> broadcasts = {QHostAddress("10.0.0.255"), QHostAddress("10.0.1.255")};
    // A target is tried as everybody, a listed computer, an address and a name to look up. What is
    // still unknown after that is taken for a workgroup and broadcast, as " Birou " shows:
    // trimmed, looked up without success, then sent to BIROU at both broadcast addresses.
    const struct {
        const char* name;
        QString target;
        NetbiosDatagram::Type type;
        QByteArray destination;
        QList<QHostAddress> to;
        QStringList lookups;
    } cases[] = {
        {"everybody", "*", NetbiosDatagram::Broadcast, "*", broadcasts, {}},
        {"a listed computer, any case",
         "pc-bob",
         NetbiosDatagram::DirectUnique,
         "PC-BOB",
         {QHostAddress("10.0.0.7")},
         {}},
        {"an address", "10.0.0.9", NetbiosDatagram::DirectUnique, "10.0.0.9", {QHostAddress("10.0.0.9")}, {}},
        {"a name the resolver knows",
         "server.lan",
         NetbiosDatagram::DirectUnique,
         "SERVER.LAN",
         {QHostAddress("10.0.2.3")},
         {"server.lan"}},
        {"a workgroup", " Birou ", NetbiosDatagram::DirectGroup, "BIROU", broadcasts, {"Birou"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport->sent.clear();
        lookedUp.clear();
        bridge.Send(c.target, "Salut");
        // Shows that the resolver is left alone when the star, the user list or a literal address
        // already settles the target.
        EXPECT_EQ(lookedUp, c.lookups);
        ASSERT_EQ(transport->sent.size(), size_t(c.to.size()));
        for (qsizetype i = 0; i < c.to.size(); ++i) {
            const FakeTransport::Sent& sent = transport->sent[size_t(i)];
            EXPECT_EQ(sent.to, c.to[i]);
            EXPECT_EQ(sent.datagram.type, c.type);
            EXPECT_EQ(sent.datagram.destinationName, c.destination);
            EXPECT_EQ(sent.datagram.sourceName, "PC-ANA");
            const std::optional<SmbMailslot> slot = SmbMailslot::Parse(sent.datagram.userData);
            ASSERT_TRUE(slot);
            EXPECT_EQ(slot->mailslot, "\\MAILSLOT\\MESSNGR");
            // The recipient field holds the target trimmed but in the case it was typed, unlike
            // the upper-case name in the header.
            EXPECT_EQ(slot->data, "ana {pc-ana}" + QByteArray(1, '\0') + c.target.trimmed().toUtf8() +
                                      QByteArray(1, '\0') + "Salut");
        }
    }
}

TEST_F(Bridge, NothingGoesWithoutATargetOrATextAndTextsAreCut) {
    bridge.Start();
    // A target of nothing but blanks counts as no target, and an empty text is not sent even to
    // everybody.
    for (const auto& [target, text] : {std::pair<QString, QString>{"", "x"}, {"  ", "x"}, {"*", ""}})
        bridge.Send(target, text);
    EXPECT_TRUE(transport->sent.empty());
    bridge.Send("10.0.0.9", QString(200, 'z'));
    ASSERT_EQ(transport->sent.size(), 1u);
    const std::optional<SmbMailslot> slot = SmbMailslot::Parse(transport->sent[0].datagram.userData);
    ASSERT_TRUE(slot);
    // 200 characters go in and 128 come out. The zero byte directly in front of them shows that
    // the field is exactly that long.
    EXPECT_TRUE(slot->data.endsWith(QByteArray(1, '\0') + QByteArray(128, 'z')));
}

TEST_F(Bridge, TheSendWindowEntriesNameTheirTarget) {
    QSignalSpy requests(&bridge, &MessengerBridge::sendWindowRequested);
    bridge.NetSendClick("PC-BOB");
    bridge.NetSend2Click();
    // A blank name opens no window.
    bridge.NetSendClick("  ");
    ui.answer = " Birou ";
    bridge.NetSendTypedClick();
    // Without an answer the dialog counts as cancelled. Five clicks thus give three requests,
    // while the dialog was shown twice, once for each typed click.
    ui.answer.reset();
    bridge.NetSendTypedClick();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0][0].toString(), "PC-BOB");
    EXPECT_EQ(requests[1][0].toString(), "*");
    EXPECT_EQ(requests[2][0].toString(), "Birou");
    EXPECT_EQ(ui.asked.size(), 2);
}

} // namespace
