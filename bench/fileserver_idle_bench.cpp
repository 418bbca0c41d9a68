// A running file server while many connections are open that send nothing: the resident memory the
// process gains (VmRSS, so the kernel's socket buffers are not in it), its thread count, how many of the
// idle connections the server still holds, and that a real request arriving meanwhile is served.
#include "files/clientthread.h"
#include "files/fileserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "Threads").
qint64 StatusField(const QByteArray& name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Connection attempts the kernel dropped because a listening socket's queue was full (every listener
// on the machine, so only a rough witness of the server's own).
qint64 ListenDrops() {
    QFile f(QStringLiteral("/proc/net/netstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("TcpExt:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("ListenDrops");
        return at > 0 && at < values.size() ? values[at].toLongLong() : 0;
    }
    return 0;
}

// Room for both ends of every connection.
bool RaiseDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

int ConnectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connections the server has not closed: no end of stream waiting to be read.
int StillOpen(const std::vector<int>& fds) {
    int open = 0;
    for (const int fd : fds) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        open += ::poll(&p, 1, 0) == 0;
    }
    return open;
}

void BM_FileServerIdleConnections(benchmark::State& state) {
    const int count = int(state.range(0));
    if (!RaiseDescriptorLimit(rlim_t(2 * count + 256))) {
        state.SkipWithError("the descriptor limit is too low for both ends of every connection");
        return;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("offered.bin"));
    const QByteArray content(100000, 'v');
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            state.SkipWithError("the offered file could not be written");
            return;
        }
    }
    FileServer server([&](const QString& path, const QString&) { return path == source; });
    if (!server.Start(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        state.SkipWithError("the server could not listen");
        return;
    }
    const auto fetch = [&] {
        ClientThread client(source, QHostAddress(QStringLiteral("127.0.0.1")), server.Port(),
                            dir.filePath(QStringLiteral("fetched.bin")), content.size(), 1);
        client.Start();
        client.Wait(30000);
        return client.Received() == content.size();
    };
    // Once, so that the answering thread and the allocator's first blocks are in the baseline.
    if (!fetch()) {
        state.SkipWithError("the warm-up request was not served");
        return;
    }

    qint64 growthKiB = 0;
    qint64 threads = 0;
    qint64 held = 0;
    qint64 served = 0;
    qint64 connectMs = 0;
    qint64 requestMs = 0;
    const qint64 dropsBefore = ListenDrops();
    for (auto _ : state) {
        const qint64 before = StatusField("VmRSS");
        const qint64 threadsBefore = StatusField("Threads");
        std::vector<int> idle;
        idle.reserve(size_t(count));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectTo(server.Port());
            if (fd >= 0)
                idle.push_back(fd);
        }
        connectMs += timer.restart();
        // Accepted in order, so the server has taken in every idle connection once this one is answered.
        const bool ok = fetch();
        requestMs += timer.elapsed();
        growthKiB += StatusField("VmRSS") - before;
        threads += StatusField("Threads") - threadsBefore;
        held += StillOpen(idle);
        served += ok;
        for (const int fd : idle)
            ::close(fd);
        if (int(idle.size()) != count) {
            state.SkipWithError("not every idle connection could be opened");
            return;
        }
        if (!ok) {
            state.SkipWithError("the request among the idle connections was not served");
            return;
        }
    }
    const auto perRun = [&](qint64 total) {
        return benchmark::Counter(double(total) / double(state.iterations()));
    };
    state.counters["rss_growth_KiB"] = perRun(growthKiB);
    state.counters["threads_added"] = perRun(threads);
    state.counters["idle_held"] = perRun(held);
    state.counters["served"] = perRun(served);
    state.counters["connect_ms"] = perRun(connectMs);
    state.counters["request_ms"] = perRun(requestMs);
    state.counters["listen_drops"] = perRun(ListenDrops() - dropsBefore);
}
BENCHMARK(BM_FileServerIdleConnections)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
