#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

using Mode = PeerNetwork::Mode;

// What a peer's board holds, as "computer nick: text" in board order.
QStringList Board(ChatCore& core) {
    QStringList entries;
    const MessageBoard& board = core.board();
    for (int i = 0; i < board.Count(); ++i)
        entries << board.Entry(i).computer + " " + board.Entry(i).nick + ": " + board.Entry(i).message;
    return entries;
}

class BoardBothModes : public ::testing::TestWithParam<Mode> {};

TEST_P(BoardBothModes, APeerStartingLaterGetsEveryEntryOfflineAuthorsIncludedAndABlankEntryGoesEverywhere) {
    PeerNetwork net(3, GetParam());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(net[i].started) << i;
    net[0].core->board().SetOwnBoardMessage("from zero");
    net[1].core->board().SetOwnBoardMessage("from one");
    const QStringList both = {"PC0 PC0: from zero", "PC1 PC1: from one"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WaitFor([&] { return Board(*net[i].core) == both; }))
            << i << Board(*net[i].core).join('|').toStdString();

    // The author of the first entry leaves; the others keep the entry.
    net[0].network().StopNetwork();
    ASSERT_TRUE(WaitFor(
        [&] { return !net[1].core->users().FindUser("PC0") && !net[2].core->users().FindUser("PC0"); }));
    EXPECT_EQ(Board(*net[1].core), both);
    EXPECT_TRUE(Board(*net[0].core).isEmpty()); // disconnecting empties the board

    // Peer 2 starts again with an empty board: the author still here sends its own entry, and the
    // offline author's entry comes from whoever holds it.
    net[2].network().StopNetwork();
    EXPECT_TRUE(Board(*net[2].core).isEmpty());
    ASSERT_TRUE(net[2].network().StartNetwork());
    ASSERT_TRUE(WaitFor([&] { return Board(*net[2].core).size() == 2; }))
        << Board(*net[2].core).join('|').toStdString();
    ASSERT_TRUE(net.Settle(1));
    QStringList sorted = Board(*net[2].core);
    sorted.sort();
    EXPECT_EQ(sorted, both);

    // A blank entry removes it on every peer still there.
    net[1].core->board().DelMsg1Click();
    for (int i : {1, 2})
        ASSERT_TRUE(WaitFor([&] { return Board(*net[i].core) == QStringList{"PC0 PC0: from zero"}; })) << i;
}

INSTANTIATE_TEST_SUITE_P(Board, BoardBothModes, ::testing::Values(Mode::Broadcast, Mode::Multicast),
                         [](const auto& info) {
                             return info.param == Mode::Broadcast ? "Broadcast" : "Multicast";
                         });

TEST(BoardNetwork, AnAuthorsNewNickFollowsItsEntry) {
    PeerNetwork net(2, Mode::Broadcast);
    net[0].core->board().SetOwnBoardMessage("hello");
    ASSERT_TRUE(WaitFor([&] { return Board(*net[1].core) == QStringList{"PC0 PC0: hello"}; }));
    ASSERT_TRUE(WaitFor([&] { return net[1].core->users().FindUser("PC0") != nullptr; }));
    net[0].core->localUser().SetNick(3, "Ana");
    for (int i : {0, 1})
        ASSERT_TRUE(WaitFor([&] { return Board(*net[i].core) == QStringList{"PC0 Ana: hello"}; }))
            << i << Board(*net[i].core).join('|').toStdString();
}

} // namespace
