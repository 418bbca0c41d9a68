// The file server and the downloader against each other, and each against a scripted peer, on loopback.
#include "files/clientthread.h"
#include "files/fileserver.h"
#include "support/files.h"
#include "support/waitfor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Result = ClientThread::Result;

const QHostAddress kServerAddress(QStringLiteral("127.0.0.1"));

QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (char& b : bytes)
        b = char(gen.generate());
    return bytes;
}

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// One download driven to its end, with what it reported.
struct Download {
    std::unique_ptr<ClientThread> thread;
    std::optional<Result> result;
    QStringList captions;

    Download(const QString& remote, quint16 port, const QString& local, qint64 size, const QString& from,
             ClientThread::Options options = {}, int limit = 1) {
        options.local = QHostAddress(from);
        options.answerTimeoutMs = 5000;
        options.stallTimeoutMs = 5000;
        thread = std::make_unique<ClientThread>(remote, kServerAddress, port, local, size, limit, options);
        QObject::connect(thread.get(), &ClientThread::finished, thread.get(),
                         [this](Result r) { result = r; });
        QObject::connect(thread.get(), &ClientThread::progress, thread.get(),
                         [this](const QString& caption) { captions << caption; });
        thread->Start();
    }
    std::optional<Result> Finish() {
        WaitFor([this] { return result.has_value(); }, 20000);
        return result;
    }
};

// Recipients as the outbox keeps them: "*" or a comma-separated list of addresses.
struct Offers {
    std::mutex mutex;
    QHash<QString, QStringList> recipients;
    QStringList asked; // path + " " + ip of every question

    void Set(const QString& path, const QStringList& list) {
        std::lock_guard lock(mutex);
        recipients.clear();
        if (!list.isEmpty())
            recipients[path] = list;
    }
    FileServer::OfferCheck Check() {
        return [this](const QString& path, const QString& ip) {
            std::lock_guard lock(mutex);
            asked << path + QLatin1Char(' ') + ip;
            const QStringList list = recipients.value(path);
            return list.contains(QStringLiteral("*")) || list.contains(ip);
        };
    }
};

class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_source = m_dir.filePath(QStringLiteral("offered.bin"));
        m_content = RandomBytes(3 * 65536 + 1234);
        WriteAll(m_source, m_content);
        ASSERT_TRUE(m_server.Start(kServerAddress, 0));
    }
    QString Target(const QString& name = QStringLiteral("received.bin")) const {
        return m_dir.filePath(name);
    }

    QTemporaryDir m_dir;
    QString m_source;
    QByteArray m_content;
    Offers m_offers;
    FileServer m_server{m_offers.Check()};
};

TEST_F(FileTransferTest, FetchesTheOfferedFileByteIdentical) {
    m_offers.Set(m_source, {QStringLiteral("*")});
    Download d(m_source, m_server.Port(), Target(), m_content.size(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(d.Finish(), Result::Complete);
    EXPECT_EQ(Sha256(ReadAll(Target())), Sha256(m_content));
    ASSERT_FALSE(d.captions.isEmpty());
    EXPECT_TRUE(d.captions.last().endsWith(QStringLiteral("[100%]"))) << d.captions.last().toStdString();
    EXPECT_EQ(m_offers.asked, QStringList{m_source + QStringLiteral(" 127.0.0.2")});
}

// Who may fetch what: the file goes only to the addresses it was offered to.
TEST_F(FileTransferTest, ServesOnlyTheRecipients) {
    const struct {
        const char* offeredTo; // empty: not offered at all
        const char* from;
        Result result;
    } cases[] = {{"*", "127.0.0.3", Result::Complete},
                 {"127.0.0.2,127.0.0.4", "127.0.0.2", Result::Complete},
                 {"127.0.0.2,127.0.0.4", "127.0.0.4", Result::Complete},
                 {"127.0.0.2,127.0.0.4", "127.0.0.3", Result::Unavailable},
                 {"127.0.0.2", "127.0.0.22", Result::Unavailable},
                 {"", "127.0.0.2", Result::Unavailable}};
    for (const auto& c : cases) {
        m_offers.Set(m_source,
                     *c.offeredTo ? QString::fromLatin1(c.offeredTo).split(QLatin1Char(',')) : QStringList());
        QFile::remove(Target());
        Download d(m_source, m_server.Port(), Target(), m_content.size(), QString::fromLatin1(c.from));
        EXPECT_EQ(d.Finish(), c.result) << c.offeredTo << " from " << c.from;
        EXPECT_EQ(QFileInfo::exists(Target()), c.result == Result::Complete) << c.from;
    }
}

// An offered path that is no regular file is not served (a pipe would hang the answer).
TEST_F(FileTransferTest, OfferedPathWithoutAFileIsUnavailable) {
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {m_dir.filePath(QStringLiteral("gone.bin")), fifo, m_dir.path()}) {
        m_offers.Set(path, {QStringLiteral("*")});
        Download d(path, m_server.Port(), Target(), 10, QStringLiteral("127.0.0.2"));
        EXPECT_EQ(d.Finish(), Result::Unavailable) << path.toStdString();
    }
}

// A raw connection to the server: sends bytes, then reads until the server closes.
class RawClient {
public:
    explicit RawClient(quint16 port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{10, 0}; // a guard against a hanging server, never reached when it works
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    void Send(const QByteArray& bytes) {
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), bytes.size());
    }
    // Everything until the server closes; nullopt if it did not within the guard time.
    std::optional<QByteArray> ReadToClose() {
        QByteArray all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0)
                return all;
            if (n < 0)
                return std::nullopt;
            all.append(buffer, n);
        }
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_connected = false;
};

