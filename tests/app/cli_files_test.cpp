#include "files/fileoffercodec.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Settings(const QString& own, quint16 port) {
    return QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort><Binding>%3"
                   "</Binding><BroadcastList>127.0.0.2\a127.0.0.3</BroadcastList></Connection></Setings>"
                   "</VelkChat>")
        .arg(port)
        .arg(port + 1)
        .arg(own)
        .toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A terminal peer with --json on 127.0.0.2 and a core in this process on 127.0.0.3, same ports.
struct FilePeers {
    quint16 port = PeerNetwork::FreshPortPair();
    QTemporaryDir cliHome;
    QTemporaryDir coreHome;
    QTemporaryDir downloads;
    QProcess process;
    QByteArray out;
    ManualClock clock;
    std::unique_ptr<ChatCore> core;
    QStringList coreLines;

    explicit FilePeers(bool json = true) {
        WriteFile(cliHome.filePath("VELKOptions.xml"), Settings("127.0.0.2", port));
        WriteFile(coreHome.filePath("VELKOptions.xml"), Settings("127.0.0.3", port));
        process.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
        QStringList arguments{"--home", cliHome.path(), "--download-dir", downloads.path()};
        if (json)
            arguments << "--json";
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~FilePeers() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        if (core)
            core->network().StopNetwork();
    }
    bool StartCore() {
        core = std::make_unique<ChatCore>(coreHome.path(), clock);
        core->SetSystemNames("PCX", "userx");
        QObject::connect(&core->pages(), &ChatPages::lineAppended,
                         [this](int page, int, const QString& text, const QString&, const QString&) {
                             if (page == ChatPages::kMain)
                                 coreLines << text;
                         });
        core->FormCreate();
        return core->NetworkStarted();
    }
    bool Wait(const QByteArray& part) {
        return WaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains(part);
            },
            15000);
    }
    // The JSON objects printed so far with this type (and event, when given).
    QList<QJsonObject> Objects(const QString& type, const QString& event = {}) const {
        QList<QJsonObject> found;
        for (const QByteArray& line : out.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object["type"].toString() == type && (event.isEmpty() || object["event"].toString() == event))
                found << object;
        }
        return found;
    }
};

