#pragma once

#include "net/datagramtransport.h"
#include "net/dispatcher.h"
#include "net/framelink.h"
#include "net/messagefilter.h"
#include "net/sender.h"

#include <QObject>
#include <functional>

class Catalogue;
class Settings;

// The peer's place on the network: transport, send and receive path, dispatcher and filters, opened and
// closed as one.
class Network : public QObject {
    Q_OBJECT
public:
    Network(Settings& settings, const Catalogue& catalogue, QByteArray multicastIdentity,
            QObject* parent = nullptr);

    // The lists the program keeps in memory (filters, broadcast addresses), read at start; they are written
    // back by the settings' gathering steps.
    void LoadLists();

    // Opens the transport, then announces the user. False when the transport could not open.
    bool StartNetwork();
    // Leaves every page, announces the departure and closes the sockets.
    void StopNetwork();
    // Stop, then start again even when the stop failed; the program goes on without a transport when the
    // start fails.
    bool ResetConnection();

    void SendDatagram(const QByteArray& targets, const QByteArray& payload) {
        m_link.SendDatagram(targets, payload);
    }

    // What the other parts of the program hang on the start and the stop.
    struct Hooks {
        std::function<void()> announce;   // after the sockets opened: presence, board entry, channels
        std::function<void()> leavePages; // before the departure: close pages, clear lists, close the log
    };
    Hooks hooks;

    LocalIdentity& Local() { return m_local; }
    DatagramTransport& transport() { return m_transport; }
    FrameLink& link() { return m_link; }
    Dispatcher& dispatcher() { return m_dispatcher; }
    MessageFilter& filter() { return m_filter; }

private:
    Settings& m_settings;
    LocalIdentity m_local;
    MessageFilter m_filter;
    DatagramTransport m_transport;
    Dispatcher m_dispatcher;
    FrameLink m_link;
};
