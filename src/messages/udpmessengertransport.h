#pragma once

#include "messages/messengertransport.h"

#include <vector>

class QUdpSocket;
class Settings;

// The bridge over UDP. Where the program may bind the NetBIOS datagram port (Setings/Connection/NetbiosPort,
// 138; root or CAP_NET_BIND_SERVICE, and no Samba holding it) it listens there like a Windows machine; it
// also listens on Setings/Connection/MessengerPort, which needs no privilege, unless another copy on the
// machine holds it (one listener per machine, like a mailslot). Every datagram goes to
// both ports, so any two copies reach each other; a copy listening on both gets two, and the bridge's
// duplicate guard drops the second. With a chosen Binding the sockets take that address, and broadcasts
// come in through receivers bound to the broadcast addresses.
class UdpMessengerTransport : public MessengerTransport {
    Q_OBJECT
public:
    explicit UdpMessengerTransport(Settings& settings, QObject* parent = nullptr);
    ~UdpMessengerTransport() override;

    bool Open(bool listen) override;
    void Close() override;
    void Send(const QHostAddress& to, NetbiosDatagram datagram) override;

    // The ports in use, 0 when none.
    quint16 NetbiosPort() const { return m_netbios ? m_netbiosPort : 0; }
    quint16 MessengerPort() const { return m_messenger ? m_port : 0; }

private:
    QUdpSocket* Bind(const QHostAddress& address, quint16 port, bool shared);
    void OpenBroadcastReceivers(quint16 port);
    // In bounded turns, like the chat's own sockets.
    void ReadPending(QUdpSocket* socket);
    QHostAddress LocalAddressFor(const QHostAddress& to) const;

    Settings& m_settings;
    quint16 m_netbiosPort = 0;
    quint16 m_port = 0;
    QHostAddress m_binding;
    QUdpSocket* m_netbios = nullptr;
    QUdpSocket* m_messenger = nullptr;
    QUdpSocket* m_sender = nullptr; // one of the two above, or a socket of its own
    std::vector<QUdpSocket*> m_broadcastReceivers;
};