// Files both ways between a terminal peer and another peer: the terminal's offer is fetched from its file
// server, and a file offered to it is listed, fetched with ::get (progress, then the end) and reported.
TEST(CliFiles, OfferedFilesTravelBothWaysByteForByte) {
    FilePeers peers;
    ASSERT_TRUE(peers.Wait("running")) << peers.out.constData();
    ASSERT_TRUE(peers.StartCore());
    ChatCore& core = *peers.core;
    ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 2; }, 10000));

    // The terminal offers a file whose name has a blank, to everybody.
    QTemporaryDir source;
    const QByteArray small = "bytes from the terminal peer\n";
    const QString smallPath = source.filePath("my notes.txt");
    ASSERT_TRUE(WriteFile(smallPath, small));
    peers.process.write("::offer * " + smallPath.toUtf8() + "\n::outbox\n");
    ASSERT_TRUE(peers.Wait("\"type\":\"outbox\"}\n")) << peers.out.constData();
    const QJsonObject outbox = peers.Objects("outbox").front();
    EXPECT_EQ(outbox["path"].toString(), smallPath);
    EXPECT_EQ(outbox["ips"].toString(), QString("*"));
    ASSERT_TRUE(WaitFor([&] { return core.inbox().Count() == 1; }, 10000));
    std::optional<ClientThread::Result> result;
    QObject::connect(&core.downloads(), &Downloads::finished,
                     [&](quint64, ClientThread::Result r, const QString&) { result = r; });
    QTemporaryDir received;
    const QString smallTarget = received.filePath("copy.txt");
    ASSERT_TRUE(core.downloads().Start(core.inbox().Entries().front().id, smallTarget));
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, ClientThread::Result::Complete);
    EXPECT_EQ(ReadAll(smallTarget), small);
    ASSERT_TRUE(peers.Wait("a primit fisierul: my notes.txt")) << peers.out.constData();

    // The other way: several blocks, fetched by ::get into the --download-dir.
    QByteArray big(3 * 65536 + 7, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : big)
        c = char(generator.bounded(256));
    const QString bigPath = source.filePath("big.bin");
    ASSERT_TRUE(WriteFile(bigPath, big));
    const TBasicUserData* terminal = core.users().FindUserByIp("127.0.0.2");
    ASSERT_NE(terminal, nullptr);
    ASSERT_TRUE(core.fileOffers().SendFileOffer({terminal}, QString(), bigPath));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: big.bin")) << peers.out.constData();
    peers.process.write("::inbox\n");
    // The caption ends the listing: the first entry's line can come in a read of its own.
    ASSERT_TRUE(peers.Wait("Inbox {2}")) << peers.out.constData();
    // The terminal also heard its own offer to everybody: the entries are told apart by name.
    QJsonObject entry;
    for (const QJsonObject& object : peers.Objects("inbox"))
        if (object["name"].toString() == "big.bin")
            entry = object;
    ASSERT_FALSE(entry.isEmpty()) << peers.out.constData();
    EXPECT_EQ(entry["size"].toString(), QString::number(big.size()));
    EXPECT_EQ(entry["ip"].toString(), QString("127.0.0.3"));
    peers.process.write("::get " + entry["id"].toString().toUtf8() + "\n");
    ASSERT_TRUE(peers.Wait("\"event\":\"finished\"")) << peers.out.constData();
    const QJsonObject end = peers.Objects("download", "finished").front();
    EXPECT_EQ(end["id"], entry["id"]);
    EXPECT_EQ(end["result"].toString(), QString("complete"));
    EXPECT_EQ(end["path"].toString(), QDir(peers.downloads.path()).filePath("big.bin"));
    EXPECT_TRUE(ReadAll(end["path"].toString()) == big);
    const QList<QJsonObject> progress = peers.Objects("progress");
    ASSERT_FALSE(progress.isEmpty()) << peers.out.constData();
    EXPECT_EQ(progress.back()["percent"].toInt(), 100);
    EXPECT_TRUE(progress.back()["caption"].toString().endsWith("[100%]"))
        << progress.back()["caption"].toString().toStdString();
    ASSERT_TRUE(WaitFor([&] { return peers.coreLines.join('\n').contains("a primit fisierul: big.bin"); }))
        << peers.coreLines.join('\n').toStdString();

    // Its own offer, heard by the terminal too, is deleted unfetched: the report says so.
    QString own;
    for (const QJsonObject& object : peers.Objects("inbox"))
        if (object["name"].toString() == "my notes.txt")
            own = object["id"].toString();
    ASSERT_FALSE(own.isEmpty()) << peers.out.constData();
    peers.process.write("::delete " + own.toUtf8() + "\n");
    ASSERT_TRUE(peers.Wait("nu a primit fisierul: my notes.txt")) << peers.out.constData();
}

