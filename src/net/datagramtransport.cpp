#include "net/datagramtransport.h"

#include "net/envelope.h"
#include "net/readturn.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>
#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcNet, "velk.net")

namespace {

const QHostAddress kAnyAddress = QHostAddress(QHostAddress::AnyIPv4);
const QString kAnyText = QStringLiteral("0.0.0.0");

QHostAddress ParseIpv4(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QHostAddress();
    return address;
}

// The interface that owns the address, for joining the group and choosing where multicast leaves. Any
// address of 127.0.0.0/8 is local without being listed, so a subnet match counts too.
QNetworkInterface InterfaceOf(const QHostAddress& address) {
    QNetworkInterface inSubnet;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip() == address)
                return iface;
            if (!inSubnet.isValid() && entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                address.isInSubnet(entry.ip(), entry.prefixLength()))
                inSubnet = iface;
        }
    }
    return inSubnet;
}

// A receive-only UDP socket on the any address and the port that hears only the named interface; -1 when
// it cannot be had. Shared like the other sockets, so several peers of one machine may each have one.
int BindAnyOnInterface(const QString& interfaceName, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    const QByteArray name = interfaceName.toLocal8Bit();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The interface is set before the bind, so nothing from another interface ever queues up here; the
    // packet information tells the broadcasts apart from unicast datagrams.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(), socklen_t(name.size())) == 0 &&
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0 &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

QString SourceText(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

DatagramTransport::DatagramTransport(Settings& settings, QByteArray multicastIdentity, QObject* parent)
    : QObject(parent), m_settings(settings), m_identity(std::move(multicastIdentity)) {}

DatagramTransport::~DatagramTransport() {
    Close();
}

void DatagramTransport::SetBroadcastList(const QStringList& addresses) {
    m_broadcastList = addresses;
    m_broadcastAddresses.clear();
    for (const QString& text : addresses) {
        const QHostAddress address = ParseIpv4(text);
        if (!address.isNull())
            m_broadcastAddresses.push_back(address);
    }
}

bool DatagramTransport::Open() {
    Close();
    const int type = m_settings.GetInt(SettingId::ConnectionType);
    m_mode = static_cast<Mode>(((type % 3) + 3) % 3);
    const int udpPort = m_settings.GetInt(SettingId::UdpPort);
    const int tcpPort = m_settings.GetInt(SettingId::TcpPort);
    if (udpPort == 0 && tcpPort == 0)
        return false;
    if (udpPort < 0 || udpPort > 65535 || tcpPort < 0 || tcpPort > 65535)
        return false;
    m_udpPort = static_cast<quint16>(udpPort);

    bool ok = true;
    switch (m_mode) {
    case Mode::Broadcast:
        ok = OpenBroadcast(m_udpPort);
        break;
    case Mode::Multicast:
        ok = OpenMulticast(m_udpPort);
        break;
    case Mode::ClientServer:
        break; // offered as a choice, opens nothing
    }
    if (!ok) {
        Close();
        return false;
    }
    m_open = true;
    return true;
}

bool DatagramTransport::OpenBroadcast(quint16 udpPort) {
    m_udpServer = new QUdpSocket(this);
    const auto bindMode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    const QHostAddress binding = ParseIpv4(m_settings.GetSetting(SettingId::Binding));
    bool bound = !binding.isNull() && m_udpServer->bind(binding, udpPort, bindMode);
    if (bound && binding != kAnyAddress)
        bound = OpenInterfaceReceiver(binding, udpPort);
    if (!bound) {
        // The stored address is not ours (any more), or its interface cannot be heard: bind everywhere and
        // remember that for the next start.
        qCInfo(lcNet) << "binding" << m_settings.GetSetting(SettingId::Binding)
                      << "failed, using all interfaces";
        m_settings.SetSetting(SettingId::Binding, kAnyText);
        delete m_udpServer;
        delete m_interfaceReceiver;
        m_interfaceReceiver = nullptr;
        m_udpServer = new QUdpSocket(this);
        if (!m_udpServer->bind(kAnyAddress, udpPort, bindMode))
            return false;
    }
    m_udpServer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferSize);
    connect(m_udpServer, &QUdpSocket::readyRead, this, [this] { ReadPending(m_udpServer); });
    return true;
}

// A socket bound to a unicast address receives nothing sent to a broadcast address. The broadcasts of the
// chosen interface come in here; m_udpServer keeps receiving what is sent to the address itself and sends.
bool DatagramTransport::OpenInterfaceReceiver(const QHostAddress& binding, quint16 udpPort) {
    const QNetworkInterface iface = InterfaceOf(binding);
    if (!iface.isValid())
        return false;
    const int fd = BindAnyOnInterface(iface.name(), udpPort);
    if (fd < 0)
        return false;
    m_interfaceReceiver = new QUdpSocket(this);
    if (!m_interfaceReceiver->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadOnly)) {
        ::close(fd);
        return false;
    }
    m_interfaceReceiver->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferSize);
    m_interfaceBroadcasts = {QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
        bool ok = false;
        const quint32 ip = entry.ip().toIPv4Address(&ok);
        const quint32 mask = entry.netmask().toIPv4Address();
        if (ok && mask != 0xFFFFFFFFu)
            m_interfaceBroadcasts.push_back(QHostAddress(ip | ~mask));
    }
    connect(m_interfaceReceiver, &QUdpSocket::readyRead, this, [this] { ReadPending(m_interfaceReceiver); });
    return true;
}

