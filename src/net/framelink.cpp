#include "net/framelink.h"

#include "net/datagramtransport.h"
#include "net/dispatcher.h"
#include "net/envelope.h"
#include "net/frame.h"

FrameLink::FrameLink(DatagramTransport& transport, Dispatcher& dispatcher, const LocalIdentity& local)
    : m_transport(transport), m_dispatcher(dispatcher), m_local(local) {}

void FrameLink::SendDatagram(const QByteArray& targets, const QByteArray& payload) {
    if (targets.isEmpty())
        return;
    const QByteArray frame =
        BuildFrame({m_local.nick.toUtf8(), m_local.computer.toUtf8(), m_local.logon.toUtf8(), payload});
    m_transport.TransmitDatagram(targets, Scramble(frame));
}

void FrameLink::ReceiveDatagram(const QByteArray& raw, const QString& sourceIp) {
    const DatagramTransport::Opened opened = m_transport.OpenReceived(raw, sourceIp);
    ReceiveOpened(raw, sourceIp, opened.scrambledFrame, opened.replyAddress);
}

void FrameLink::ReceiveOpened(const QByteArray& raw, const QString& sourceIp, const QByteArray& scrambledFrame,
                              const QString& replyAddress) {
    const Frame frame = ParseFrame(Unscramble(scrambledFrame));

    // Copies of one send are byte-identical; a new send carries new salts and always passes. Commands are
    // only filtered per source address.
    if (!frame.payload.startsWith("COMD") && raw == m_lastRaw)
        return;
    QByteArray key = sourceIp.toLatin1() + '_' + raw;
    if (key == m_lastKey)
        return;
    m_lastRaw = raw;
    m_lastKey = std::move(key);

    Sender sender;
    // All three names are shown and kept: none may carry markup, a line break or a megabyte.
    sender.nick = ReceivedName(frame.nick);
    sender.computer = ReceivedName(frame.computer);
    sender.logon = ReceivedName(frame.logon);
    sender.sourceIp = sourceIp;
    sender.replyAddress = replyAddress;
    m_dispatcher.DispatchPayload(sender, frame.payload);
}
