/*
 * Runs the browsing helper as a separate process and collects the lines it writes to a pipe. Run
 * starts it through Spawned, reads until end of output, the time limit or the size limit, then
 * kills and reaps it and hands the bytes to ParseOutput, which keeps only well-formed entries. A
 * stop request instead discards the output, and the Spawned destructor cleans up the process and
 * the pipe.
 */
#include "services/netbrowseprocess.h"

#include "services/netenumeration.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kListFd = 3;
constexpr int kPollMs = 100;

class Spawned {
public:
    ~Spawned() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Reap();
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Start(const QByteArray& path, const std::vector<QByteArray>& arguments);
    int Fd() const { return m_fd; }
    void Kill() {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    void Reap() {
        while (m_pid > 0 && ::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the number may belong to another process, so neither Kill nor the
        // destructor may signal it.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

bool Spawned::Start(const QByteArray& path, const std::vector<QByteArray>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The helper gets nothing of ours but its list's pipe: no terminal, no sockets.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Actions run in this order in the child: the pipe's write end must be on descriptor 3 before
    // everything from 4 up is closed. The copy on 3 also lacks the close-on-exec flag of the
    // original.
    posix_spawn_file_actions_adddup2(&actions, fds[1], kListFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kListFd + 1);
    // Signals this program blocks or catches must not follow the helper.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    QByteArray program = path;
    argv.push_back(program.data());
    // argv holds pointers into these arrays, so they must stay unchanged until posix_spawn
    // returns.
    std::vector<QByteArray> copies = arguments;
    for (QByteArray& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int result =
        ::posix_spawn(&m_pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (result != 0) {
        // The pid is not reliable after a failed spawn, and the destructor would signal any
        // positive one.
        m_pid = -1;
        ::close(fds[0]);
        return false;
    }
    m_fd = fds[0];
    return true;
}

} // namespace

NetBrowseProcess::NetBrowseProcess(QString helperPath) : m_helperPath(std::move(helperPath)) {}

QStringList NetBrowseProcess::ParseOutput(const QByteArray& output) {
    QStringList list;
    qsizetype start = 0;
    while (start < output.size()) {
        const qsizetype end = output.indexOf('\n', start);
        if (end < 0)
            break; // cut off in the middle of a line
        const QByteArray line = output.mid(start, end - start);
        start = end + 1;
        // A bad line is skipped and does not end the list: of "2PC", "9X" and "3", only the first
        // can be kept.
        if (line.size() < 2 || line.size() > kMaxLine || line.at(0) < '1' || line.at(0) > '3')
            continue;
        const QString name = QString::fromUtf8(line.mid(1));
        // fromUtf8 puts the replacement character where bytes are not valid UTF-8, so such names
        // are dropped.
        if (!NetEnumeration::AcceptableName(name) || name.contains(QChar::ReplacementCharacter))
            continue;
        if (list.size() >= NetEnumeration::kMaxEntries)
            break;
        list.append(QLatin1Char(line.at(0)) + name);
    }
    return list;
}

QStringList NetBrowseProcess::Run(const std::atomic<bool>& stop) const {
    if (m_helperPath.isEmpty() || stop)
        return {};
    Spawned helper;
    if (!helper.Start(QFile::encodeName(m_helperPath),
                      {QByteArrayLiteral("--seconds"), QByteArray::number(kPassSeconds),
                       QByteArrayLiteral("--fd"), QByteArray::number(kListFd)}))
        return {};
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(kPassSeconds + kGraceSeconds) * 1000;
    QByteArray output;
    for (;;) {
        if (stop)
            return {};
        // Leaves the loop instead of returning, so the whole lines read so far still count.
        if (clock.elapsed() > limitMs)
            break;
        pollfd wait{helper.Fd(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, kPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[8192];
        const ssize_t n = ::read(helper.Fd(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Start closed this process's copy of the write end, so read returns 0 once the helper's
        // side is closed.
        if (n <= 0)
            break; // the helper is done
        output.append(buffer, n);
        if (output.size() > kMaxOutput)
            break;
    }
    // After a limit the helper may still be running, and Reap alone would wait for it.
    helper.Kill();
    helper.Reap();
    return ParseOutput(output);
}