bool DatagramTransport::OpenMulticast(quint16 udpPort) {
    m_group = ParseIpv4(m_settings.GetSetting(SettingId::MulticastGroup));
    if (m_group.isNull() || !m_group.isMulticast())
        return false;
    const QHostAddress binding = ParseIpv4(m_settings.GetSetting(SettingId::Binding));
    const bool anyInterface = binding.isNull() || binding == kAnyAddress;
    const QNetworkInterface iface = anyInterface ? QNetworkInterface() : InterfaceOf(binding);

    // Sender: its source address and outgoing interface come from the binding.
    m_mcastServer = new QUdpSocket(this);
    if (!m_mcastServer->bind(anyInterface ? kAnyAddress : binding, 0))
        return false;
    m_mcastServer->setSocketOption(QAbstractSocket::MulticastTtlOption,
                                   std::clamp(m_settings.GetInt(SettingId::MulticastTtl), 1, 255));
    m_mcastServer->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    if (iface.isValid())
        m_mcastServer->setMulticastInterface(iface);

    // Receiver: bound to the group itself, so nothing but the group's traffic arrives; several peers on one
    // machine share the port.
    m_mcastClient = new QUdpSocket(this);
    if (!m_mcastClient->bind(m_group, udpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    m_mcastClient->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferSize);
    const bool joined = iface.isValid() ? m_mcastClient->joinMulticastGroup(m_group, iface)
                                        : m_mcastClient->joinMulticastGroup(m_group);
    if (!joined)
        return false;
    connect(m_mcastClient, &QUdpSocket::readyRead, this, [this] { ReadPending(m_mcastClient); });
    return true;
}

void DatagramTransport::Close() {
    m_open = false;
    m_interfaceBroadcasts.clear();
    for (std::deque<size_t>& recent : m_recent)
        recent.clear();
    for (QUdpSocket** socket : {&m_udpServer, &m_interfaceReceiver, &m_mcastClient, &m_mcastServer}) {
        if (*socket) {
            (*socket)->disconnect(this);
            (*socket)->close();
            (*socket)->deleteLater();
            *socket = nullptr;
        }
    }
}

bool DatagramTransport::IsOwnSocket(const QUdpSocket* socket) const {
    return socket && (socket == m_udpServer || socket == m_interfaceReceiver || socket == m_mcastClient);
}

void DatagramTransport::ReadPending(QUdpSocket* socket) {
    ReadTurn turn;
    while (socket && socket->hasPendingDatagrams()) {
        // The rest waits for the socket's next readyRead, after the event loop's other work.
        if (!turn.TakeAnother())
            return;
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (datagram.data().isEmpty())
            continue;
        // Only broadcasts through the interface receiver: a unicast datagram that lands there was sent to
        // another address of the interface, one that no peer bound.
        if (socket == m_interfaceReceiver && !datagram.destinationAddress().isNull() &&
            std::find(m_interfaceBroadcasts.begin(), m_interfaceBroadcasts.end(),
                      datagram.destinationAddress()) == m_interfaceBroadcasts.end())
            continue;
        if (m_interfaceReceiver && CameThroughTheOtherSocket(socket, datagram))
            continue;
        Q_EMIT datagramReceived(datagram.data(), SourceText(datagram.senderAddress()));
        // A handler may have reset the connection; the socket is then gone.
        if (!IsOwnSocket(socket))
            return;
    }
}

// A send to a broadcast address and to this peer's own address puts one copy into each socket. Draining
// one socket before the other can put other datagrams between the copies, and the receive path only drops
// a copy that follows the first directly, so the second copy is dropped here. Remembering as many
// datagrams as a full receive buffer holds covers the widest gap.
bool DatagramTransport::CameThroughTheOtherSocket(QUdpSocket* socket, const QNetworkDatagram& datagram) {
    constexpr size_t kRemembered = 256;
    const size_t key = qHashMulti(QHashSeed::globalSeed(), datagram.senderAddress(), datagram.data());
    const size_t own = socket == m_interfaceReceiver ? 1 : 0;
    const std::deque<size_t>& other = m_recent[1 - own];
    const bool copy = std::find(other.begin(), other.end(), key) != other.end();
    m_recent[own].push_back(key);
    if (m_recent[own].size() > kRemembered)
        m_recent[own].pop_front();
    return copy;
}

QList<QByteArray> DatagramTransport::SplitTargets(const QByteArray& targets) {
    QByteArray normalised = targets;
    normalised.replace('\r', '\n');
    QList<QByteArray> lines = normalised.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

void DatagramTransport::TransmitDatagram(const QByteArray& targets, const QByteArray& scrambledFrame) {
    if (!m_open)
        return;
    if (m_mode == Mode::Broadcast && m_udpServer) {
        const QByteArray wire =
            SealEnvelope(scrambledFrame, m_settings.GetSetting(SettingId::BroadcastKey).toUtf8());
        if (targets == "*") {
            for (const QHostAddress& address : m_broadcastAddresses)
                m_udpServer->writeDatagram(wire, address, m_udpPort);
            return;
        }
        for (const QByteArray& line : SplitTargets(targets)) {
            const QHostAddress address = ParseIpv4(QString::fromLatin1(line));
            if (!address.isNull())
                m_udpServer->writeDatagram(wire, address, m_udpPort);
        }
        return;
    }
    if (m_mode == Mode::Multicast && m_mcastServer) {
        const QByteArray key = m_settings.GetSetting(SettingId::MulticastKey).toUtf8();
        const QByteArray inner = m_identity + scrambledFrame;
        if (targets == "*") {
            m_mcastServer->writeDatagram(SealEnvelope(inner, key), m_group, m_udpPort);
            return;
        }
        for (const QByteArray& identity : SplitTargets(targets)) {
            const QByteArray wire = kTargetedTag + SealEnvelope(inner, key + identity);
            // One failing send ends the rest of this call.
            if (m_mcastServer->writeDatagram(wire, m_group, m_udpPort) < 0)
                return;
        }
    }
}

DatagramTransport::Opened DatagramTransport::OpenReceived(const QByteArray& raw,
                                                          const QString& sourceIp) const {
    const int keyId = m_mode == Mode::Multicast ? SettingId::MulticastKey : SettingId::BroadcastKey;
    return OpenWire(m_mode, raw, sourceIp, m_settings.GetSetting(keyId).toUtf8(), m_identity);
}

DatagramTransport::Opened DatagramTransport::OpenWire(Mode mode, const QByteArray& raw,
                                                      const QString& sourceIp, const QByteArray& key,
                                                      const QByteArray& ownIdentity) {
    if (mode == Mode::Multicast) {
        const qsizetype tagLength = qsizetype(sizeof kTargetedTag) - 1;
        const QByteArray inner = raw.startsWith(kTargetedTag)
                                     ? OpenEnvelope(raw.mid(tagLength), key + ownIdentity)
                                     : OpenEnvelope(raw, key);
        return {inner.mid(kIdentityLength), QString::fromLatin1(inner.left(kIdentityLength))};
    }
    return {OpenEnvelope(raw, key), sourceIp};
}
