/*
 * Sends and receives Messenger service pop-ups, wrapping each text in a mailslot write inside a
 * NetBIOS datagram. Send picks the route: broadcast for "*", a known or looked-up address for a
 * computer, and a group broadcast for a name that cannot be located. Received bytes are unwrapped
 * in the reverse order, pass a check for repeated copies and a check for repeated text, and end in
 * PrivateMessages. Start must have succeeded with interception on before anything received is
 * looked at.
 */
#include "messages/messengerbridge.h"

#include "app/clock.h"
#include "app/uiport.h"
#include "app/version.h"
#include "messages/privatemessages.h"
#include "messages/smbmailslot.h"
#include "net/network.h"
#include "presence/unituserlist.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QHostInfo>
#include <QRandomGenerator>

namespace {

// Gives a null address for names and IPv6 alike, so callers need only test isNull.
QHostAddress Ipv4Literal(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    return address;
}

} // namespace

MessengerBridge::MessengerBridge(Settings& settings, const Clock& clock, UnitUserList& users,
                                 PrivateMessages& messages, Network& network, UiPort& ui,
                                 std::unique_ptr<MessengerTransport> transport, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_users(users), m_messages(messages),
      m_network(network), m_ui(ui), m_transport(std::move(transport)),
      m_nextId(quint16(QRandomGenerator::global()->generate())) {
    // Calls done once, later, with the first IPv4 address or a null one when there is none. With
    // this as context, Qt drops the callback if the bridge is destroyed during the lookup.
    resolve = [this](const QString& name, std::function<void(const QHostAddress&)> done) {
        QHostInfo::lookupHost(name, this, [done = std::move(done)](const QHostInfo& info) {
            for (const QHostAddress& address : info.addresses())
                if (address.protocol() == QAbstractSocket::IPv4Protocol)
                    return done(address);
            done(QHostAddress());
        });
    };
    connect(m_transport.get(), &MessengerTransport::datagramReceived, this,
            [this](const QByteArray& bytes) { HandleDatagram(bytes); });
}

MessengerBridge::~MessengerBridge() = default;

void MessengerBridge::Start() {
    const bool intercept = m_settings.GetBool(SettingId::InterceptMessenger);
    // Open is called even with interception off, and only the flag tells whether incoming
    // datagrams are handled.
    m_listening = m_transport->Open(intercept) && intercept;
}

void MessengerBridge::Stop() {
    // Cleared before closing, so a datagram delivered while the transport shuts down is ignored.
    m_listening = false;
    m_transport->Close();
}

// ---- Sending ----------------------------------------------------------------------------------------------

void MessengerBridge::NetSendClick(const QString& target) {
    const QString name = target.trimmed();
    if (!name.isEmpty())
        Q_EMIT sendWindowRequested(name);
}

void MessengerBridge::NetSend2Click() {
    NetSendClick(QStringLiteral("*"));
}

void MessengerBridge::NetSendTypedClick() {
    const std::optional<QString> answer =
        m_ui.AskText(QLatin1String(Version::kDialogTitle),
                     QStringLiteral("Computer or workgroup (* for all):"), QString(), false);
    // No answer means the dialog was cancelled; a blank one is dropped by NetSendClick.
    if (answer)
        NetSendClick(*answer);
}

// Builds from the inside out: message, mailslot, datagram. Ann on PC1 appears as "Ann {PC1}". Each
// call uses up one id, which wraps from 65535 to 0.
NetbiosDatagram MessengerBridge::Datagram(NetbiosDatagram::Type type, const QString& target,
                                          const QString& text) {
    const LocalIdentity& local = m_network.Local();
    MessengerMessage message;
    message.sender = local.nick + QStringLiteral(" {") + local.computer + QLatin1Char('}');
    message.recipient = target;
    message.text = text;
    SmbMailslot slot;
    slot.mailslot = SmbMailslot::kMessengerSlot;
    slot.data = message.Build();
    NetbiosDatagram datagram;
    datagram.type = type;
    datagram.id = m_nextId++;
    datagram.sourceName = NetbiosDatagram::NameOf(local.computer);
    datagram.destinationName =
        type == NetbiosDatagram::Broadcast ? QByteArray("*") : NetbiosDatagram::NameOf(target);
    datagram.userData = slot.Build();
    return datagram;
}

// One datagram, with the same id, goes to each distinct IPv4 address of the list. Unreadable
// entries are skipped, and when none is left the limited broadcast address serves instead.
void MessengerBridge::SendToBroadcasts(const NetbiosDatagram& datagram) {
    QList<QHostAddress> addresses;
    for (const QString& text : m_network.transport().BroadcastList()) {
        const QHostAddress address = Ipv4Literal(text.trimmed());
        if (!address.isNull() && !addresses.contains(address))
            addresses << address;
    }
    if (addresses.isEmpty())
        addresses << QHostAddress(QHostAddress::Broadcast);
    for (const QHostAddress& address : addresses)
        m_transport->Send(address, datagram);
}

// A user whose stored address is unusable does not end the search, as another one may have the
// same computer name. Last, the name itself may be an address.
QHostAddress MessengerBridge::AddressOfComputer(const QString& name) const {
    for (const TBasicUserData* user : m_users.AllUsers())
        if (user->computer.compare(name, Qt::CaseInsensitive) == 0)
            if (const QHostAddress address = Ipv4Literal(user->ip); !address.isNull())
                return address;
    return Ipv4Literal(name);
}

void MessengerBridge::Send(const QString& target, const QString& text) {
    const QString name = target.trimmed();
    const QString message = MessengerMessage::Limited(text);
    // Tested after trimming and limiting, so a target of blanks or a text that comes out empty
    // sends nothing.
    if (name.isEmpty() || message.isEmpty())
        return;
    if (name == QLatin1String("*")) {
        SendToBroadcasts(Datagram(NetbiosDatagram::Broadcast, name, message));
        return;
    }
    // Built before the address is known and captured by value below, because the lookup may finish
    // after this method has returned.
    const NetbiosDatagram unique = Datagram(NetbiosDatagram::DirectUnique, name, message);
    if (const QHostAddress address = AddressOfComputer(name); !address.isNull()) {
        m_transport->Send(address, unique);
        return;
    }
    if (!resolve)
        return;
    // A name nobody can locate is a workgroup (or a computer only its own network knows): everybody
    // hears it and the members take it.
    resolve(name, [this, unique, name, message](const QHostAddress& address) {
        if (!address.isNull())
            m_transport->Send(address, unique);
        else
            SendToBroadcasts(Datagram(NetbiosDatagram::DirectGroup, name, message));
    });
}

// ---- Receiving --------------------------------------------------------------------------------------------

bool MessengerBridge::AddressedToUs(const QByteArray& name) const {
    // A datagram sent to an address names that address or the computer that has it.
    return NetbiosDatagram::NameOf(QString::fromUtf8(name)) ==
               NetbiosDatagram::NameOf(m_network.Local().computer) ||
           !Ipv4Literal(QString::fromLatin1(name)).isNull();
}

void MessengerBridge::HandleDatagram(const QByteArray& bytes) {
    if (!m_listening)
        return;
    const std::optional<NetbiosDatagram> datagram = NetbiosDatagram::Parse(bytes);
    if (!datagram)
        return;
    // A group or broadcast datagram reaches every member; a unique one only the computer it names.
    if (datagram->type == NetbiosDatagram::DirectUnique && !AddressedToUs(datagram->destinationName))
        return;
    const std::optional<SmbMailslot> slot = SmbMailslot::Parse(datagram->userData);
    if (!slot || slot->mailslot.compare(SmbMailslot::kMessengerSlot, Qt::CaseInsensitive) != 0)
        return;
    HandleMailslotData(slot->data);
}

void MessengerBridge::HandleMailslotData(QByteArray data) {
    // Oversized data is emptied rather than dropped here, so it still takes part in the comparison
    // below.
    if (data.size() > MessengerMessage::kMaxDatagram)
        data.clear();
    const quint16 checksum = qChecksum(data);
    const QDateTime now = m_clock.Now();
    // A message can arrive more than once, for instance through several broadcast addresses. If
    // the clock was set back the difference is negative and the data is treated as new.
    const bool copy = m_hasPrevious && checksum == m_previousChecksum && m_previousTime.msecsTo(now) >= 0 &&
                      m_previousTime.msecsTo(now) < kGuardMs;
    // Recorded for copies too, so each copy restarts the guard time: a run of copies with gaps
    // shorter than kGuardMs stays suppressed to its end.
    m_hasPrevious = true;
    m_previousChecksum = checksum;
    m_previousTime = now;
    if (copy)
        return;
    if (const std::optional<MessengerMessage> message = MessengerMessage::Parse(data))
        mdWinPopupMessage(*message);
}

void MessengerBridge::mdWinPopupMessage(const MessengerMessage& message) {
    // Unlike the guard above, this has no time limit and ignores the sender: a text equal to the
    // last one shown is dropped until a different one has come in between.
    if (message.text == m_lastText || message.sender.isEmpty() || message.text.isEmpty())
        return;
    // Nothing but the sender field is known of the sender; the recipient field is not used.
    const Sender sender{message.sender, message.sender, QString(), QString(), message.sender};
    // Set before the message is shown, so the same text arriving during that call is already
    // refused.
    m_lastText = message.text;
    m_messages.ShowReceivedMessage(sender, message.text, m_clock.Now(), ReceivedMessage::Messenger);
}
