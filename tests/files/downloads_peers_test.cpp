/*
 * Runs whole chat peers on loopback inside one process and follows a file offer from SendFileOffer
 * through the receiver's inbox to a download from the offering peer. The receiver starts a
 * download with the inbox entry's id and a target path, and learns the outcome from the finished
 * signal. Since messages and results arrive while events are processed, each step waits with
 * WaitFor for the previous one to show. The last test restarts a peer's network while its TCP port
 * is occupied.
 */
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include "settings/settingids.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kFreeNames = 2010;    // Setings/Download/Misc/Option1
constexpr int kSenderFolder = 2016; // Setings/Download/Misc/Option7

QByteArray RandomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded with the size, so the same size gives the same bytes in each run and a failure can be
    // repeated.
    QRandomGenerator generator(size);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable file gets its own marker, so it cannot pass for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Two whole peers on loopback: an offered file is fetched from the offering peer's running file server
// into a sub-folder named after the sender, under a free name beside an existing file, byte for byte; the
// receipt reaches the sender and the entry leaves the inbox.
TEST(DownloadsAcrossPeers, AnOfferedFileIsFetchedWholeAndReported) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    // Both peers have to know each other before an offer can be addressed; until then the lookup
    // of "PC1" below could find nobody.
    ASSERT_TRUE(WaitFor(
        [&] { return net[0].core->users().UserCount() == 2 && net[1].core->users().UserCount() == 2; }));
    ASSERT_NE(net[0].core->FileServerPort(), 0);
    QStringList senderLines;
    // Connected before the offer goes out, so the receipt line at the end cannot be missed.
    QObject::connect(&net[0].core->pages(), &ChatPages::lineAppended,
                     [&](int page, int, const QString& text, const QString&, const QString&) {
                         if (page == ChatPages::kMain)
                             senderLines << text;
                     });

    QTemporaryDir source;
    const QString path = source.filePath("big.bin");
    // Several blocks and an odd tail.
    const QByteArray content = RandomBytes(5 * 65536 + 123);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed before the offer is made, so the complete file is on disk when it is offered.
    file.close();
    const TBasicUserData* receiver = net[0].core->users().FindUser("PC1");
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(net[0].core->fileOffers().SendFileOffer({receiver}, QString(), path));

    ChatCore& core = *net[1].core;
    ASSERT_TRUE(WaitFor([&] { return core.inbox().Count() == 1; }));
    // A copy, because the inbox drops its own entry once the download completes.
    const InboxEntry entry = core.inbox().Entries().front();
    // The sender folder setting shapes the proposed path, and the free name setting makes Start
    // avoid an existing file, so both are set before either call.
    core.settings().SetSetting(kFreeNames, true);
    core.settings().SetSetting(kSenderFolder, true);
    QTemporaryDir target;
    const QString proposed = core.downloads().ProposedPath(entry, target.path());
    EXPECT_EQ(proposed, target.path() + "/" + entry.nick + "/big.bin");
    // The folder is made by hand only so that a file can already occupy the proposed name.
    ASSERT_TRUE(QDir().mkpath(target.path() + "/" + entry.nick));
    QFile existing(proposed);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // Empty until the signal arrives, which keeps "not finished yet" apart from each real result.
    std::optional<ClientThread::Result> result;
    QString written;
    QObject::connect(&core.downloads(), &Downloads::finished,
                     [&](quint64, ClientThread::Result r, const QString& local) {
                         result = r;
                         written = local;
                     });
    // As a download window does: the entry is busy before the download starts.
    core.inbox().SetWindowOpen(entry.id, true);
    // Start settles the final name: big.bin is taken by the file written above, so it returns
    // big(2).bin, and that path must come back in the finished signal.
    const std::optional<QString> started = core.downloads().Start(entry.id, proposed);
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, target.path() + "/" + entry.nick + "/big(2).bin");
    // Checked while the first download has not yet been reported as finished; a second Start for
    // the same entry must return nothing.
    EXPECT_FALSE(core.downloads().Start(entry.id, proposed)) << "one download per entry";
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, ClientThread::Result::Complete);
    EXPECT_EQ(written, *started);
    // Compared inside EXPECT_TRUE so that a mismatch does not print some 320 KB of binary data.
    EXPECT_TRUE(ReadAll(written) == content);
    EXPECT_EQ(ReadAll(proposed), QByteArray("keep me"));
    EXPECT_EQ(core.inbox().Count(), 0) << "deleted after a complete download by default, window or not";
    // The receipt still has to travel back to the sender, so it gets its own wait after the
    // download has finished.
    ASSERT_TRUE(WaitFor([&] { return senderLines.join('\n').contains("a primit fisierul: big.bin"); }))
        << senderLines.join('\n').toStdString();
}