TEST_F(FileTransferTest, AnswersRawRequests) {
    m_offers.Set(m_source, {QStringLiteral("*")});
    const struct {
        const char* name;
        QByteArray request;
        QByteArray answer;
    } cases[] = {
        {"Offered", m_source.toUtf8() + "///", "OKFILE" + m_content},
        {"SlashesOnly", "///", "NOFILE"},
        {"NotOffered", m_dir.filePath(QStringLiteral("other")).toUtf8() + "///", "NOFILE"},
        // No terminator: the text is taken once it passes 1000 bytes, without waiting for the sender.
        {"LongWithoutTerminator", QByteArray(1100, 'x'), "NOFILE"},
        // No terminator and then quiet: taken when the request time runs out; trailing slashes go.
        {"QuietWithoutTerminator", m_source.toUtf8() + "/", "OKFILE" + m_content},
        {"Silent", "", ""},
    };
    for (const auto& c : cases) {
        RawClient client(m_server.Port());
        ASSERT_TRUE(client.connected());
        if (!c.request.isEmpty())
            client.Send(c.request);
        const auto answer = client.ReadToClose();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->left(6), c.answer.left(6)) << c.name;
        EXPECT_EQ(Sha256(*answer), Sha256(c.answer)) << c.name;
    }
}

// Idle connections cost the server no thread and cannot crowd out a real request; none stays open.
TEST_F(FileTransferTest, ServesARequestAfterAThousandIdleConnections) {
    m_offers.Set(m_source, {QStringLiteral("*")});
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<RawClient>(m_server.Port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    Download d(m_source, m_server.Port(), Target(), m_content.size(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(d.Finish(), Result::Complete);
    EXPECT_EQ(Sha256(ReadAll(Target())), Sha256(m_content));

    for (auto& c : idle) {
        const auto answer = c->ReadToClose();
        ASSERT_TRUE(answer) << "an idle connection outlived the request time";
        EXPECT_TRUE(answer->isEmpty());
    }
}

// The kernel's accept queue of the server's listening socket, found among this process's descriptors by
// its port; 0 when there is none.
unsigned ListenQueueLength(quint16 port) {
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        int listening = 0;
        socklen_t len = sizeof listening;
        sockaddr_in a{};
        socklen_t alen = sizeof a;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) != 0 || a.sin_family != AF_INET ||
            ntohs(a.sin_port) != port)
            continue;
        tcp_info info{};
        socklen_t ilen = sizeof info;
        // On a listening socket this field is the longest accept queue.
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &ilen) == 0)
            return info.tcpi_sacked;
    }
    return 0;
}

// A burst of a thousand connections fits in the accept queue: when the accepting thread is held up, the
// peers wait there instead of having their connection attempts dropped and retried a second or more later.
TEST_F(FileTransferTest, AcceptQueueHoldsABurstOfAThousandConnections) {
    QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
    if (!limit.open(QIODevice::ReadOnly) || limit.readAll().trimmed().toInt() < 1000)
        GTEST_SKIP() << "the kernel caps accept queues below a thousand (net.core.somaxconn)";
    EXPECT_GE(ListenQueueLength(m_server.Port()), 1000u);
}

// A peer that plays the server from a script, on its own thread.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, script = std::move(script)] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            QByteArray request;
            char buffer[256];
            while (!request.contains("///")) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            script(fd);
            ::close(fd);
        });
    }
    ~ScriptedServer() {
        Release();
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    // Lets a script waiting in Hold go on.
    void Release() { m_go = true; }
    void Hold() const {
        while (!m_go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_go{false};
    std::thread m_thread;
};

bool SendAll(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

TEST(ClientThreadTest, ServerAnswersOtherThanOkfileMeanUnavailable) {
    for (const QByteArray& answer : {QByteArray("NOFILE"), QByteArray("OKFIL"), QByteArray("okfile..")}) {
        QTemporaryDir dir;
        ScriptedServer server([&](int fd) { SendAll(fd, answer); });
        Download d(QStringLiteral("/x"), server.port(), dir.filePath(QStringLiteral("t")), 10,
                   QStringLiteral("127.0.0.2"));
        EXPECT_EQ(d.Finish(), Result::Unavailable) << answer.constData();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("t"))));
    }
}

