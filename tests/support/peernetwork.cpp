#include "support/peernetwork.h"

#include "support/waitfor.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

quint16 PeerNetwork::FreshPortPair() {
    // Different per test process and per call, so parallel test runs never share a port.
    static int next = 0;
    const int base = 21000 + int((QCoreApplication::applicationPid() * 97) % 15000);
    return quint16(base + 2 * (next++ % 500));
}

PeerNetwork::PeerNetwork(int count, Mode mode, const std::vector<QByteArray>& extraSettings,
                         const Prepare& prepare)
    : m_udpPort(FreshPortPair()) {
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("127.0.0.%1").arg(i + 2);
    const QByteArray group =
        QStringLiteral("239.77.%1.%2").arg(m_udpPort / 256).arg(m_udpPort % 256).toUtf8();

    for (int i = 0; i < count; ++i) {
        auto peer = std::make_unique<Peer>();
        peer->address = addresses[i];
        const QByteArray extra = size_t(i) < extraSettings.size() ? extraSettings[size_t(i)] : QByteArray();
        QFile file(peer->folder.filePath("VELKOptions.xml"));
        file.open(QIODevice::WriteOnly);
        file.write("<VelkChat><Setings><Connection>" + extra + "<Type>" + QByteArray::number(int(mode)) +
                   "</Type><UDPPort>" + QByteArray::number(m_udpPort) + "</UDPPort><TCPPort>" +
                   QByteArray::number(m_udpPort + 1) + "</TCPPort><Binding>" + peer->address.toUtf8() +
                   "</Binding><BroadcastList>" + addresses.join(QChar(7)).toUtf8() +
                   "</BroadcastList><MulticastGroup>" + group +
                   "</MulticastGroup></Connection></Setings></VelkChat>");
        file.close();
        if (prepare)
            prepare(i, peer->folder.path());

        peer->core = std::make_unique<ChatCore>(peer->folder.path(), peer->clock);
        Peer* p = peer.get();
        QObject::connect(&p->core->network().dispatcher(), &Dispatcher::dispatched,
                         [p](const Sender& sender, const QByteArray& payload) {
                             p->payloads << payload;
                             p->senders << sender;
                         });
        // Distinct identities: in one process every core would otherwise carry this machine's names.
        p->core->SetSystemNames(QStringLiteral("PC%1").arg(i), QStringLiteral("user%1").arg(i));
        p->core->FormCreate();
        p->started = p->core->NetworkStarted();
        m_peers.push_back(std::move(peer));
        // Peers of a real network start one by one: let each hear its own announcement (and the answers
        // it drew) before the next one starts, instead of piling everything into the socket buffers.
        if (p->network().transport().IsOpen() &&
            p->network().transport().CurrentMode() != DatagramTransport::Mode::ClientServer)
            WaitFor(
                [p] {
                    for (qsizetype k = 0; k < p->payloads.size(); ++k)
                        if (p->payloads[k].startsWith("COMD/CONECT0") &&
                            p->senders[k].computer == p->network().Local().computer)
                            return true;
                    return false;
                },
                2000);
    }
}

PeerNetwork::~PeerNetwork() {
    for (auto& peer : m_peers)
        peer->network().StopNetwork();
}

bool PeerNetwork::WaitAllReceived(const QByteArray& payload, const std::vector<int>& peers, int timeoutMs) {
    return WaitFor(
        [&] {
            for (int i : peers)
                if ((*this)[i].Count(payload) == 0)
                    return false;
            return true;
        },
        timeoutMs);
}

bool PeerNetwork::Settle(int from) {
    std::vector<int> started;
    for (int i = 0; i < size(); ++i)
        if ((*this)[i].network().transport().IsOpen() &&
            (*this)[i].network().transport().CurrentMode() != DatagramTransport::Mode::ClientServer)
            started.push_back(i);
    if (started.empty())
        return true;
    const int sender = from >= 0 ? from : started.front();
    const QByteArray marker = "TEXT0marker" + QByteArray::number(++m_markers);
    (*this)[sender].network().SendDatagram("*", marker);
    return WaitAllReceived(marker, started);
}
