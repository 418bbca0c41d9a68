#pragma once

#include "net/sender.h"

#include <QByteArray>
#include <QString>

class DatagramTransport;
class Dispatcher;

// The one way to send and the receive path: frames the local identity around a payload, scrambles it and
// hands it to the transport; unwraps what arrives, drops copies and passes the rest to the dispatcher.
class FrameLink {
public:
    FrameLink(DatagramTransport& transport, Dispatcher& dispatcher, const LocalIdentity& local);

    // Targets: "*" for everybody, or reply addresses one per line.
    void SendDatagram(const QByteArray& targets, const QByteArray& payload);

    void ReceiveDatagram(const QByteArray& raw, const QString& sourceIp);
    // The rest of the receive path once the transport has opened the envelope.
    void ReceiveOpened(const QByteArray& raw, const QString& sourceIp, const QByteArray& scrambledFrame,
                       const QString& replyAddress);

private:
    DatagramTransport& m_transport;
    Dispatcher& m_dispatcher;
    const LocalIdentity& m_local;
    // Only the last accepted datagram is remembered.
    QByteArray m_lastRaw;
    QByteArray m_lastKey;
};