// A file the peer does not offer is not handed out: the download ends unavailable, nothing is reported
// and the entry stays for another try.
TEST(DownloadsAcrossPeers, AWithdrawnOfferIsUnavailableAndTheEntryStays) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor(
        [&] { return net[0].core->users().UserCount() == 2 && net[1].core->users().UserCount() == 2; }));
    QTemporaryDir source;
    const QString path = source.filePath("a.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some bytes");
    file.close();
    ASSERT_TRUE(net[0].core->fileOffers().SendFileOffer({FileOffers::kEverybody}, QString(), path));
    ChatCore& core = *net[1].core;
    ASSERT_TRUE(WaitFor([&] { return core.inbox().Count() == 1; }));
    // Cancelled only after the entry has reached the inbox: the receiver still holds the offer
    // while the sender no longer stands by it, which is the state under test.
    net[0].core->outbox().CancelAll();

    std::optional<ClientThread::Result> result;
    QObject::connect(&core.downloads(), &Downloads::finished,
                     [&](quint64, ClientThread::Result r, const QString&) { result = r; });
    QTemporaryDir target;
    const quint64 id = core.inbox().Entries().front().id;
    ASSERT_TRUE(core.downloads().Start(id, target.filePath("a.txt")));
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, ClientThread::Result::Unavailable);
    // Must be an ASSERT, since the next lines read the front entry.
    ASSERT_EQ(core.inbox().Count(), 1);
    EXPECT_FALSE(core.inbox().Entries().front().answered);
    EXPECT_FALSE(core.inbox().Entries().front().windowOpen) << "free again for another try";
}

// A TCP port taken by another program leaves the chat running and says why files cannot be fetched.
TEST(DownloadsAcrossPeers, ATakenTcpPortKeepsTheChatAndIsShown) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    const quint16 tcpPort = quint16(core.settings().GetInt(SettingId::TcpPort));
    // Shows that the file server really held the configured port, so the 0 expected later means a
    // change and not a port that was never open.
    ASSERT_EQ(core.FileServerPort(), tcpPort);
    // Stopping the network releases the port, without which the other server could not listen on
    // it.
    core.network().StopNetwork();
    EXPECT_EQ(core.FileServerPort(), 0) << "closed with the network";
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress("127.0.0.2"), tcpPort));
    QStringList lines;
    // Connected between stop and restart, so the collected lines come from the restart.
    QObject::connect(&core.pages(), &ChatPages::lineAppended,
                     [&](int page, int, const QString& text, const QString&, const QString&) {
                         if (page == ChatPages::kMain)
                             lines << text;
                     });
    // Starting succeeds although the file server cannot open its port: FileServerPort stays 0
    // while the chat transport is open.
    ASSERT_TRUE(core.network().StartNetwork());
    EXPECT_EQ(core.FileServerPort(), 0);
    EXPECT_TRUE(core.network().transport().IsOpen());
    EXPECT_TRUE(lines.join('\n').contains(QString("could not open TCP port %1").arg(tcpPort)))
        << lines.join('\n').toStdString();
}

} // namespace
