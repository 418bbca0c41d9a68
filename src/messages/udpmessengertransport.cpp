/*
 * Carries NetBIOS datagrams over UDP for the Messenger bridge, on up to two configured ports. Open
 * reads the ports and the binding from the settings, binds the listening sockets if asked and
 * picks the socket that sends. Arriving datagrams go from ReadPending out through
 * datagramReceived, and Send stamps the source fields before writing the built bytes to each
 * enabled port. A port of 0 means disabled throughout. The sockets are children of the transport,
 * and Close detaches them, which is also how ReadPending learns that it must stop.
 */
#include "messages/udpmessengertransport.h"

#include "messages/messengermessage.h"
#include "net/readturn.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for the NetBIOS and SMB headers around the largest message a reader takes.
constexpr qint64 kMaxReceived = MessengerMessage::kMaxDatagram + 512;

// Gives a null address for anything but IPv4 text, which Open then takes as listening on every
// IPv4 address.
QHostAddress ParseIpv4(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QHostAddress();
    return address;
}

} // namespace

UdpMessengerTransport::UdpMessengerTransport(Settings& settings, QObject* parent)
    : MessengerTransport(parent), m_settings(settings) {}

UdpMessengerTransport::~UdpMessengerTransport() {
    Close();
}

// Returns null when the bind fails, leaving no socket behind; otherwise the transport owns the
// socket and reading is already connected.
QUdpSocket* UdpMessengerTransport::Bind(const QHostAddress& address, quint16 port, bool shared) {
    auto* socket = new QUdpSocket(this);
    const auto mode =
        shared ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint : QUdpSocket::DontShareAddress;
    if (!socket->bind(address, port, mode)) {
        delete socket;
        return nullptr;
    }
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { ReadPending(socket); });
    return socket;
}

bool UdpMessengerTransport::Open(bool listen) {
    Close();
    // Values outside 1 to 65535 become 0 rather than wrapping in the 16-bit cast: 70000 would
    // otherwise turn into 4464.
    const auto portSetting = [this](int id) {
        const int port = m_settings.GetInt(id);
        return port > 0 && port <= 65535 ? quint16(port) : quint16(0);
    };
    m_netbiosPort = portSetting(SettingId::NetbiosPort);
    m_port = portSetting(SettingId::MessengerPort);
    // With equal ports the second exclusive bind would fail and Send would write each datagram
    // twice, so only the NetBIOS one stays.
    if (m_port == m_netbiosPort)
        m_port = 0;
    m_binding = ParseIpv4(m_settings.GetSetting(SettingId::Binding));
    if (m_binding.isNull())
        m_binding = QHostAddress(QHostAddress::AnyIPv4);
    if (listen) {
        const auto open = [this](quint16 p, bool shared) -> QUdpSocket* {
            if (QUdpSocket* socket = Bind(m_binding, p, shared))
                return socket;
            // An address that is not ours (any more): everywhere, as the chat's own socket does.
            if (m_binding != QHostAddress(QHostAddress::AnyIPv4))
                return Bind(QHostAddress(QHostAddress::AnyIPv4), p, shared);
            return nullptr;
        };
        // Neither port is shared, like the one mailslot of a machine: where Samba's nmbd or another copy
        // holds one, this copy does without it (a unicast datagram would reach only one of two sharers).
        if (m_netbiosPort)
            m_netbios = open(m_netbiosPort, false);
        if (m_port)
            m_messenger = open(m_port, false);
        // A socket bound to one address does not get broadcasts here, so they need sockets of
        // their own. One that fell back to every address already receives them, hence the
        // comparison with localAddress.
        if (m_binding != QHostAddress(QHostAddress::AnyIPv4)) {
            if (m_netbios && m_netbios->localAddress() == m_binding)
                OpenBroadcastReceivers(m_netbiosPort);
            if (m_messenger && m_messenger->localAddress() == m_binding)
                OpenBroadcastReceivers(m_port);
        }
    }
    // Sending reuses a listening socket, so the source port is the configured one, NetBIOS first.
    // Without a listener the system picks a free port (port 0).
    m_sender = m_netbios ? m_netbios : m_messenger;
    if (!m_sender) {
        m_sender = Bind(m_binding, 0, false);
        if (!m_sender)
            m_sender = Bind(QHostAddress(QHostAddress::AnyIPv4), 0, false);
    }
    // When listening, one bound port is enough for success; without listening the result is true
    // even if no sending socket could be bound.
    return !listen || m_netbios || m_messenger;
}