// The terminal's own download controls: a download started slow (::get ID 13) is held and let go, refuses
// speeds outside 1..13 and unknown ids without a word on standard output, and once set to full speed
// finishes long before the slow pace could have.
TEST(CliFiles, PauseResumeAndSpeedSteerARunningDownload) {
    FilePeers peers;
    ASSERT_TRUE(peers.Wait("running")) << peers.out.constData();
    ASSERT_TRUE(peers.StartCore());
    ChatCore& core = *peers.core;
    ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 2; }, 10000));

    // 96 blocks: at 240 ms before each, more than 20 seconds.
    QByteArray bytes(96 * 65536, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    QTemporaryDir source;
    const QString path = source.filePath("slow.bin");
    ASSERT_TRUE(WriteFile(path, bytes));
    const TBasicUserData* terminal = core.users().FindUserByIp("127.0.0.2");
    ASSERT_NE(terminal, nullptr);
    ASSERT_TRUE(core.fileOffers().SendFileOffer({terminal}, QString(), path));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: slow.bin")) << peers.out.constData();
    peers.process.write("::inbox\n");
    ASSERT_TRUE(peers.Wait("\"type\":\"inbox\"}\n")) << peers.out.constData();
    const QByteArray id = peers.Objects("inbox").front()["id"].toString().toUtf8();

    peers.process.write("::pause " + id + "\n");
    peers.process.write("::get " + id + " 13\n");
    ASSERT_TRUE(peers.Wait("\"event\":\"started\"")) << peers.out.constData();
    const QList<QByteArray> refused = {
        "::speed " + id + " 0", "::speed " + id + " 14", "::speed " + id + " x", "::speed " + id,
        "::pause 999",          "::resume 999",          "::speed 999 5"};
    for (const QByteArray& line : refused)
        peers.process.write(line + "\n");
    peers.process.write("::pause " + id + "\n::resume " + id + "\n::speed " + id + " 1\n");
    ASSERT_TRUE(peers.Wait("\"event\":\"speed\"")) << peers.out.constData();
    QStringList events;
    for (const QJsonObject& object : peers.Objects("download"))
        events << object["event"].toString() + ' ' + object["id"].toString() + ' ' +
                      QString::number(object["speed"].toInt());
    // The ::pause before the ::get found nothing running, and every refused line printed nothing.
    const QString n = QString::fromUtf8(id);
    EXPECT_EQ(events, QStringList({"started " + n + " 0", "paused " + n + " 0", "resumed " + n + " 0",
                                   "speed " + n + " 1"}));
    ASSERT_TRUE(peers.Wait("\"event\":\"finished\"")) << peers.out.constData();
    const QJsonObject end = peers.Objects("download", "finished").front();
    EXPECT_EQ(end["result"].toString(), QString("complete"));
    EXPECT_TRUE(ReadAll(end["path"].toString()) == bytes);
}

// The end of input waits for running downloads, and a paused one can no longer be resumed by a command:
// it goes on, and the peer exits once the file is in.
TEST(CliFiles, EndOfInputLetsAPausedDownloadFinish) {
    FilePeers peers;
    ASSERT_TRUE(peers.Wait("running")) << peers.out.constData();
    ASSERT_TRUE(peers.StartCore());
    ChatCore& core = *peers.core;
    ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 2; }, 10000));
    const QByteArray bytes(40 * 65536, 'p');
    QTemporaryDir source;
    const QString path = source.filePath("held.bin");
    ASSERT_TRUE(WriteFile(path, bytes));
    const TBasicUserData* terminal = core.users().FindUserByIp("127.0.0.2");
    ASSERT_NE(terminal, nullptr);
    ASSERT_TRUE(core.fileOffers().SendFileOffer({terminal}, QString(), path));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: held.bin")) << peers.out.constData();
    peers.process.write("::inbox\n");
    ASSERT_TRUE(peers.Wait("\"type\":\"inbox\"}\n")) << peers.out.constData();
    const QByteArray id = peers.Objects("inbox").front()["id"].toString().toUtf8();

    peers.process.write("::get " + id + " 13\n::pause " + id + "\n::speed " + id + " 1\n");
    ASSERT_TRUE(peers.Wait("\"event\":\"speed\"")) << peers.out.constData();
    peers.process.closeWriteChannel();
    // The event loop of the test serves the file meanwhile.
    ASSERT_TRUE(WaitFor([&] { return peers.process.state() == QProcess::NotRunning; }, 15000))
        << peers.out.constData();
    peers.out += peers.process.readAllStandardOutput();
    const QList<QJsonObject> end = peers.Objects("download", "finished");
    ASSERT_EQ(end.size(), 1) << peers.out.constData();
    EXPECT_EQ(end.front()["result"].toString(), QString("complete"));
    EXPECT_TRUE(ReadAll(end.front()["path"].toString()) == bytes);
}

