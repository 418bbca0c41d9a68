#include "app/clock.h"
#include "messages/udpmessengertransport.h"
#include "net/datagramtransport.h"
#include "net/readturn.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A burst of datagrams queued on a socket before the program gets to it, as a storm leaves them, each costing
// the receiver a few milliseconds: the receiver must let the event loop run its other work before it has
// handled them all.
struct Burst {
    static constexpr int kCount = 60;
    static constexpr int kCostMs = 3; // 180 ms for the whole burst, several turns

    int received = 0;
    int receivedWhenTheLoopRan = -1;

    // Counts what the signal delivers, spending kCostMs on each; the first delivery asks the event loop to
    // note the count when it next gets to run something else.
    template <typename Transport> void Watch(Transport& transport) {
        QObject::connect(&transport, &Transport::datagramReceived, [this](const QByteArray&, const QString&) {
            if (received++ == 0)
                QTimer::singleShot(0, [this] { receivedWhenTheLoopRan = received; });
            QElapsedTimer cost;
            cost.start();
            while (!cost.hasExpired(kCostMs)) {
            }
        });
    }

    // Sends the burst at once; all of it sits in the receiver's socket before it reads one.
    static void Send(quint16 port) {
        QUdpSocket sender;
        ASSERT_TRUE(sender.bind(QHostAddress("127.0.0.3"), 0));
        for (int i = 0; i < kCount; ++i)
            sender.writeDatagram("datagram " + QByteArray::number(i), QHostAddress("127.0.0.2"), port);
    }

    void Check(quint16 port) {
        ASSERT_TRUE(WaitFor([&] { return received == kCount; })) << received;
        EXPECT_GE(receivedWhenTheLoopRan, 1);
        // One turn's worth, and never the whole burst.
        EXPECT_LE(receivedWhenTheLoopRan, ReadTurn::kMaxMs / kCostMs + 1);
        // After the burst the socket still tells of what comes next.
        QUdpSocket late;
        late.writeDatagram("late", QHostAddress("127.0.0.2"), port);
        EXPECT_TRUE(WaitFor([&] { return received == kCount + 1; })) << received;
    }
};

std::unique_ptr<Settings> SettingsOnPort(ManualClock& clock, quint16 port) {
    auto settings = std::make_unique<Settings>(clock);
    settings->LoadXml("<VelkChat/>");
    settings->SetSetting(SettingId::UdpPort, port);
    settings->SetSetting(SettingId::TcpPort, port + 1);
    settings->SetSetting(SettingId::Binding, QStringLiteral("127.0.0.2"));
    settings->SetSetting(SettingId::MessengerPort, port);
    settings->SetSetting(SettingId::NetbiosPort, 0);
    return settings;
}

TEST(ReadTurn, AStormOnTheChatPortLeavesTheEventLoopRunningBetweenTurns) {
    ManualClock clock;
    const quint16 port = PeerNetwork::FreshPortPair();
    const std::unique_ptr<Settings> settings = SettingsOnPort(clock, port);
    DatagramTransport transport(*settings, "0123456789ABC");
    ASSERT_TRUE(transport.Open());
    Burst burst;
    burst.Watch(transport);
    Burst::Send(port);
    burst.Check(port);
}

TEST(ReadTurn, AStormOnTheMessengerPortLeavesTheEventLoopRunningBetweenTurns) {
    ManualClock clock;
    const quint16 port = PeerNetwork::FreshPortPair();
    const std::unique_ptr<Settings> settings = SettingsOnPort(clock, port);
    UdpMessengerTransport transport(*settings);
    ASSERT_TRUE(transport.Open(true));
    Burst burst;
    burst.Watch<MessengerTransport>(transport);
    Burst::Send(port);
    burst.Check(port);
}

} // namespace
