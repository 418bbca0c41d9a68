/*
 * Follows one picture offer through complete ChatCore instances in a single process. The offer
 * puts a temporary JPEG and an outbox entry on one side and an inbox entry on the other; Downloads
 * then fetches by that entry's id, and a report travels back. Each stage crosses the network, so
 * the test waits for its effect before going on.
 */
#include "support/files.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include "files/fileoffercodec.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three whole peers on loopback: peer 0 offers a picture to peer 1. A forged receipt from peer 2 naming
// the same file deletes nothing; peer 1 fetches the picture, reports it, its inbox entry goes, and the
// report deletes peer 0's temporary file.
TEST(PictureOfferAcrossPeers, ThePictureIsFetchedAndItsReceiptDeletesIt) {
    PeerNetwork net(3, PeerNetwork::Mode::Broadcast);
    // Both FindUser calls below depend on the peers knowing each other, so nothing is offered
    // until each lists all three users, itself included.
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 3; ++i)
            if (net[i].core->users().UserCount() != 3)
                return false;
        return true;
    }));
    ChatCore& offering = *net[0].core;
    ChatCore& receiving = *net[1].core;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 250));
    const TBasicUserData* user = offering.users().FindUser("PC1");
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(offering.pictureOffer().SendScreen1Click(picture, user));
    ASSERT_EQ(offering.outbox().Count(), 1);
    // Taken as a copy, because the path is still needed at the very end.
    const OutboxEntry offered = offering.outbox().Entries().front();
    const QString name = "Picture" + offering.network().Local().nick + ".jpg";
    EXPECT_EQ(offered.kind, 2);
    EXPECT_EQ(offered.name, name);
    EXPECT_EQ(offered.path, offering.TempDir() + "tmpVCTYR");
    // Read now, since the file will be gone once the receipt has arrived.
    const QByteArray jpeg = ReadAll(offered.path);
    ASSERT_FALSE(jpeg.isEmpty());

    ASSERT_TRUE(WaitFor([&] { return receiving.inbox().Count() == 1; }));
    const InboxEntry entry = receiving.inbox().Entries().front();
    // The kind arrives as the character '2', where the outbox holds the number 2.
    EXPECT_EQ(entry.kind, '2');
    EXPECT_EQ(entry.name, name.toUtf8());
    EXPECT_EQ(entry.remotePath, offered.path.toUtf8());
    EXPECT_EQ(net[2].core->inbox().Count(), 0) << "offered to one user only";

    // Any peer can name the path in a report; only the recipient's deletes the picture.
    const QByteArray forged = FileOfferCodec::BuildReport({'1', '2', entry.name, entry.remotePath});
    const TBasicUserData* victim = net[2].core->users().FindUser("PC0");
    ASSERT_NE(victim, nullptr);
    net[2].network().SendDatagram(victim->replyAddress.toUtf8(), forged);
    // Without this wait the file might still exist merely because the report had not arrived yet.
    ASSERT_TRUE(net.WaitAllReceived(forged, {0}));
    EXPECT_TRUE(QFileInfo::exists(offered.path));

    std::optional<ClientThread::Result> result;
    QString written;
    // Connected before Start so the end of the download cannot be missed. The signal also tells
    // which local path was written, and that path is the one read back.
    QObject::connect(&receiving.downloads(), &Downloads::finished,
                     [&](quint64, ClientThread::Result r, const QString& local) {
                         result = r;
                         written = local;
                     });
    QTemporaryDir target;
    ASSERT_TRUE(receiving.downloads().Start(entry.id, target.filePath("picture.jpg")));
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, ClientThread::Result::Complete);
    EXPECT_TRUE(ReadAll(written) == jpeg);
    QImage decoded;
    // Equal bytes show a faithful transfer; decoding shows that they were a JPEG of the original
    // 120 by 80 pixels.
    EXPECT_TRUE(decoded.loadFromData(ReadAll(written), "JPEG"));
    EXPECT_EQ(decoded.size(), picture.size());
    EXPECT_EQ(receiving.inbox().Count(), 0) << "a picture's entry always goes once it is in";
    // Peer 0 deletes the file only after the report has crossed the network, hence a wait here and
    // a direct check for the inbox.
    ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(offered.path); }))
        << "the recipient's receipt deletes the temporary picture";
}

} // namespace
