// The file server while another host keeps it busy with connections that never become requests.
#include "files/clientthread.h"
#include "files/fileserver.h"
#include "support/files.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QHostAddress kServerAddress(QStringLiteral("127.0.0.1"));

// Open sockets. Other descriptors come and go with the threads of the pools (their event notifiers), which
// live on for a while after their last task.
int OpenDescriptors() {
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        sockets += fd.symLinkTarget().section(u'/', -1).startsWith(QLatin1String("socket:"));
    return sockets;
}

// What the open descriptors are, for the message of a failure.
QString DescribeDescriptors() {
    QStringList all;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        all << fd.fileName() + QLatin1Char('=') + fd.symLinkTarget().section(u'/', -1);
    return all.join(u' ');
}

// From one address, idle connections that send nothing and half ones that send the start of a path,
// each opened again as soon as the server drops it, on a thread of its own until destroyed.
class Holder {
public:
    Holder(quint16 port, const char* from, int idle, int half) : m_connections(size_t(idle + half)) {
        m_local.sin_family = AF_INET;
        m_local.sin_addr.s_addr = inet_addr(from);
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(port);
        m_server.sin_addr.s_addr = inet_addr("127.0.0.1");
        for (size_t i = 0; i < m_connections.size(); ++i)
            m_connections[i].half = int(i) >= idle;
        m_thread = std::thread([this] { Run(); });
    }
    ~Holder() {
        m_stop = true;
        m_thread.join();
        for (const Connection& c : m_connections)
            if (c.fd >= 0)
                ::close(c.fd);
    }
    int Opened() const { return m_opened.load(); }

private:
    struct Connection {
        int fd = -1;
        bool half = false;
        bool sent = false;
    };

    void Open(Connection& c) {
        c.sent = false;
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd >= 0 && ::bind(c.fd, reinterpret_cast<const sockaddr*>(&m_local), sizeof m_local) == 0 &&
            (::connect(c.fd, reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server) == 0 ||
             errno == EINPROGRESS)) {
            ++m_opened;
            return;
        }
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
    }

    void Run() {
        std::vector<pollfd> polls;
        while (!m_stop) {
            polls.clear();
            for (Connection& c : m_connections) {
                if (c.fd < 0)
                    Open(c);
                polls.push_back({c.fd, short(POLLIN | (c.half && !c.sent ? POLLOUT : 0)), 0});
            }
            ::poll(polls.data(), polls.size(), 20);
            for (size_t i = 0; i < m_connections.size(); ++i) {
                Connection& c = m_connections[i];
                if (c.fd < 0)
                    continue;
                if (c.half && !c.sent && (polls[i].revents & POLLOUT))
                    c.sent = ::send(c.fd, "/home/x/half", 12, MSG_NOSIGNAL) > 0;
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char sink[64];
                const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(c.fd);
                    c.fd = -1;
                }
            }
        }
    }

    std::vector<Connection> m_connections;
    sockaddr_in m_local{};
    sockaddr_in m_server{};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// A host opening connections without end pushed out the real downloader's connection before its request
// was read: the download came back unavailable.
TEST(FileServerUnderPressure, ARealDownloadSucceedsWhileAnotherHostHoldsConnectionsAndNothingLeaks) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2048)
        GTEST_SKIP() << "needs 2048 open files";

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("offered.bin"));
    const QByteArray content(1 << 20, 'v');
    WriteAll(source, content);
    FileServer server([&](const QString& path, const QString&) { return path == source; });
    ASSERT_TRUE(server.Start(kServerAddress, 0));
    const int before = OpenDescriptors();
    {
        Holder holder(server.Port(), "127.0.0.5", 500, 100);
        // The server drops them and they come back: the pressure goes on while the download runs.
        ASSERT_TRUE(WaitFor([&] { return holder.Opened() > 2000; }, 20000)) << holder.Opened();
        for (int i = 0; i < 3; ++i) {
            const QString target = dir.filePath(QStringLiteral("received%1.bin").arg(i));
            ClientThreadOptions options;
            options.local = QHostAddress(QStringLiteral("127.0.0.2"));
            ClientThread download(source, kServerAddress, server.Port(), target, content.size(), 1, options);
            std::optional<ClientThread::Result> result;
            QObject::connect(&download, &ClientThread::finished, &download,
                             [&](ClientThread::Result r) { result = r; });
            download.Start();
            ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 20000));
            EXPECT_EQ(*result, ClientThread::Result::Complete) << i;
            EXPECT_EQ(ReadAll(target), content) << i;
        }
    }
    // Once the other host lets go, the server holds no connection of it any more.
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before; }, 5000))
        << OpenDescriptors() << " open, " << before << " before: " << qPrintable(DescribeDescriptors());
}

} // namespace
