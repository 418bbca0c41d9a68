#pragma once

#include "messages/netbiosdatagram.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

// How the bridge's datagrams travel. The bridge decides what goes where; a transport owns the sockets.
class MessengerTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens what sending needs and, with listen, the receiving side. False only when listening was asked
    // and nothing could be opened to listen on; sending still works then.
    virtual bool Open(bool listen) = 0;
    virtual void Close() = 0;
    // Fills in the source address and port and sends the datagram to the address (a host or a broadcast
    // address). Failures are silent.
    virtual void Send(const QHostAddress& to, NetbiosDatagram datagram) = 0;

Q_SIGNALS:
    // One datagram as it came off the wire.
    void datagramReceived(const QByteArray& bytes, const QString& sourceIp);
};
