/*
 * Runs several chat cores side by side on loopback addresses and checks which of them receive a
 * line, how often and with what sender details, then how ports, binding, connection type and a
 * reset affect the sockets. In most tests a PeerNetwork is built, one peer sends, WaitAllReceived
 * blocks until the named peers hold the payload, and Settle follows before counting, because a
 * count of zero or one proves little while copies may still be on their way. SinglePeer goes round
 * that harness and starts one core from a settings file written by hand, so that a failed start
 * can be observed.
 */
#include "net/envelope.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Mode = PeerNetwork::Mode;

class BothModes : public ::testing::TestWithParam<Mode> {};

TEST_P(BothModes, ADatagramForEverybodyIsDispatchedOnceByEveryPeerItsSenderIncluded) {
    PeerNetwork net(3, GetParam());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(net[i].started) << i;

    net[0].network().SendDatagram("*", "TEXT0hello");
    // Peer 0 is in the list although it sent the line: a sender hears its own broadcast through
    // the network like its neighbours.
    ASSERT_TRUE(net.WaitAllReceived("TEXT0hello", {0, 1, 2}));
    ASSERT_TRUE(net.Settle(1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(net[i].Count("TEXT0hello"), 1) << i;
        // senders runs parallel to payloads, so the index of a payload also finds who sent it. The
        // wait above makes sure indexOf does not give -1.
        const Sender& from = net[i].senders[net[i].payloads.indexOf("TEXT0hello")];
        EXPECT_EQ(from.nick, QString("PC0"));
        EXPECT_EQ(from.computer, QString("PC0"));
        EXPECT_EQ(from.logon, QString("user0"));
        EXPECT_EQ(from.sourceIp, QString("127.0.0.2"));
        // The IP is reported in both modes, but the address to answer to differs: a multicast peer
        // is reached by its identity, a broadcast peer by its IP.
        const QString expectedReply = GetParam() == Mode::Multicast
                                          ? QString::fromLatin1(net[0].network().transport().MulticastIdentity())
                                          : QString("127.0.0.2");
        EXPECT_EQ(from.replyAddress, expectedReply);
    }
}

TEST_P(BothModes, ATargetedDatagramIsOpenedOnlyByItsAddressee) {
    PeerNetwork net(3, GetParam());
    const auto target = [&](int i) {
        return GetParam() == Mode::Multicast ? net[i].network().transport().MulticastIdentity()
                                             : net[i].address.toUtf8();
    };
    // The target ends in line breaks here, while later tests pass it bare; both forms must reach
    // the addressee.
    net[0].network().SendDatagram(target(2) + "\r\n\r\n", "TEXT0for two");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0for two", {2}));
    ASSERT_TRUE(net.Settle(1));
    // Unlike a line to "*", a targeted one does not come back to its sender, peer 0.
    EXPECT_EQ(net[0].Count("TEXT0for two"), 0);
    EXPECT_EQ(net[1].Count("TEXT0for two"), 0);
    EXPECT_EQ(net[2].Count("TEXT0for two"), 1);
}

// The lambda turns the mode into the last part of the test name, so a failure tells which
// transport it belongs to.
INSTANTIATE_TEST_SUITE_P(PeerNetwork, BothModes, ::testing::Values(Mode::Broadcast, Mode::Multicast),
                         [](const auto& info) { return info.param == Mode::Broadcast ? "Broadcast" : "Multicast"; });

TEST(PeerNetwork, TwentyPeersHearEachOther) {
    PeerNetwork net(20, Mode::Broadcast);
    std::vector<int> all;
    for (int i = 0; i < 20; ++i)
        all.push_back(i);
    for (int i = 0; i < 20; ++i)
        net[i].network().SendDatagram("*", "TEXT0from" + QByteArray::number(i));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(net.WaitAllReceived("TEXT0from" + QByteArray::number(i), all)) << i;
    // Each of the 20 lines has reached each peer by now; settling gives surplus copies time to
    // show up in the counts below.
    ASSERT_TRUE(net.Settle());
    for (int i = 0; i < 20; ++i) {
        // Counts by prefix, whoever the sender was. As the 20 different lines are known to be
        // there, a total of exactly 20 means that none came twice; one duplicate would make it 21.
        int lines = 0;
        for (const QByteArray& payload : net[i].payloads)
            lines += payload.startsWith("TEXT0from");
        EXPECT_EQ(lines, 20) << i;
    }
}

TEST(PeerNetwork, ConnectionTypeTwoOpensAndSendsNothing) {
    // Extras go to peers by index, so peer 0 alone gets type 2. The other two stay in broadcast
    // mode and would hear the line if it leaked out.
    PeerNetwork net(3, Mode::Broadcast, {"<Type>2</Type>"});
    // The extra Type comes first and wins the lookup.
    ASSERT_TRUE(net[0].started);
    EXPECT_EQ(net[0].network().transport().CurrentMode(), DatagramTransport::Mode::ClientServer);
    net[0].network().SendDatagram("*", "TEXT0silent");
    ASSERT_TRUE(net.Settle(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(net[i].Count("TEXT0silent"), 0) << i;
    // It receives nothing either: no payload of any kind, its own or another peer's, since it was
    // started.
    EXPECT_TRUE(net[0].payloads.isEmpty());
}

TEST(PeerNetwork, ConnectionTypeIsTakenModuloThree) {
    // 3 % 3 = 0 gives broadcast and 4 % 3 = 1 gives multicast, just as the plain values would.
    PeerNetwork net(2, Mode::Broadcast, {"<Type>3</Type>", "<Type>4</Type>"});
    EXPECT_EQ(net[0].network().transport().CurrentMode(), DatagramTransport::Mode::Broadcast);
    EXPECT_EQ(net[1].network().transport().CurrentMode(), DatagramTransport::Mode::Multicast);
}

// Peers whose Binding names their own address, with broadcast lists a user would have: the subnet
// broadcast of the interface (127.255.255.255 on lo), alone or beside every peer's address.
struct BroadcastListCase {
    const char* name;
    // Copied into BroadcastList as it stands; several addresses are separated by the bell
    // character, \a.
    QByteArray list;
    bool oneSendPerDatagram; // every datagram for everybody leaves once, so none may arrive twice
    // Found by GoogleTest through argument-dependent lookup, so that a failure prints the name of
    // the case instead of the bytes of the struct.
    friend void PrintTo(const BroadcastListCase& c, std::ostream* os) { *os << c.name; }
};

class BoundToOwnAddress : public ::testing::TestWithParam<BroadcastListCase> {};

TEST_P(BoundToOwnAddress, PeersHearTheBroadcastsOfTheirInterfaceOnceAndNoUnicastOfOthers) {
    const QByteArray extra = "<BroadcastList>" + GetParam().list + "</BroadcastList>";
    PeerNetwork net(3, Mode::Broadcast, {extra, extra, extra});
    // One list per peer of the datagrams as the transport hands them over. The payload counts
    // cannot replace it: with the longer list a peer is sent several copies of a line and must
    // still count one, so a second arrival shows only here.
    std::vector<QList<QByteArray>> raw(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(net[i].started) << i;
        // Had the bind failed, the core would have fallen back to all interfaces and rewritten
        // this setting, and the test would no longer be about a peer bound to its own address.
        EXPECT_EQ(net[i].core->settings().GetSetting(SettingId::Binding), net[i].address) << i;
        QObject::connect(
            &net[i].network().transport(), &DatagramTransport::datagramReceived,
            [&raw, i](const QByteArray& datagram, const QString&) { raw[size_t(i)] << datagram; });
    }
    // A reset closes both sockets and opens them again: still heard, and through one socket only.
    ASSERT_TRUE(net[1].network().ResetConnection());

    // A burst, sent before any peer reads: with two sockets per peer, the copies of one line through the
    // broadcast address and through the peer's own address are then far apart.
    const QList<QByteArray> lines = {"TEXT0one", "TEXT0two", "TEXT0three"};
    for (const QByteArray& line : lines)
        net[0].network().SendDatagram("*", line);
    for (const QByteArray& line : lines)
        ASSERT_TRUE(net.WaitAllReceived(line, {0, 1, 2})) << line.constData();
    net[1].network().SendDatagram(net[2].address.toUtf8(), "TEXT0for two");
    ASSERT_TRUE(net.WaitAllReceived("TEXT0for two", {2}));
    // An address of the interface that no peer bound: the broadcast receivers must not take it.
    net[1].network().SendDatagram("127.0.0.99", "TEXT0for nobody");
    ASSERT_TRUE(net.Settle(1));
    for (int i = 0; i < 3; ++i) {
        for (const QByteArray& line : lines)
            EXPECT_EQ(net[i].Count(line), 1) << i << " " << line.constData();
        EXPECT_EQ(net[i].Count("TEXT0for two"), i == 2 ? 1 : 0) << i;
        EXPECT_EQ(net[i].Count("TEXT0for nobody"), 0) << i;
        if (GetParam().oneSendPerDatagram) {
            const QSet<QByteArray> distinct(raw[size_t(i)].begin(), raw[size_t(i)].end());
            EXPECT_EQ(distinct.size(), raw[size_t(i)].size()) << i << ": a datagram came in twice";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PeerNetwork, BoundToOwnAddress,
                         ::testing::Values(BroadcastListCase{"SubnetBroadcast", "127.255.255.255", true},
                                           BroadcastListCase{
                                               "SubnetBroadcastAndEveryPeer",
                                               "127.255.255.255\a127.0.0.2\a127.0.0.3\a127.0.0.4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single core with the given connection settings, started as the program starts.
struct SinglePeer {
    // Members are destroyed in reverse order, so the core goes before the clock and the folder it
    // was built with. Keep both declared above it.
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<ChatCore> core;
    QString failure;

    explicit SinglePeer(const QByteArray& connection) {
        QFile file(dir.filePath("VELKOptions.xml"));
        file.open(QIODevice::WriteOnly);
        file.write("<VelkChat><Setings><Connection>" + connection + "</Connection></Setings></VelkChat>");
        // Closing flushes the text to disk, which has to happen before the core reads its settings
        // from the folder.
        file.close();
        // The signal is connected between construction and FormCreate because the network is
        // started inside FormCreate; a connection made afterwards would miss the failure message.
        core = std::make_unique<ChatCore>(dir.path(), clock);
        QObject::connect(core.get(), &ChatCore::networkStartFailed, [this](const QString& m) { failure = m; });
        core->FormCreate();
    }
};

TEST(PeerNetwork, BothPortsZeroFailToStartOneZeroGoesOn) {
    const QByteArray loopback = "<Binding>127.0.0.2</Binding><BroadcastList>127.0.0.2</BroadcastList>";
    SinglePeer both(loopback + "<UDPPort>0</UDPPort><TCPPort>0</TCPPort>");
    EXPECT_FALSE(both.core->NetworkStarted());
    EXPECT_TRUE(both.failure.startsWith("VelkChat could not start the UDP server\r\r"));

    // With a usable UDP port, a TCP port of zero does not stop the start and no failure is
    // reported.
    const QByteArray port = QByteArray::number(PeerNetwork::FreshPortPair());
    SinglePeer tcpZero(loopback + "<UDPPort>" + port + "</UDPPort><TCPPort>0</TCPPort>");
    EXPECT_TRUE(tcpZero.core->NetworkStarted());
    EXPECT_TRUE(tcpZero.failure.isEmpty());
}

TEST(PeerNetwork, AnAddressThatIsNotOursFallsBackToAllInterfacesAndIsRewritten) {
    const QByteArray port = QByteArray::number(PeerNetwork::FreshPortPair());
    // TEST-NET-3: never a local address. Nothing is sent in this test.
    SinglePeer peer("<Binding>203.0.113.7</Binding><BroadcastList>127.0.0.1</BroadcastList><UDPPort>" + port +
                    "</UDPPort><TCPPort>" + QByteArray::number(port.toInt() + 1) + "</TCPPort>");
    EXPECT_TRUE(peer.core->NetworkStarted());
    EXPECT_EQ(peer.core->settings().GetSetting(SettingId::Binding), QString("0.0.0.0"));
}

} // namespace

namespace {

TEST(PeerNetwork, AResetReopensTheSocketsAndKeepsTheMulticastIdentity) {
    PeerNetwork net(2, PeerNetwork::Mode::Multicast);
    // Taken before the reset and used as the target afterwards: other peers may still hold the old
    // identity, and a line sent to it must arrive through the reopened sockets.
    const QByteArray identity = net[0].network().transport().MulticastIdentity();
    ASSERT_TRUE(net[0].network().ResetConnection());
    EXPECT_EQ(net[0].network().transport().MulticastIdentity(), identity);
    // The departure went out before the sockets closed.
    ASSERT_TRUE(net.WaitAllReceived("COMD/DECNCT0", {1}));
    net[1].network().SendDatagram(identity, "TEXT0after the reset");
    EXPECT_TRUE(net.WaitAllReceived("TEXT0after the reset", {0}));
}

} // namespace
