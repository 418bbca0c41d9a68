#pragma once

#include "messages/messengermessage.h"
#include "messages/messengertransport.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

class Clock;
class Network;
class PrivateMessages;
class Settings;
class UiPort;
class UnitUserList;

// The bridge to the pop-up messenger of Windows networks: sends the send window's Messenger-mode text to a
// computer, a workgroup or everybody, and, when Setings/Messages/InterceptMessenger was on at start, shows
// every message that arrives in a receive window of kind 2. Failures are silent on both sides.
class MessengerBridge : public QObject {
    Q_OBJECT
public:
    // Copies of one datagram (one per port or network transport) within this time are dropped.
    static constexpr qint64 kGuardMs = 2000;
    // Looks a host name up and calls done with its IPv4 address, or a null address when there is none.
    using Resolve = std::function<void(const QString& name, std::function<void(const QHostAddress&)> done)>;

    MessengerBridge(Settings& settings, const Clock& clock, UnitUserList& users, PrivateMessages& messages,
                    Network& network, UiPort& ui, std::unique_ptr<MessengerTransport> transport,
                    QObject* parent = nullptr);
    ~MessengerBridge() override;

    // At start: listens when interception is on; sending works either way. A listener that cannot be
    // opened leaves the program without interception.
    void Start();
    void Stop();
    bool Listening() const { return m_listening; }
    MessengerTransport& transport() { return *m_transport; }

    // The entries to a Messenger-mode send window: a named computer or workgroup, everybody ("*"), and a
    // name asked for.
    void NetSendClick(const QString& target);
    void NetSend2Click();
    void NetSendTypedClick();

    // The send button: the text (cut to 128 characters) to the target. "*" is every computer; a computer
    // of the user list goes to its address, any other name is looked up and, when it has no address,
    // taken for a workgroup and broadcast.
    void Send(const QString& target, const QString& text);

    // What came off the wire: a NetBIOS datagram carrying a write to the messenger's mailslot.
    void HandleDatagram(const QByteArray& bytes);
    // The mailslot's data: the duplicate guard, then the three fields.
    void HandleMailslotData(QByteArray data);
    // The component's message event: shows the message unless it repeats the last text shown or lacks a
    // sender or a text.
    void mdWinPopupMessage(const MessengerMessage& message);

    // Host name lookups; the system resolver unless replaced.
    Resolve resolve;

Q_SIGNALS:
    void sendWindowRequested(const QString& target);

private:
    NetbiosDatagram Datagram(NetbiosDatagram::Type type, const QString& target, const QString& text);
    void SendToBroadcasts(const NetbiosDatagram& datagram);
    QHostAddress AddressOfComputer(const QString& name) const;
    bool AddressedToUs(const QByteArray& name) const;

    Settings& m_settings;
    const Clock& m_clock;
    UnitUserList& m_users;
    PrivateMessages& m_messages;
    Network& m_network;
    UiPort& m_ui;
    std::unique_ptr<MessengerTransport> m_transport;
    bool m_listening = false;
    quint16 m_nextId;
    // The guard's memory: checksum and arrival of the previous datagram.
    bool m_hasPrevious = false;
    quint16 m_previousChecksum = 0;
    QDateTime m_previousTime;
    QString m_lastText;
};