TEST(ClientThreadTest, EndsShortWhenTheServerClosesEarlyAndKeepsThePart) {
    QTemporaryDir dir;
    const QByteArray part = RandomBytes(500);
    ScriptedServer server([&](int fd) { SendAll(fd, "OKFILE" + part); });
    Download d(QStringLiteral("/x"), server.port(), dir.filePath(QStringLiteral("t")), 1000,
               QStringLiteral("127.0.0.2"));
    EXPECT_EQ(d.Finish(), Result::EndedShort);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("t"))), part);
}

// A server sending more than it offered (forever, here) fills the disk only up to the offered size.
TEST(ClientThreadTest, WritesAtMostTheOfferedSize) {
    QTemporaryDir dir;
    const QByteArray block = RandomBytes(100000);
    ScriptedServer server([&](int fd) {
        SendAll(fd, "OKFILE");
        while (SendAll(fd, block)) {
        }
    });
    Download d(QStringLiteral("/x"), server.port(), dir.filePath(QStringLiteral("t")), 250000,
               QStringLiteral("127.0.0.2"));
    EXPECT_EQ(d.Finish(), Result::Complete);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("t"))), (block + block + block).left(250000));
}

TEST(ClientThreadTest, CancelKeepsThePartialFile) {
    QTemporaryDir dir;
    const QByteArray part = RandomBytes(1000);
    ScriptedServer server([&](int fd) {
        SendAll(fd, "OKFILE" + part);
        server.Hold(); // the rest never comes
    });
    Download d(QStringLiteral("/x"), server.port(), dir.filePath(QStringLiteral("t")), 5000,
               QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return d.thread->Received() == 1000; }));
    d.thread->Cancel();
    EXPECT_EQ(d.Finish(), Result::Cancelled);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("t"))), part);
}

TEST(ClientThreadTest, PauseHoldsTheTransferAndResumeCompletesIt) {
    QTemporaryDir dir;
    const QByteArray first = RandomBytes(100000);
    const QByteArray second = RandomBytes(300000);
    ScriptedServer server([&](int fd) {
        SendAll(fd, "OKFILE" + first);
        server.Hold();
        SendAll(fd, second);
    });
    const qint64 size = first.size() + second.size();
    Download d(QStringLiteral("/x"), server.port(), dir.filePath(QStringLiteral("t")), size,
               QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return d.thread->Received() == first.size(); }));
    d.thread->Pause();
    server.Release();
    // At most the block in flight when the pause came is read; then the thread waits.
    ASSERT_TRUE(WaitFor([&] { return d.thread->IsHeld(); }));
    const qint64 held = d.thread->Received();
    EXPECT_LE(held, first.size() + ClientThread::kBlockBytes);
    EXPECT_FALSE(d.result.has_value());
    d.thread->Resume();
    EXPECT_EQ(d.Finish(), Result::Complete);
    EXPECT_EQ(Sha256(ReadAll(dir.filePath(QStringLiteral("t")))), Sha256(first + second));
}

// Every block read is preceded by the limit's pause, counted here instead of waited out.
TEST_F(FileTransferTest, SpeedLimitPausesBeforeEveryBlock) {
    m_offers.Set(m_source, {QStringLiteral("*")});
    const struct {
        int limit;
        int pauseMs; // 0: no pause at all
    } cases[] = {{1, 0}, {2, 20}, {7, 120}, {13, 240}, {0, 0}, {20, 240}};
    for (const auto& c : cases) {
        std::vector<int> pauses;
        std::mutex mutex;
        ClientThread::Options options;
        options.delay = [&](int ms) {
            std::lock_guard lock(mutex);
            pauses.push_back(ms);
        };
        QFile::remove(Target());
        Download d(m_source, m_server.Port(), Target(), m_content.size(), QStringLiteral("127.0.0.2"),
                   options, c.limit);
        ASSERT_EQ(d.Finish(), Result::Complete) << c.limit;
        std::lock_guard lock(mutex);
        if (c.pauseMs == 0) {
            EXPECT_TRUE(pauses.empty()) << c.limit;
            continue;
        }
        // The file is four blocks or more, however the bytes were cut on the way.
        EXPECT_GE(pauses.size(), size_t((m_content.size() + 65535) / 65536)) << c.limit;
        for (int ms : pauses)
            EXPECT_EQ(ms, c.pauseMs) << c.limit;
    }
}

