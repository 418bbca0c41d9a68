// A large file over loopback through the file server and the downloader at full speed (limit 1), and the
// same file through socat when it is installed, for comparison. VELK_BENCH_TRANSFER_MIB sets the size
// (default 512), VELK_BENCH_TRANSFER_DIR the folder for the two files (default: the temporary folder).
#include "files/clientthread.h"
#include "files/fileserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

qint64 TransferBytes() {
    const qint64 mib = qEnvironmentVariableIntValue("VELK_BENCH_TRANSFER_MIB");
    return (mib > 0 ? mib : 512) << 20;
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The source file, written once per run.
struct Files {
    QTemporaryDir dir{(qEnvironmentVariableIsEmpty("VELK_BENCH_TRANSFER_DIR")
                           ? QDir::tempPath()
                           : qEnvironmentVariable("VELK_BENCH_TRANSFER_DIR")) +
                      QStringLiteral("/velk-transfer-XXXXXX")};
    QString source = dir.filePath(QStringLiteral("source.bin"));
    QString target = dir.filePath(QStringLiteral("target.bin"));
    qint64 size = TransferBytes();

    Files() {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 7);
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block);
    }
    static Files& Get() {
        static Files files;
        return files;
    }
};

void Report(benchmark::State& state, qint64 bytes, double cpu) {
    state.SetBytesProcessed(bytes);
    state.counters["cpu_s_per_GiB"] = benchmark::Counter(cpu / (double(bytes) / double(1 << 30)));
}

void BM_FileTransferLoopback(benchmark::State& state) {
    Files& files = Files::Get();
    FileServer server([](const QString&, const QString&) { return true; });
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
        if (client.Received() != files.size) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        bytes += files.size;
    }
    Report(state, bytes, cpu);
}
BENCHMARK(BM_FileTransferLoopback)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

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

void BM_SocatLoopback(benchmark::State& state) {
    const std::string socat = QStandardPaths::findExecutable(QStringLiteral("socat")).toStdString();
    if (socat.empty()) {
        state.SkipWithError("socat is not installed");
        return;
    }
    Files& files = Files::Get();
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
BENCHMARK(BM_SocatLoopback)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
