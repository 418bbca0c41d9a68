/*
 * Fetches one file over TCP on a worker thread: connect, send the path, read a six-byte answer,
 * then copy blocks to disk until the expected size is reached. Run leads through these steps and
 * turns each way out into one Result, which is emitted as the thread's last act. The controlling
 * methods only change flags; the worker looks at them between blocks and in its waits. Two means
 * wake it early: the condition variable for pauses and delays, and the event descriptor for waits
 * in poll. An object serves a single download and can't be restarted.
 */
#include "files/clientthread.h"

#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills in either address family and sets the length that bind and connect need. A null address
// has neither protocol and returns false.
bool ToSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage* out, socklen_t* len) {
    *out = {};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& a = reinterpret_cast<sockaddr_in6&>(*out);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        memcpy(&a.sin6_addr, &ip, sizeof ip);
        *len = sizeof a;
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    auto& a = reinterpret_cast<sockaddr_in&>(*out);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address.toIPv4Address());
    *len = sizeof a;
    return true;
}

// Creates or empties the local file. A link in its place is removed (its target is never written), any
// other non-regular file refused, and execute permission is never kept: a received file is data.
int OpenTarget(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail with ELOOP on a link instead of writing to its target. O_NONBLOCK
    // keeps the open from hanging on a named pipe that has no reader.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), kFlags | O_TRUNC, 0644);
    if (fd < 0 && errno == ELOOP) {
        struct stat st {};
        // ELOOP can also come from links in the folders of the path, so the name itself is checked
        // before it is removed.
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || ::unlink(name.constData()) != 0)
            return -1;
        // O_EXCL makes this fail if something has taken the name again since the unlink.
        fd = ::open(name.constData(), kFlags | O_EXCL, 0644);
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // written. An existing file keeps its mode apart from the execute bits: 0755 becomes 0644.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ((st.st_mode & 0111) && ::fchmod(fd, st.st_mode & 07666 & ~0111) != 0)) {
        ::close(fd);
        return -1;
    }
    if (st.st_size != 0 && ::ftruncate(fd, 0) != 0) { // a file opened after the removal of a link
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// write may take fewer bytes than asked, so the rest is offered again. Zero counts as failure, or
// the loop might never end.
bool WriteAll(int fd, const char* bytes, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
    }
    return true;
}

} // namespace

// A negative size becomes 0, which makes the download complete with an empty file as soon as the
// server agrees.
ClientThread::ClientThread(QString remotePath, QHostAddress host, quint16 port, QString localPath,
                           qint64 expectedSize, int speedLimit, Options options, QObject* parent)
    : QObject(parent), m_remotePath(std::move(remotePath)), m_host(std::move(host)), m_port(port),
      m_localPath(std::move(localPath)), m_expected(std::max<qint64>(0, expectedSize)),
      m_options(std::move(options)), m_limit(std::clamp(speedLimit, kMinLimit, kMaxLimit)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

// The order is fixed: the worker polls the event descriptor and uses the members, so it must be
// joined before the descriptor is closed.
ClientThread::~ClientThread() {
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void ClientThread::Start() {
    // The thread stays joinable after it has ended, since only the destructor joins it; a second
    // Start therefore does nothing.
    if (m_thread.joinable())
        return;
    // Set before the thread exists, so IsRunning is true as soon as Start returns.
    m_running = true;
    m_thread = std::thread([this] {
        const Result result = Run();
        m_running = false;
        {
            // Changed under the mutex so that Wait can't check the flag, miss the notification and
            // sleep on. Wait may return before a receiver has handled finished, which is emitted
            // afterwards.
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_wake.notify_all();
        Q_EMIT finished(result);
    });
}

void ClientThread::SetSpeedLimit(int limit) {
    m_limit = std::clamp(limit, kMinLimit, kMaxLimit);
}

// Takes effect before the next block; one already being waited for is still received and written.
void ClientThread::Pause() {
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void ClientThread::Resume() {
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

bool ClientThread::IsPaused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

void ClientThread::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        m_paused = false;
    }
    m_wake.notify_all();
    // Nothing reads this counter back, so the descriptor stays readable and every later poll
    // returns at once. Cancelling is final.
    const quint64 one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

// Also returns true at once when Start was never called.
bool ClientThread::Wait(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_ended || !m_thread.joinable(); });
}

qint64 ClientThread::Now() const {
    return m_options.nowMs ? m_options.nowMs() : SteadyMs();
}

bool ClientThread::Hold() {
    std::unique_lock lock(m_mutex);
    if (m_paused && !m_cancel) {
        m_held = true;
        m_wake.wait(lock, [this] { return !m_paused || m_cancel.load(); });
        m_held = false;
    }
    return !m_cancel;
}

bool ClientThread::Sleep(int ms) {
    if (ms <= 0)
        return !m_cancel;
    if (m_options.delay) {
        // The replacement can't be interrupted; a cancel is noticed after it returns.
        m_options.delay(ms);
        return !m_cancel;
    }
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel.load(); });
    return !m_cancel;
}

