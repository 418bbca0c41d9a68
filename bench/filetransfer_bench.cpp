// A large file over loopback through the file server and the downloader at full speed (limit 1), against
// socat copying the same file to the same target folder over TCP on 127.0.0.1, and the time from starting
// a download of a small file to its first byte on disk.
//
// Sizes: 64 MiB by default, 2 GiB when a filter names "2GiB" (build/bench/velkbench
// --benchmark_filter=2GiB). Both copies read one source file and write one target file in the folder
// VELK_BENCH_TRANSFER_DIR (default: the temporary folder; /dev/shm keeps the disk out of the figures).
// Counters: bytes_per_second, and cpu_s_per_GiB for all the work of both ends (this process for ours, the
// two socat processes for socat).
#include "files/clientthread.h"
#include "files/fileserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString TransferFolder() {
    return qEnvironmentVariableIsEmpty("VELK_BENCH_TRANSFER_DIR")
               ? QDir::tempPath()
               : qEnvironmentVariable("VELK_BENCH_TRANSFER_DIR");
}

// A source file of the asked size and the place for its copy. One set at a time: the 2 GiB files go before
// anything else is written.
struct Files {
    QTemporaryDir dir{TransferFolder() + QStringLiteral("/velk-transfer-XXXXXX")};
    QString source = dir.filePath(QStringLiteral("source.bin"));
    QString target = dir.filePath(QStringLiteral("target.bin"));
    qint64 size;

    explicit Files(qint64 bytes) : size(bytes) {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 7);
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    bool Ready() const { return QFileInfo(source).size() == size; }

    static Files& Get(qint64 size) {
        static std::unique_ptr<Files> current;
        if (!current || current->size != size) {
            current.reset();
            current = std::make_unique<Files>(size);
        }
        return *current;
    }
};

void Report(benchmark::State& state, qint64 bytes, double cpu) {
    state.SetBytesProcessed(bytes);
    state.counters["cpu_s_per_GiB"] = benchmark::Counter(cpu / (double(bytes) / double(1 << 30)));
}

void FileTransferLoopback(benchmark::State& state, qint64 size) {
    Files& files = Files::Get(size);
    if (!files.Ready()) {
        state.SkipWithError("the source file could not be written");
        return;
    }
    FileServer server([&files](const QString& path, const QString&) { return path == files.source; });
    if (!server.Start(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        state.SkipWithError("the server could not listen");
        return;
    }
    qint64 bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_SELF);
        ClientThread client(files.source, QHostAddress(QStringLiteral("127.0.0.1")), server.Port(),
                            files.target, files.size, 1);
        client.Start();
        client.Wait(600000);
        cpu += CpuSeconds(RUSAGE_SELF) - before;
        if (client.Received() != files.size || QFileInfo(files.target).size() != files.size) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        bytes += files.size;
    }
    Report(state, bytes, cpu);
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The same copy as ours: the sender reads the source file and writes the socket in 64 KiB blocks, the
// receiver truncates the target file and writes what arrives.
void SocatLoopback(benchmark::State& state, qint64 size) {
    const std::string socat = QStandardPaths::findExecutable(QStringLiteral("socat")).toStdString();
    if (socat.empty()) {
        state.SkipWithError("socat is not installed (scripts/setup installs it)");
        return;
    }
    Files& files = Files::Get(size);
    if (!files.Ready()) {
        state.SkipWithError("the source file could not be written");
        return;
    }
    qint64 bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::string port = std::to_string(FreePort());
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        const pid_t server =
            Spawn({socat, "-u", "-b", "65536", "OPEN:" + files.source.toStdString() + ",rdonly",
                   "TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr"});
        const pid_t client =
            Spawn({socat, "-u", "-b", "65536", "TCP:127.0.0.1:" + port + ",retry=500,interval=0.01",
                   "CREATE:" + files.target.toStdString()});
        int status = 0;
        waitpid(client, &status, 0);
        waitpid(server, nullptr, 0);
        cpu += CpuSeconds(RUSAGE_CHILDREN) - before;
        if (QFileInfo(files.target).size() != files.size) {
            state.SkipWithError("socat did not copy the whole file");
            return;
        }
        bytes += files.size;
    }
    Report(state, bytes, cpu);
}

const bool kTransfersRegistered = [] {
    for (const auto& [name, mib, iterations] :
         {std::tuple{"64MiB", qint64(64), 10}, std::tuple{"2GiB", qint64(2048), 3}}) {
        benchmark::RegisterBenchmark((std::string("BM_FileTransferLoopback/") + name).c_str(),
                                     FileTransferLoopback, mib << 20)
            ->Iterations(iterations)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_SocatLoopback/") + name).c_str(), SocatLoopback,
                                     mib << 20)
            ->Iterations(iterations)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// From ClientThread::Start on a small offered file to its first block written at the local path (the
// first progress report follows the write), through a running file server on loopback: connecting, the
// request, the server's answer thread, creating the local file. Manual time is that span; first_byte_us
// repeats it in microseconds.
void BM_FileFirstByte(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("small.txt"));
    const QString target = dir.filePath(QStringLiteral("small-copy.txt"));
    const QByteArray content(4096, 'x');
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            state.SkipWithError("the source file could not be written");
            return;
        }
    }
    FileServer server([&](const QString& path, const QString&) { return path == source; });
    if (!server.Start(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        state.SkipWithError("the server could not listen");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double totalUs = 0;
    for (auto _ : state) {
        ClientThread client(source, QHostAddress(QStringLiteral("127.0.0.1")), server.Port(), target,
                            content.size(), 1);
        std::atomic<Clock::rep> first{0};
        QObject::connect(
            &client, &ClientThread::progress, &client,
            [&first] {
                Clock::rep none = 0;
                first.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            },
            Qt::DirectConnection);
        const Clock::time_point start = Clock::now();
        client.Start();
        client.Wait(10000);
        if (first.load() == 0 || client.Received() != content.size()) {
            state.SkipWithError("the small file did not arrive");
            return;
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::duration(first.load()) -
                                                                    start.time_since_epoch())
                              .count();
        state.SetIterationTime(us / 1e6);
        totalUs += us;
    }
    state.counters["first_byte_us"] = benchmark::Counter(totalUs / double(state.iterations()));
}
BENCHMARK(BM_FileFirstByte)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
