#include "files/fileserver.h"

#include "files/filerequestreader.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct FileServer::Shared {
    std::atomic<bool> stop{false};
    std::atomic<int> inFlight{0};
    std::mutex mutex;
    QHash<QString, int> answersTo; // answers being sent or waiting, per address (guarded by mutex)

    // Counts an answer to ip unless that address already has limit of them.
    bool TakeAnswer(const QString& ip, int limit) {
        std::lock_guard lock(mutex);
        int& n = answersTo[ip];
        if (n >= limit)
            return false;
        ++n;
        return true;
    }
    void DropAnswer(const QString& ip) {
        std::lock_guard lock(mutex);
        if (--answersTo[ip] <= 0)
            answersTo.remove(ip);
    }
};

namespace {

constexpr int kSendPollMs = 250; // how soon an answering thread notices Stop
constexpr qsizetype kFileBlock = 256 * 1024;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString PeerIp(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a6))
            inet_ntop(AF_INET, a6.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &a6, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

// Sends all of bytes on a non-blocking socket; false when the peer went away or the server stops.
bool SendAll(int fd, const char* bytes, qsizetype size, const std::atomic<bool>& stop) {
    while (size > 0) {
        if (stop.load())
            return false;
        const ssize_t n = ::send(fd, bytes, size_t(size), MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kSendPollMs) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
    }
    return true;
}

// Opens a regular file for reading; a pipe or device in its place is refused rather than waited on.
int OpenRegular(const QString& path, qint64* size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = st.st_size;
    return fd;
}

// Closes gently: unread request bytes left in the socket would turn the close into a reset that can cut
// off the end of the file still on its way.
void CloseConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
}

void Answer(int fd, const QString& ip, const QByteArray& request, const FileServer::OfferCheck& isOfferedTo,
            const std::atomic<bool>& stop) {
    const QString path = QString::fromUtf8(request);
    qint64 size = 0;
    const int file = !path.isEmpty() && isOfferedTo(path, ip) ? OpenRegular(path, &size) : -1;
    if (file < 0) {
        SendAll(fd, "NOFILE", 6, stop);
        return;
    }
    // The size at opening bounds what is sent: a file growing meanwhile cannot keep the connection busy.
    if (SendAll(fd, "OKFILE", 6, stop)) {
        QByteArray buffer(kFileBlock, Qt::Uninitialized);
        qint64 left = size;
        while (left > 0) {
            const ssize_t n = ::read(file, buffer.data(), size_t(std::min<qint64>(left, kFileBlock)));
            if (n <= 0 || !SendAll(fd, buffer.constData(), n, stop))
                break;
            left -= n;
        }
    }
    ::close(file);
}

} // namespace

FileServer::FileServer(OfferCheck isOfferedTo, Limits limits)
    : m_isOfferedTo(std::move(isOfferedTo)), m_limits(limits) {}

FileServer::~FileServer() {
    Stop();
}

