/*
 * Sends a file offer from PC0 to PC1 and follows the refusal back to PC0's main page. What the
 * acting peer does to its own state is checked at once, while whatever has to cross the network is
 * polled with WaitFor. The order matters: both peers must know each other before the offer, and
 * the line recorder is connected before anything can be reported.
 */
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two whole peers on loopback: an offer reaches the other's inbox through the real dispatcher, and
// deleting it there reports back that the file was not taken.
TEST(FileOffersAcrossPeers, AnOfferArrivesAndItsDeletionIsReported) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    // Each peer counts itself too, so two users means they have found each other; without the
    // wait, FindUser below could return null.
    ASSERT_TRUE(WaitFor(
        [&] { return net[0].core->users().UserCount() == 2 && net[1].core->users().UserCount() == 2; }));
    QStringList mainLines;
    QObject::connect(&net[0].core->pages(), &ChatPages::lineAppended,
                     [&](int page, int, const QString& text, const QString&, const QString&) {
                         if (page == ChatPages::kMain)
                             mainLines << text;
                     });
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("twelve bytes");
    // Closing flushes the 12 bytes to disk, so the offer reads the full size.
    file.close();

    const TBasicUserData* receiver = net[0].core->users().FindUser("PC1");
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(net[0].core->fileOffers().SendFileOffer({receiver}, QString(), path));
    EXPECT_EQ(net[0].core->outbox().Count(), 1);
    EXPECT_TRUE(net[0].core->outbox().IsOfferedTo(path, receiver->ip));

    Inbox& inbox = net[1].core->inbox();
    ASSERT_TRUE(WaitFor([&] { return inbox.Count() == 1; }));
    const InboxEntry entry = inbox.Entries().front();
    EXPECT_EQ(entry.name, QByteArray("notes.txt"));
    EXPECT_EQ(entry.remotePath, path.toUtf8());
    EXPECT_EQ(entry.size, 12);
    EXPECT_EQ(entry.computer, QString("PC0"));

    ASSERT_TRUE(net[1].core->fileOffers().DeleteInboxEntry(entry.id));
    EXPECT_EQ(inbox.Count(), 0);
    ASSERT_TRUE(WaitFor([&] { return mainLines.join('\n').contains("PC1 nu a primit fisierul: notes.txt"); }))
        << mainLines.join('\n').toStdString();
}

} // namespace