void UdpMessengerTransport::OpenBroadcastReceivers(quint16 port) {
    // The limited broadcast address, plus the subnet broadcast of each interface entry that
    // carries the bound address. An address that cannot be bound is skipped.
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip() == m_binding && !entry.broadcast().isNull())
                addresses << entry.broadcast();
    for (const QHostAddress& address : addresses)
        if (QUdpSocket* socket = Bind(address, port, true))
            m_broadcastReceivers.push_back(socket);
}

void UdpMessengerTransport::Close() {
    std::vector<QUdpSocket*> sockets = m_broadcastReceivers;
    // m_sender is often the same pointer as m_netbios or m_messenger, so a socket can be listed
    // twice; the parent check below skips it the second time, once setParent has detached it.
    sockets.insert(sockets.end(), {m_netbios, m_messenger, m_sender});
    m_broadcastReceivers.clear();
    m_netbios = m_messenger = m_sender = nullptr;
    for (QUdpSocket* socket : sockets) {
        if (!socket || socket->parent() != this)
            continue;
        socket->disconnect(this);
        socket->close();
        socket->setParent(nullptr);
        // Close can run from a datagramReceived handler while ReadPending is still using this
        // socket, so deletion waits for the event loop.
        socket->deleteLater();
    }
}

void UdpMessengerTransport::ReadPending(QUdpSocket* socket) {
    ReadTurn turn;
    while (socket->hasPendingDatagrams()) {
        // The rest waits for the socket's next readyRead, after the event loop's other work.
        if (!turn.TakeAnother())
            return;
        const QNetworkDatagram datagram = socket->receiveDatagram(kMaxReceived);
        bool ok = false;
        // An IPv4 sender in IPv6-mapped form is turned back into plain dotted text; only a true
        // IPv6 address keeps its own notation.
        const quint32 v4 = datagram.senderAddress().toIPv4Address(&ok);
        Q_EMIT datagramReceived(datagram.data(),
                                ok ? QHostAddress(v4).toString() : datagram.senderAddress().toString());
        // A handler may have closed the transport.
        if (socket->parent() != this)
            return;
    }
}

// Returns the source address to write into a datagram for the target, or a null address when the
// system finds no route or a call fails.
QHostAddress UdpMessengerTransport::LocalAddressFor(const QHostAddress& to) const {
    if (m_binding != QHostAddress(QHostAddress::AnyIPv4))
        return m_binding;
    // The address the route to the target leaves from; a connected UDP socket sends nothing.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    // Without this option, connecting to a broadcast address is refused.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // The same structure first holds the target for connect, then getsockname overwrites it with
    // the local end. toIPv4Address works in host byte order, hence the conversions both ways.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_netbiosPort ? m_netbiosPort : 9);
    address.sin_addr.s_addr = htonl(to.toIPv4Address());
    QHostAddress local;
    socklen_t length = sizeof address;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        local = QHostAddress(ntohl(address.sin_addr.s_addr));
    ::close(fd);
    return local;
}

// Takes the datagram by value because it fills in the source address and port. Does nothing
// without a sending socket, for a target that is not IPv4, or when Build returns no bytes; write
// errors are not reported.
void UdpMessengerTransport::Send(const QHostAddress& to, NetbiosDatagram datagram) {
    if (!m_sender || to.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    datagram.sourceIp = LocalAddressFor(to).toIPv4Address();
    datagram.sourcePort = m_sender->localPort();
    const QByteArray bytes = datagram.Build();
    if (bytes.isEmpty())
        return;
    if (m_netbiosPort)
        m_sender->writeDatagram(bytes, to, m_netbiosPort);
    if (m_port)
        m_sender->writeDatagram(bytes, to, m_port);
}
