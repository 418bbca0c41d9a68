// velknetbrowse: one pass over the network neighbourhood for VelkChat, which runs it and reads the
// enumeration list it writes (one entry a line: the level digit and the name). Kept apart from the program
// so that what the network's browsers and servers send is handled in a process that may be cut off.
// Usage: velknetbrowse [--seconds N] [--fd FD]   (defaults 60 and standard output)
#include "netbrowse/dnssdnetsource.h"
#include "netbrowse/smbnetsource.h"
#include "services/netenumeration.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Bounds on the helper itself: whatever a server sends, it cannot take the machine's memory or a core.
constexpr rlim_t kMemoryLimit = rlim_t(768) << 20;
constexpr rlim_t kCpuSeconds = 60;

void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool HasComputer(const QStringList& list) {
    for (const QString& entry : list)
        if (entry.startsWith(QLatin1Char('2')))
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    int seconds = 60;
    int fd = STDOUT_FILENO;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::clamp(std::atoi(argv[i + 1]), 1, 600);
        else if (std::strcmp(argv[i], "--fd") == 0)
            fd = std::atoi(argv[i + 1]);
    }
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space for its shadow and could not start under this.
    Limit(RLIMIT_AS, kMemoryLimit);
#endif
    Limit(RLIMIT_CPU, kCpuSeconds);
    Limit(RLIMIT_CORE, 0);

    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(seconds) * 1000;
    NetEnumeration::Hooks hooks;
    hooks.stop = [&] { return clock.elapsed() > limitMs; };

    SmbNetSource smb;
    QStringList list = NetEnumeration(smb, hooks).Run();
    // Without a browse list (no master browser, SMB1 switched off everywhere) the computers that announce
    // their shares through DNS-SD stand in.
    if (!HasComputer(list) && !hooks.stop()) {
        DnsSdNetSource dnssd(DnsSdHosts::Find(), [&smb](const QString& computer, const QString& address,
                                                        std::vector<NetResource>& out) {
            return smb.ListShares(computer, address, out);
        });
        list += NetEnumeration(dnssd, hooks).Run();
    }
    QByteArray out;
    for (const QString& entry : list)
        out += entry.toUtf8() + '\n';
    return WriteAll(fd, out) ? 0 : 1;
}
