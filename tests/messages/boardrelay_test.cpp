/*
 * Checks that BoardRelay pairs a newcomer's address with many computers in portions and keeps a
 * bound on what is waiting. With nothing queued, Relay sends up to kPerTurn pairs at once through
 * the callback and leaves the rest to later turns of the event loop; Waiting counts the pairs
 * still to go. The fixture's callback only notes each pair in sent.
 */
#include "messages/boardrelay.h"
#include "support/waitfor.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

QStringList Computers(const QString& prefix, int count) {
    QStringList computers;
    for (int i = 0; i < count; ++i)
        computers << prefix + QString::number(i);
    return computers;
}

struct Relayed : ::testing::Test {
    std::vector<std::pair<QByteArray, QString>> sent;
    BoardRelay relay{
        [this](const QByteArray& target, const QString& computer) { sent.emplace_back(target, computer); }};
};

TEST_F(Relayed, ASmallBoardGoesOutAtOnceALargeOneInTurnsWithTheEventLoopBetween) {
    relay.Relay("10.0.0.5", Computers("S", 3));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], std::make_pair(QByteArray("10.0.0.5"), QString("S2")));

    sent.clear();
    int sentWhenTheLoopRan = -1;
    // Queued before the relay starts, so it fires ahead of the second turn and sees exactly one
    // portion sent.
    QTimer::singleShot(0, [&] { sentWhenTheLoopRan = int(sent.size()); });
    relay.Relay("10.0.0.6", Computers("L", 3 * BoardRelay::kPerTurn + 7));
    EXPECT_EQ(int(sent.size()), BoardRelay::kPerTurn);
    ASSERT_TRUE(WaitFor([&] { return relay.Waiting() == 0; }));
    EXPECT_EQ(sentWhenTheLoopRan, BoardRelay::kPerTurn);
    ASSERT_EQ(int(sent.size()), 3 * BoardRelay::kPerTurn + 7);
    for (int i = 0; i < int(sent.size()); ++i)
        EXPECT_EQ(sent[size_t(i)].second, QString("L%1").arg(i));
}

// A newcomer announcing itself again and again, or many inventing themselves, cannot pile up relays.
TEST_F(Relayed, ANewcomerWaitingIsNotQueuedTwiceAndTheQueueIsBounded) {
    relay.Relay("10.0.0.5", Computers("A", 2 * BoardRelay::kPerTurn));
    relay.Relay("10.0.0.5", Computers("A", 2 * BoardRelay::kPerTurn));
    relay.Relay("10.0.0.7", Computers("B", 10));
    // The first relay sent kPerTurn of its pairs and left as many; the repeat for the same
    // newcomer added nothing, and the 10 for the other one wait behind.
    EXPECT_EQ(relay.Waiting(), BoardRelay::kPerTurn + 10);
    // Newcomers past the bound get no relay at all; a smaller one that still fits does.
    for (int i = 0; relay.Waiting() + 1000 <= BoardRelay::kMaxWaiting; ++i)
        relay.Relay("10.1.0." + QByteArray::number(i), Computers("C", 1000));
    const int full = relay.Waiting();
    // One pair more than there is room for: the relay is refused whole, not cut to fit.
    relay.Relay("10.2.0.1", Computers("D", BoardRelay::kMaxWaiting - full + 1));
    EXPECT_EQ(relay.Waiting(), full);
    relay.Relay("10.2.0.2", Computers("E", BoardRelay::kMaxWaiting - full));
    EXPECT_EQ(relay.Waiting(), BoardRelay::kMaxWaiting);

    // Once sent, the same newcomer may be served again.
    relay.Clear();
    EXPECT_EQ(relay.Waiting(), 0);
    sent.clear();
    relay.Relay("10.0.0.5", Computers("A", 1));
    EXPECT_EQ(sent.size(), 1u);
    // The condition never holds, so the event loop gets time in which a leftover turn would send.
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(sent.size(), 1u) << "a cleared relay went on";
}

} // namespace
