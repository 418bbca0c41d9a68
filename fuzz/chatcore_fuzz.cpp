// Datagrams from a few peers, one after the other, through a whole running core: the handlers the program
// really installs (presence, chat lines, channels, private messages, the board, file offers, information
// and pictures, the messenger bridge) read them, with the clock and the 200 ms tick moving in between. As in
// a program that runs for weeks, what one input leaves (users, pages, board entries, offers) is still there
// for the next: the fuzzer's memory limit catches a list that grows without bound. Answers go to loopback
// addresses where nobody listens.
//
// An input is datagrams separated by the byte 0xFE (never part of UTF-8 text); the first byte of each picks
// the sender, whether the rest is the whole frame or the payload under that sender's names, and how far the
// clock moves. A datagram of that byte alone, with its high bit set, restarts the network instead (the
// lists and pages empty, the peer announces itself again).
#include "app/chatcore.h"
#include "app/clock.h"
#include "net/envelope.h"
#include "net/frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Peer {
    const char* address;
    Frame names;
};

const Peer kPeers[] = {
    {"127.77.0.2", {"ana", "PCANA", "ana", {}}},
    {"127.77.0.3", {"bob", "PCBOB", "bob", {}}},
    {"127.77.0.4", {"<b>x</b>", "..", "a/b", {}}},
    {"127.77.0.1", {"me", "FUZZPC", "fuzz", {}}}, // this copy's own names and address
};

// A UDP and TCP port pair free on the core's address (the messenger takes the UDP port after it): copies
// running side by side, or a port another program holds, would otherwise keep the network from starting.
int FreePorts() {
    const QHostAddress address(QStringLiteral("127.77.0.1"));
    for (int tries = 0, port = 40000 + int(QCoreApplication::applicationPid() % 5000) * 4; tries < 1000;
         ++tries, port = port + 4 < 60000 ? port + 4 : 40000) {
        QUdpSocket udp;
        QUdpSocket messenger;
        QTcpServer tcp;
        if (udp.bind(address, quint16(port)) && messenger.bind(address, quint16(port + 1)) &&
            tcp.listen(address, quint16(port + 1)))
            return port;
    }
    std::abort();
}

struct Harness {
    QTemporaryDir folder{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/velk-core-fuzz-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/velk-core-fuzz-XXXXXX")};
    ManualClock clock;
    std::unique_ptr<ChatCore> core;

    Harness() {
        const int port = FreePorts();
        QFile file(folder.filePath(QStringLiteral("VELKOptions.xml")));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write("<VelkChat><Setings><Connection><UDPPort>" + QByteArray::number(port) +
                   "</UDPPort><TCPPort>" + QByteArray::number(port + 1) +
                   "</TCPPort><Binding>127.77.0.1</Binding><BroadcastList>127.77.0.9</BroadcastList>"
                   "<MessengerPort>" +
                   QByteArray::number(port + 1) +
                   "</MessengerPort><NetbiosPort>0</NetbiosPort></Connection></Setings></VelkChat>");
        file.close();
        core = std::make_unique<ChatCore>(folder.path(), clock);
        core->SetSystemNames(QStringLiteral("FUZZPC"), QStringLiteral("fuzz"));
        core->FormCreate();
        if (!core->NetworkStarted())
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "chatcore_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Hostile peers are the common case here: their warnings would drown the fuzzer's output.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("velk.*=false"));
        return true;
    }();
    (void)quiet;
    static Harness harness;
    ChatCore& core = *harness.core;

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& datagram : input.split('\xfe')) {
        if (datagram.isEmpty())
            continue;
        const uint8_t control = uint8_t(datagram[0]);
        if (datagram.size() == 1 && (control & 0x80)) {
            core.network().StopNetwork();
            if (!core.network().StartNetwork())
                std::abort();
            continue;
        }
        const Peer& peer = kPeers[control & 3];
        QByteArray frame = datagram.mid(1);
        if (!(control & 4)) {
            Frame framed = peer.names;
            framed.payload = frame;
            frame = BuildFrame(framed);
        }
        const QByteArray scrambled = Scramble(frame);
        const QString address = QLatin1String(peer.address);
        // A frame is its own raw datagram: a copy sent twice is dropped as the network would drop it.
        core.network().link().ReceiveOpened(scrambled, address, scrambled, address);
        harness.clock.Advance(qint64((control >> 3) & 7) * 400);
        if (control & 0x40)
            core.mainTimer().Timer1Timer();
        if (control & 0x80)
            harness.clock.Advance(61 * 60 * 1000); // past every sweep and refresh
    }
    // What the handlers queued (deferred deletes, queued signals) runs before the next input.
    QCoreApplication::processEvents();
    return 0;
}
