/*
 * Sends private messages between whole chat cores joined by a PeerNetwork and checks both ends:
 * datagrams, #Main lines and archive records. ThreePeers collects the last two per peer, and its
 * tests run over broadcast and multicast. Delivery takes time, so they wait until the users are
 * listed, then for datagrams and confirmations, and let the network settle before counting
 * exactly. The last test keeps the real archive and reads the file it writes.
 */
#include "messages/privatemessages.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Mode = PeerNetwork::Mode;

struct Record {
    QString direction, nick, text, address, computer;
};

// Three peers that all know each other, each with its archive records and #Main lines collected.
struct ThreePeers {
    PeerNetwork net;
    // The 3 is a size, not an element: three empty lists, indexed by peer.
    std::vector<std::vector<Record>> records{3};
    std::vector<QStringList> mainLines{3};

    explicit ThreePeers(Mode mode) : net(3, mode) {
        for (int i = 0; i < 3; ++i) {
            ChatCore& core = *net[i].core;
            // Replaces whatever archive hook the core had, so these records stay in memory. The
            // lambdas hold this, so a ThreePeers has to stay where it was built.
            core.privateMessages().addArchiveRecord = [this, i](const QString& direction, const QString& nick,
                                                                const QString& text, const QString& address,
                                                                const QString& computer) {
                records[size_t(i)].push_back({direction, nick, text, address, computer});
            };
            QObject::connect(&core.pages(), &ChatPages::lineAppended,
                             [this, i](int page, int, const QString& text, const QString&, const QString&) {
                                 if (page == ChatPages::kMain)
                                     mainLines[size_t(i)] << text;
                             });
        }
    }
    // Each core lists itself too, so three peers mean a count of three everywhere. Sending earlier
    // could miss recipients.
    bool AllKnown() {
        return WaitFor([this] {
            for (int i = 0; i < 3; ++i)
                if (net[i].core->users().UserCount() != 3)
                    return false;
            return true;
        });
    }
    // Counts lines, not occurrences: a line that has the part twice adds one.
    int LinesWith(int peer, const QString& part) const {
        int n = 0;
        for (const QString& line : mainLines[size_t(peer)])
            n += line.contains(part);
        return n;
    }
};

class AcrossPeers : public ::testing::TestWithParam<Mode> {};

TEST_P(AcrossPeers, TheSendButtonWithThreeTickedUsersSendsThreeMesgAndEachIsConfirmed) {
    ThreePeers peers(GetParam());
    ASSERT_TRUE(peers.AllKnown());
    PrivateMessages& pm = peers.net[0].core->privateMessages();

    // AllUsers ticks the sender's own row as well, which is why peer 0 is among the receivers and
    // one of the three confirmations is its own.
    const std::vector<RecipientRow> rows = pm.FillRecipients(RecipientSelection::AllUsers, {}, {});
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_TRUE(pm.ButtonSendClick(rows, "hello all"));

    ASSERT_TRUE(peers.net.WaitAllReceived("MESGhello all", {0, 1, 2}));
    // Three confirmations come back, one line each.
    ASSERT_TRUE(WaitFor([&] { return peers.LinesWith(0, " a primit mesajul. ") == 3; }));
    // The waits end as soon as the expected number is there. A duplicate could still be on its
    // way, so the exact counts are taken after settling.
    ASSERT_TRUE(peers.net.Settle());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(peers.net[i].Count("MESGhello all"), 1) << i;
    EXPECT_EQ(peers.net[0].Count("COMD/OK"), 3);
    for (const char* name : {"PC0", "PC1", "PC2"})
        EXPECT_EQ(peers.LinesWith(0, QString(name) + " a primit mesajul. " + name + " este \"Aici\""), 1)
            << name;

    ASSERT_EQ(peers.records[0].size(), 4u); // three out, and the own copy in
    int out = 0;
    for (const Record& r : peers.records[0]) {
        if (r.direction != "out")
            continue;
        ++out;
        EXPECT_EQ(r.text, "hello all");
        // Looked up by the record's computer, so the check does not depend on the order in which
        // the rows were sent.
        const TBasicUserData* user = peers.net[0].core->users().FindUser(r.computer);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(r.nick, user->nick);
        EXPECT_EQ(r.address, user->replyAddress);
    }
    EXPECT_EQ(out, 3);
    // The receivers show it on #Main (the default place) and archive it with the sender's IP.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(peers.LinesWith(i, "[PC0] hello all"), 1) << i;
        ASSERT_EQ(peers.records[size_t(i)].size(), 1u);
        EXPECT_EQ(peers.records[size_t(i)][0].direction, "in");
        EXPECT_EQ(peers.records[size_t(i)][0].address, "127.0.0.2");
        EXPECT_EQ(peers.records[size_t(i)][0].computer, "PC0");
    }
}