bool FileServer::Start(const QHostAddress& address, quint16 port) {
    Stop();
    sockaddr_storage addr{};
    socklen_t len = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        memcpy(&a.sin6_addr, &ip, sizeof ip);
        len = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(address.isNull() ? INADDR_ANY : address.toIPv4Address());
        len = sizeof a;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A deep accept queue: when the accepting thread is held up (a busy machine), a burst of connections
    // waits in the kernel instead of being dropped and retried by the peers a second later.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                      : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    m_listenFd = fd;
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_shared = std::make_shared<Shared>();
    m_pool = std::make_unique<QThreadPool>();
    m_pool->setMaxThreadCount(std::max(1, m_limits.serving));
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void FileServer::Stop() {
    if (m_listenFd < 0)
        return;
    m_shared->stop = true;
    const quint64 one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    m_acceptor.join();
    m_pool->waitForDone();
    m_pool.reset();
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    m_port = 0;
}

int FileServer::Answering() const {
    return m_shared ? m_shared->inFlight.load() : 0;
}

void FileServer::AcceptLoop() {
    struct Waiting {
        int fd;
        QString ip;
        qint64 deadline;
        FileRequestReader reader;
    };
    std::deque<Waiting> waiting;
    std::vector<pollfd> polls;
    const std::shared_ptr<Shared> shared = m_shared;

    QHash<QString, int> waitingFrom; // connections in waiting per address

    const auto finish = [&](Waiting& w) {
        if (w.reader.status() != FileRequestReader::Status::Complete) {
            ::close(w.fd);
            return;
        }
        // Too many answers already waiting, in all or to this address: no reply is better than unbounded
        // queues or one peer holding every thread.
        if (shared->inFlight.load() >= m_limits.serving + m_limits.queued ||
            !shared->TakeAnswer(w.ip, std::max(1, m_limits.answersPerAddress))) {
            ::close(w.fd);
            return;
        }
        ++shared->inFlight;
        m_pool->start([fd = w.fd, ip = w.ip, path = w.reader.Path(), check = m_isOfferedTo, shared] {
            Answer(fd, ip, path, check, shared->stop);
            CloseConnection(fd);
            shared->DropAnswer(ip);
            --shared->inFlight;
        });
    };

    // Takes what arrived of the request and answers it when it is whole, else closes without a word.
    const auto pushOut = [&](std::deque<Waiting>::iterator at) {
        char piece[4096];
        const ssize_t n = ::recv(at->fd, piece, sizeof piece, MSG_DONTWAIT);
        if (n > 0)
            at->reader.Feed(QByteArray(piece, n));
        if (at->reader.status() != FileRequestReader::Status::Complete)
            at->reader.Finish(); // Closed when nothing came; a partial path is answered as asked
        if (--waitingFrom[at->ip] == 0)
            waitingFrom.remove(at->ip);
        finish(*at);
        waiting.erase(at);
    };

    while (!shared->stop.load()) {
        polls.clear();
        polls.push_back({m_wakeFd, POLLIN, 0});
        polls.push_back({m_listenFd, POLLIN, 0});
        for (const Waiting& w : waiting)
            polls.push_back({w.fd, POLLIN, 0});
        int timeout = -1;
        const qint64 now = NowMs();
        if (!waiting.empty()) // the oldest connection has the nearest deadline
            timeout = int(std::clamp<qint64>(waiting.front().deadline - now, 0, m_limits.requestMs));
        if (::poll(polls.data(), polls.size(), timeout) < 0 && errno != EINTR)
            break;
        if (shared->stop.load())
            break;

        // Requests that arrived, or whose sender went quiet, in the order they came.
        const qint64 after = NowMs();
        std::deque<Waiting> still;
        char buffer[4096];
        for (size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            const short revents = polls[i + 2].revents;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0)
                    w.reader.Feed(QByteArray(buffer, n));
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    w.reader.Finish();
            }
            if (w.reader.status() == FileRequestReader::Status::NeedMore && after >= w.deadline)
                w.reader.Finish();
            if (w.reader.status() == FileRequestReader::Status::NeedMore) {
                still.push_back(std::move(w));
            } else {
                if (--waitingFrom[w.ip] == 0)
                    waitingFrom.remove(w.ip);
                finish(w);
            }
        }
        waiting = std::move(still);

        if (polls[1].revents & POLLIN) {
            for (;;) {
                sockaddr_storage peer{};
                socklen_t len = sizeof peer;
                const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0 && (errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
                    pushOut(waiting.begin()); // out of descriptors: the longest-idle connection goes
                    continue;
                }
                if (fd < 0)
                    break;
                const QString ip = PeerIp(peer);
                if (waitingFrom.value(ip) >= std::max(1, m_limits.perAddress)) {
                    // This address's longest-idle connection makes room; the others' stay.
                    pushOut(std::find_if(waiting.begin(), waiting.end(),
                                         [&](const Waiting& w) { return w.ip == ip; }));
                } else if (int(waiting.size()) >= std::max(1, m_limits.waiting)) {
                    pushOut(waiting.begin()); // the longest-idle connection makes room
                }
                ++waitingFrom[ip];
                waiting.push_back({fd, ip, NowMs() + m_limits.requestMs, {}});
            }
        }
    }
    for (const Waiting& w : waiting)
        ::close(w.fd);
}