// The received file never carries execute permission, and a link at the target is replaced, its target
// left alone.
TEST(ClientThreadTest, LocalFileIsPlainDataAndNeverWrittenThroughALink) {
    const QByteArray content = RandomBytes(3000);
    const struct {
        const char* name;
        std::function<void(const QString& target, const QString& outside)> prepare;
        Result result;
    } cases[] = {
        {"New", [](const QString&, const QString&) {}, Result::Complete},
        {"ExecutableThere",
         [](const QString& target, const QString&) {
             WriteAll(target, "#!/bin/sh\n");
             ::chmod(QFile::encodeName(target).constData(), 0755);
         },
         Result::Complete},
        {"LinkThere",
         [](const QString& target, const QString& outside) {
             ASSERT_EQ(
                 ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(target).constData()), 0);
         },
         Result::Complete},
        {"PipeThere",
         [](const QString& target, const QString&) { ::mkfifo(QFile::encodeName(target).constData(), 0600); },
         Result::Failed},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("t"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        WriteAll(outside, "keep");
        ::chmod(QFile::encodeName(outside).constData(), 0755);
        c.prepare(target, outside);
        ScriptedServer server([&](int fd) { SendAll(fd, "OKFILE" + content); });
        Download d(QStringLiteral("/x"), server.port(), target, content.size(), QStringLiteral("127.0.0.2"));
        EXPECT_EQ(d.Finish(), c.result) << c.name;
        EXPECT_EQ(ReadAll(outside), "keep") << c.name;
        if (c.result != Result::Complete)
            continue;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_mode & 0111, 0u) << c.name;
        EXPECT_EQ(ReadAll(target), content) << c.name;
    }
}

} // namespace

namespace {

// A server with a few answering threads and one big offered file, and a download from one address that
// holds its thread: paused, so the peer stops reading.
struct FileServerUnderLoad : ::testing::Test {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    const QByteArray content = RandomBytes(32 << 20); // far more than the socket buffers hold
    Offers offers;
    std::unique_ptr<FileServer> server;
    std::unique_ptr<ClientThread> held;

    void Start(FileServer::Limits limits, const QString& heldFrom) {
        WriteAll(big, content);
        offers.Set(big, {QStringLiteral("*")});
        server = std::make_unique<FileServer>(offers.Check(), limits);
        ASSERT_TRUE(server->Start(kServerAddress, 0));
        ClientThreadOptions options;
        options.local = QHostAddress(heldFrom);
        held = std::make_unique<ClientThread>(big, kServerAddress, server->Port(),
                                              dir.filePath(QStringLiteral("held.bin")), content.size(), 1,
                                              options);
        held->Pause();
        held->Start();
        ASSERT_TRUE(WaitFor([&] { return held->IsHeld(); }));
    }
    // A request from 127.0.0.1 closed without a word.
    void ExpectRefused() {
        RawClient refused(server->Port());
        refused.Send(big.toUtf8() + "///");
        const auto answer = refused.ReadToClose();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->isEmpty());
    }
    void ExpectServed(const QString& from, const QString& name) {
        Download d(big, server->Port(), dir.filePath(name), content.size(), from);
        EXPECT_EQ(d.Finish(), Result::Complete);
        EXPECT_EQ(Sha256(ReadAll(dir.filePath(name))), Sha256(content));
    }
    void FinishHeld() {
        held->Resume();
        ASSERT_TRUE(held->Wait(20000));
        EXPECT_EQ(held->Received(), content.size());
        ASSERT_TRUE(WaitFor([&] { return server->Answering() == 0; }));
    }
};

// Answers are bounded: with one answering thread and no queue, a second request while a download holds
// that thread is closed unanswered instead of piling up; once the thread is free, requests are served again.
TEST_F(FileServerUnderLoad, RefusesAnswersBeyondItsThreads) {
    FileServer::Limits limits;
    limits.serving = 1;
    limits.queued = 0;
    ASSERT_NO_FATAL_FAILURE(Start(limits, QStringLiteral("127.0.0.2")));
    EXPECT_EQ(server->Answering(), 1);
    ExpectRefused();
    FinishHeld();
    ExpectServed(QStringLiteral("127.0.0.3"), QStringLiteral("after.bin"));
}

// One address's paused downloads take at most its own share of the threads, so another address is still
// served while they wait.
TEST_F(FileServerUnderLoad, OneAddressCannotHoldEveryThread) {
    FileServer::Limits limits;
    limits.serving = 2;
    limits.queued = 0;
    limits.answersPerAddress = 1;
    ASSERT_NO_FATAL_FAILURE(Start(limits, QStringLiteral("127.0.0.1")));
    ExpectRefused(); // from 127.0.0.1 too
    ExpectServed(QStringLiteral("127.0.0.3"), QStringLiteral("other.bin"));
    EXPECT_TRUE(held->IsHeld());
    FinishHeld();
}

} // namespace