bool ClientThread::WaitReadable(int fd, int timeoutMs) {
    // A fixed deadline keeps interruptions from stretching the wait: with 30000 ms and a signal
    // after 12000, the next poll gets 18000.
    const qint64 deadline = SteadyMs() + timeoutMs;
    for (;;) {
        if (m_cancel)
            return false;
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const qint64 left = deadline - SteadyMs();
        const int n = ::poll(p, 2, int(std::clamp<qint64>(left, 0, timeoutMs)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || m_cancel)
            return false;
        // A hang-up or an error counts as readable too, so that the following recv reports it.
        if (p[0].revents)
            return true;
        if (n == 0)
            return false;
    }
}

int ClientThread::Connect() {
    sockaddr_storage to{};
    socklen_t toLen = 0;
    if (!ToSockaddr(m_host, m_port, &to, &toLen))
        return -1;
    const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage from{};
    socklen_t fromLen = 0;
    // Port 0 lets the system choose the local port.
    if (!m_options.local.isNull() && (!ToSockaddr(m_options.local, 0, &from, &fromLen) ||
                                      ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromLen) != 0)) {
        ::close(fd);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), toLen) != 0) {
        pollfd p[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        int error = 0;
        socklen_t len = sizeof error;
        // A failed connection attempt can make the socket writable as well, so SO_ERROR decides. A
        // cancel wakes the poll through the second descriptor.
        if (errno != EINPROGRESS || ::poll(p, 2, m_options.answerTimeoutMs) <= 0 || m_cancel ||
            !(p[0].revents & POLLOUT) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

ClientThread::Result ClientThread::Run() {
    const int socket = Connect();
    if (socket < 0)
        return m_cancel ? Result::Cancelled : Result::Failed;

    Result result = Result::Failed;
    const QByteArray request = m_remotePath.toUtf8() + "///";
    qsizetype sent = 0;
    while (sent < request.size() && !m_cancel) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error; otherwise SIGPIPE
        // could end the whole process.
        const ssize_t n =
            ::send(socket, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd p[2] = {{socket, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(p, 2, m_options.answerTimeoutMs) <= 0)
            break;
    }

    if (sent == request.size()) {
        // Exactly six bytes of answer, within the answer time.
        QByteArray answer;
        // One deadline covers all six bytes, so a server sending them singly gains no extra time.
        const qint64 deadline = SteadyMs() + m_options.answerTimeoutMs;
        while (answer.size() < 6) {
            const qint64 left = deadline - SteadyMs();
            if (left <= 0 || !WaitReadable(socket, int(left)))
                break;
            char buffer[6];
            // Asks for no more than is still missing, because the file's bytes follow directly and
            // must stay in the socket for Receive.
            const ssize_t n = ::recv(socket, buffer, size_t(6 - answer.size()), 0);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break;
            if (n > 0)
                answer.append(buffer, n);
        }
        if (m_cancel) {
            result = Result::Cancelled;
        } else if (answer != "OKFILE") {
            result = Result::Unavailable;
        } else {
            // Opened only after the server agreed, so a refused request leaves an existing local
            // file untouched.
            const int file = OpenTarget(m_localPath);
            if (file >= 0) {
                result = Receive(socket, file);
                ::close(file);
            }
        }
    } else if (m_cancel) {
        result = Result::Cancelled;
    }
    ::close(socket);
    return result;
}

ClientThread::Result ClientThread::Receive(int socket, int file) {
    TransferProgress progress(m_expected, Now(), m_options.texts);
    const auto report = [&](bool finished) {
        if (const auto r = progress.Tick(Now(), m_received, finished))
            Q_EMIT this->progress(r->caption, r->percent, r->speed, r->remaining);
    };
    QByteArray buffer(kBlockBytes, Qt::Uninitialized);
    while (m_received < m_expected) {
        // The pause comes first, then the delay, both before reading. Limit 5 waits 80 ms per
        // block, which caps the rate at about 800 KiB a second. The limit is read anew each round.
        if (!Hold() || !Sleep(DelayMs(m_limit)))
            return Result::Cancelled;
        // Stays 0 when the wait times out, so a stall ends the same way as a closed connection.
        ssize_t n = 0;
        if (WaitReadable(socket, m_options.stallTimeoutMs)) {
            n = ::recv(socket, buffer.data(), kBlockBytes, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        // Must precede the test of n, because a cancelled wait also leaves it at 0 and would pass
        // for EndedShort.
        if (m_cancel)
            return Result::Cancelled;
        if (n <= 0) {
            report(false);
            return Result::EndedShort;
        }
        // Whatever comes past the offered size is not ours to store.
        const qint64 take = std::min<qint64>(n, m_expected - m_received);
        // With 100000 bytes expected and 65536 stored, at most 34464 of the next block are
        // written.
        if (!WriteAll(file, buffer.constData(), take))
            return Result::Failed;
        m_received += take;
        report(false);
    }
    report(true);
    return Result::Complete;
}