TEST_P(AcrossPeers, MsgFromTheInputLineSendsEachNamedUserAnMsegAndShowsEachConfirmation) {
    ThreePeers peers(GetParam());
    ASSERT_TRUE(peers.AllKnown());
    ChatCore& core = *peers.net[0].core;

    // "pc1" differs from "PC1" in case alone and is dropped as a repeat, so two datagrams go out,
    // while the line shown keeps the list as typed.
    ASSERT_TRUE(core.commandLine().Submit("/msg PC1, pc1, PC2 psst"));
    ASSERT_TRUE(peers.net.WaitAllReceived("MSEGpsst", {1, 2}));
    ASSERT_TRUE(WaitFor([&] { return peers.LinesWith(0, " a primit mesajul. ") == 2; }));
    ASSERT_TRUE(peers.net.Settle());
    // Peer 0 is not named, so unlike with the ticked rows above it gets no copy, and its records
    // stay at two.
    EXPECT_EQ(peers.net[0].Count("MSEGpsst"), 0);
    EXPECT_EQ(peers.net[1].Count("MSEGpsst"), 1);
    EXPECT_EQ(peers.net[2].Count("MSEGpsst"), 1);
    EXPECT_EQ(peers.LinesWith(0, "Mesaj--> [ PC1, pc1, PC2 ] : psst"), 1);
    EXPECT_EQ(peers.LinesWith(1, "[PC0] psst"), 1);
    EXPECT_EQ(peers.LinesWith(2, "[PC0] psst"), 1);
    EXPECT_EQ(peers.records[0].size(), 2u);
}

// Without the name function the two runs would carry an index instead of their mode.
INSTANTIATE_TEST_SUITE_P(PrivateMessages, AcrossPeers, ::testing::Values(Mode::Broadcast, Mode::Multicast),
                         [](const auto& info) {
                             return info.param == Mode::Broadcast ? "Broadcast" : "Multicast";
                         });

} // namespace

namespace {

// The real archive, not a collecting hook: both sides have the message in memory and, soon after, on disk.
TEST(PrivateMessagesArchive, BothSidesArchiveTheMessageAndWriteItSoonAfter) {
    PeerNetwork net(2, Mode::Broadcast);
    ASSERT_TRUE(WaitFor(
        [&] { return net[0].core->users().UserCount() == 2 && net[1].core->users().UserCount() == 2; }));
    ASSERT_TRUE(net[0].core->commandLine().Submit("/msg PC1 kept"));
    ASSERT_TRUE(net.WaitAllReceived("MSEGkept", {1}));
    for (int i = 0; i < 2; ++i) {
        MessageArchive& archive = net[i].core->archive();
        // The record is in memory before the write is done, so both are awaited; a file opened
        // after the first alone might not have the message yet.
        ASSERT_TRUE(WaitFor([&] { return archive.Records().size() == 1u && archive.WritesCompleted() > 0; }))
            << i;
        // Peer 0 sent the message and peer 1 received it, so the same text is filed with opposite
        // directions.
        EXPECT_EQ(MessageArchive::Attribute(archive.Records().front().node, "type"), i == 0 ? "out" : "in");
        QFile file(archive.FilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << archive.FilePath().toStdString();
        EXPECT_TRUE(file.readAll().contains(">kept</message>")) << i;
    }
}

} // namespace
