#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/datagramtransport.h"
#include "net/dispatcher.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "net/framelink.h"
#include "net/messagefilter.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

// The receive path on its own: datagrams are handed in as the transport would.
struct ReceiveFixture : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    LocalIdentity local{"me", "MYPC", "mylogon"};
    DatagramTransport transport{settings, "0123456789ABC"};
    Dispatcher dispatcher{settings, catalogue, filter, local};
    FrameLink link{transport, dispatcher, local};
    QList<QByteArray> seen;

    void SetUp() override {
        QObject::connect(&dispatcher, &Dispatcher::dispatched, [this](const Sender& s, const QByteArray& p) {
            seen << s.nick.toUtf8() + "@" + s.sourceIp.toUtf8() + ":" + p;
        });
    }

    static QByteArray Wire(const QByteArray& payload, const QByteArray& nick = "ana") {
        return SealEnvelope(Scramble(BuildFrame({nick, "PC7", "ana", payload})), "KLUDpine");
    }
};

TEST_F(ReceiveFixture, OpensUnscramblesAndCleansTheSender) {
    link.ReceiveDatagram(Wire("TEXT0hi", "a/b[b]c"), "127.0.0.5");
    EXPECT_EQ(seen, QList<QByteArray>{"a_bc@127.0.0.5:TEXT0hi"});
}

TEST_F(ReceiveFixture, GarbageAndTheWrongKeyAreDropped) {
    link.ReceiveDatagram(SealEnvelope(Scramble("0%%0%%0%%COMD/PING"), "KLUDpine"), "127.0.0.5");
    link.ReceiveDatagram(SealEnvelope(Scramble(BuildFrame({"ana", "PC7", "ana", "TEXT0x"})), "other"), "127.0.0.5");
    link.ReceiveDatagram("not an envelope", "127.0.0.5");
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ReceiveFixture, DuplicateFilterRemembersOnlyTheLastDatagram) {
    const QByteArray text = Wire("TEXT0hello");
    const QByteArray ping = Wire("COMD/PING");
    const QByteArray other = Wire("TEXT0other");
    struct Step {
        QByteArray raw;
        const char* from;
        bool dispatched;
    };
    const Step steps[] = {
        {text, "127.0.0.2", true},   // chat line arrives
        {text, "127.0.0.3", false},  // its copy via another broadcast address
        {ping, "127.0.0.2", true},   // a command
        {ping, "127.0.0.3", true},   // commands are filtered per address only
        {ping, "127.0.0.3", false},  // the same copy from the same address
        {text, "127.0.0.2", true},   // A, B, A: the first A is forgotten
        {other, "127.0.0.2", true},
        {text, "127.0.0.2", true},
        {Wire("TEXT0hello"), "127.0.0.2", true}, // the same content sent again has new salts
    };
    int expected = 0;
    for (const Step& step : steps) {
        link.ReceiveDatagram(step.raw, step.from);
        expected += step.dispatched;
        ASSERT_EQ(seen.size(), expected) << "step " << (&step - steps);
    }
}

} // namespace