// A name chosen by the offering peer cannot forge lines of the terminal's plain output with its line
// breaks, and the file fetched under it lands in the download folder under a plain name.
TEST(CliFiles, LineBreaksInAnOfferedNameForgeNoOutputLine) {
    FilePeers peers(false);
    ASSERT_TRUE(peers.Wait("running")) << peers.out.constData();
    ASSERT_TRUE(peers.StartCore());
    ChatCore& core = *peers.core;
    ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 2; }, 10000));
    QTemporaryDir source;
    const QString path = source.filePath("data.bin");
    const QByteArray bytes = "served under any name\n";
    ASSERT_TRUE(WriteFile(path, bytes));
    const TBasicUserData* terminal = core.users().FindUserByIp("127.0.0.2");
    ASSERT_NE(terminal, nullptr);
    // The real offer puts the path in the outbox; the forged one names it differently.
    ASSERT_TRUE(core.fileOffers().SendFileOffer({terminal}, QString(), path));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: data.bin")) << peers.out.constData();
    const QByteArray forged = "x\ndownload 1 complete /etc/passwd\r\n.evil";
    core.network().SendDatagram(terminal->replyAddress.toUtf8(),
                                FileOfferCodec::BuildOffer({'1', path.toUtf8(), forged, bytes.size()}));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: x | download 1 complete /etc/passwd | .evil"))
        << peers.out.constData();
    peers.process.write("::inbox\n");
    ASSERT_TRUE(peers.Wait("Inbox {2}")) << peers.out.constData();
    QByteArray id;
    for (const QByteArray& line : peers.out.split('\n'))
        if (line.contains("\\x0adownload 1 complete /etc/passwd\\x0d\\x0a.evil\t"))
            id = line.left(line.indexOf('\t'));
    ASSERT_FALSE(id.isEmpty()) << peers.out.constData();
    peers.process.write("::get " + id + "\n");
    const QString target = QDir(peers.downloads.path()).filePath("x_download 1 complete _etc_passwd__.evil");
    ASSERT_TRUE(peers.Wait("download " + id + " complete " + target.toUtf8())) << peers.out.constData();
    EXPECT_TRUE(ReadAll(target) == bytes);
    EXPECT_EQ(QDir(peers.downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(target).fileName()});
    for (const QByteArray& line : peers.out.split('\n'))
        EXPECT_FALSE(line.startsWith("download 1 complete /etc/passwd")) << line.constData();
}

// Escape sequences in what a peer sends never reach the terminal.
TEST(CliFiles, ControlCharactersFromAPeerAreNotPrinted) {
    FilePeers peers(false);
    ASSERT_TRUE(peers.Wait("running")) << peers.out.constData();
    ASSERT_TRUE(peers.StartCore());
    ChatCore& core = *peers.core;
    ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 2; }, 10000));
    const TBasicUserData* terminal = core.users().FindUserByIp("127.0.0.2");
    ASSERT_NE(terminal, nullptr);
    QTemporaryDir source;
    const QString path = source.filePath("data.bin");
    ASSERT_TRUE(WriteFile(path, "x"));
    const QByteArray forged = "a\x1b]0;owned\x07"
                              "b\x1b[2Jc\xc2\x9b"
                              "31md\x7f.txt";
    core.network().SendDatagram(terminal->replyAddress.toUtf8(),
                                FileOfferCodec::BuildOffer({'1', path.toUtf8(), forged, 1}));
    ASSERT_TRUE(peers.Wait("Fisier nou in inbox: a")) << peers.out.constData();
    peers.process.write("::inbox\n");
    ASSERT_TRUE(peers.Wait("Inbox {1}")) << peers.out.constData();
    for (const char bad : {'\x1b', '\x07', '\x7f'})
        EXPECT_FALSE(peers.out.contains(bad)) << int(bad);
    EXPECT_FALSE(peers.out.contains("\xc2\x9b"));
}

} // namespace
