/*
 * Runs three complete cores on loopback and passes messenger messages between them over real
 * sockets, once in broadcast and once in multicast mode. A message goes out through one core's
 * bridge, arrives at the others' messenger port and ends as a messageReceived signal, which the
 * fixture collects per core. SetUp waits until the cores know each other, because a computer name
 * is turned into an address through the user list.
 */
#include "messages/udpmessengertransport.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Whole cores on loopback, each bridge on its own address and the network's messenger port, talking over
// real sockets.
struct BridgePeers : ::testing::TestWithParam<PeerNetwork::Mode> {
    PeerNetwork net{3, GetParam()};
    // One list per core, indexed like net, so its size has to match the 3 peers above.
    std::vector<std::vector<ReceivedMessage>> shown = std::vector<std::vector<ReceivedMessage>>(3);

    void SetUp() override {
        for (int i = 0; i < net.size(); ++i)
            QObject::connect(
                &net[i].core->privateMessages(), &PrivateMessages::messageReceived,
                [this, i](const ReceivedMessage& message) { shown[size_t(i)].push_back(message); });
        // A core counts itself among its users, so a full list holds net.size() entries. Without
        // this wait a Send to "pc0" could run before that name is known.
        ASSERT_TRUE(WaitFor([this] {
            for (int i = 0; i < net.size(); ++i)
                if (net[i].core->users().UserCount() < net.size())
                    return false;
            return true;
        }));
    }
    MessengerBridge& Bridge(int i) { return net[i].core->messenger(); }
    QStringList Texts(int i) const {
        QStringList texts;
        for (const ReceivedMessage& message : shown[size_t(i)])
            texts << message.text;
        return texts;
    }
    bool Got(int i, const QString& text) {
        return WaitFor([&] { return Texts(i).contains(text); });
    }
};

TEST_P(BridgePeers, AComputerGetsItsMessageAndEverybodyGetsTheOneToAll) {
    auto& transport = static_cast<UdpMessengerTransport&>(Bridge(0).transport());
    EXPECT_EQ(transport.NetbiosPort(), 0);
    // The messenger port follows the network's UDP port, so networks on different UDP ports keep
    // their messenger traffic apart as well.
    EXPECT_EQ(transport.MessengerPort(), net.UdpPort() + 1);
    ASSERT_TRUE(Bridge(0).Listening());

    // Written in lower case on purpose: the name has to match PC0 regardless of case.
    Bridge(1).Send("pc0", "only for PC0");
    ASSERT_TRUE(Got(0, "only for PC0"));
    const ReceivedMessage& message = shown[0].front();
    EXPECT_EQ(message.kind, ReceivedMessage::Messenger);
    EXPECT_EQ(message.caption, "Mesaj Messenger de la  PC1 {PC1}");
    EXPECT_EQ(message.nick, "PC1 {PC1}");

    Bridge(1).Send("*", "for everybody");
    // The sender is included, since its own broadcast comes back to it.
    for (int i : {0, 1, 2})
        EXPECT_TRUE(Got(i, "for everybody")) << i;
    // Everything PC1 sent before the broadcast has arrived by now: PC2 never had the first one.
    EXPECT_EQ(Texts(2), QStringList{"for everybody"});
    EXPECT_EQ(Texts(0), QStringList({"only for PC0", "for everybody"}));
}

TEST_P(BridgePeers, ACopyWithInterceptionOffHearsNothingButStillSends) {
    net[2].core->settings().SetSetting(SettingId::InterceptMessenger, false);
    // The switch is read at start.
    Bridge(2).Stop();
    Bridge(2).Start();
    EXPECT_FALSE(Bridge(2).Listening());
    Bridge(2).Send("PC0", "from the deaf one");
    ASSERT_TRUE(Got(0, "from the deaf one"));
    // Once PC1 and PC0 itself show this broadcast, it has gone out and been delivered, so an empty
    // list at PC2 means that it does not listen.
    Bridge(0).Send("*", "to all");
    ASSERT_TRUE(Got(1, "to all"));
    ASSERT_TRUE(Got(0, "to all"));
    EXPECT_TRUE(Texts(2).isEmpty());
}

// A datagram that is no mailslot write, or bytes past any limit, leave the receiver showing the next good
// one.
TEST_P(BridgePeers, HostileBytesOnTheMessengerPortShowNothing) {
    QUdpSocket hostile;
    ASSERT_TRUE(hostile.bind(QHostAddress("127.0.0.40"), 0));
    const quint16 port = net.UdpPort() + 1;
    // An empty datagram, 20000 equal bytes, a header cut after two bytes and 60000 zero bytes. The
    // good message sent afterwards proves that the receiver still works, and the exact list proves
    // that the junk showed nothing.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray(20000, '\x10'), QByteArray("\x10\x02", 2), QByteArray(60000, '\0')})
        hostile.writeDatagram(bytes, QHostAddress("127.0.0.2"), port);
    Bridge(1).Send("PC0", "after the junk");
    ASSERT_TRUE(Got(0, "after the junk"));
    EXPECT_EQ(Texts(0), QStringList{"after the junk"});
}

INSTANTIATE_TEST_SUITE_P(Modes, BridgePeers,
                         ::testing::Values(PeerNetwork::Mode::Broadcast, PeerNetwork::Mode::Multicast));

} // namespace
