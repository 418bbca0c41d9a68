#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <array>
#include <deque>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;
class Settings;

// The sockets of one peer: UDP broadcast to a list of addresses, or one IP multicast group, plus the TCP
// server socket of file transfers. Seals outgoing frames for the mode and opens incoming ones.
class DatagramTransport : public QObject {
    Q_OBJECT
public:
    enum class Mode { Broadcast = 0, Multicast = 1, ClientServer = 2 };
    static constexpr int kReceiveBufferSize = 81920;
    static constexpr char kTargetedTag[] = "VCMCAST";
    static constexpr int kIdentityLength = 13;

    // The multicast identity stands for this peer's address in multicast mode; it outlives resets.
    DatagramTransport(Settings& settings, QByteArray multicastIdentity, QObject* parent = nullptr);
    ~DatagramTransport() override;

    // Opens the sockets of the configured mode. False when the ports are both 0 or a socket cannot open;
    // a UDP binding that fails is retried once on every interface and the setting rewritten. The TCP port
    // belongs to the file server, which the owner opens once this succeeded.
    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }
    Mode CurrentMode() const { return m_mode; }
    QByteArray MulticastIdentity() const { return m_identity; }

    // Targets for everybody in broadcast mode; kept in memory, written back at save.
    void SetBroadcastList(const QStringList& addresses);
    QStringList BroadcastList() const { return m_broadcastList; }

    // Targets: "*" or addresses (broadcast) / identities (multicast), one per line. Sends the already
    // scrambled frame. Failures are silent.
    void TransmitDatagram(const QByteArray& targets, const QByteArray& scrambledFrame);

    // The scrambled frame inside a received text and where answers to it go.
    struct Opened {
        QByteArray scrambledFrame;
        QString replyAddress;
    };
    Opened OpenReceived(const QByteArray& raw, const QString& sourceIp) const;
    // The same for a given mode, key text and own identity.
    static Opened OpenWire(Mode mode, const QByteArray& raw, const QString& sourceIp, const QByteArray& key,
                           const QByteArray& ownIdentity);

    // The addresses of a target list (one per line, CR or LF), without empty lines.
    static QList<QByteArray> SplitTargets(const QByteArray& targets);

Q_SIGNALS:
    // One datagram as it came off the wire, with its source IP address.
    void datagramReceived(const QByteArray& raw, const QString& sourceIp);

private:
    bool OpenBroadcast(quint16 udpPort);
    bool OpenInterfaceReceiver(const QHostAddress& binding, quint16 udpPort);
    bool OpenMulticast(quint16 udpPort);
    // Reads in bounded turns (ReadTurn): a storm on the port never holds the event loop.
    void ReadPending(QUdpSocket* socket);
    bool IsOwnSocket(const QUdpSocket* socket) const;
    bool CameThroughTheOtherSocket(QUdpSocket* socket, const QNetworkDatagram& datagram);

    Settings& m_settings;
    QByteArray m_identity;
    Mode m_mode = Mode::Broadcast;
    bool m_open = false;
    QUdpSocket* m_udpServer = nullptr;
    // With a chosen Binding: the broadcasts of that address's interface, which m_udpServer cannot hear.
    QUdpSocket* m_interfaceReceiver = nullptr;
    std::vector<QHostAddress> m_interfaceBroadcasts;
    // Hashes of source and text of the last datagrams through m_udpServer [0] and m_interfaceReceiver [1].
    std::array<std::deque<size_t>, 2> m_recent;
    QUdpSocket* m_mcastClient = nullptr;
    QUdpSocket* m_mcastServer = nullptr;
    QHostAddress m_group;
    quint16 m_udpPort = 0;
    QStringList m_broadcastList;
    std::vector<QHostAddress> m_broadcastAddresses;
};
