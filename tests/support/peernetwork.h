#pragma once

#include "app/chatcore.h"
#include "app/clock.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

// Several whole peers in one process, each a core on its own program folder and its own loopback address
// (127.0.0.2, 127.0.0.3, ...), talking over real sockets in broadcast or multicast mode.
class PeerNetwork {
public:
    enum class Mode { Broadcast = 0, Multicast = 1 };

    struct Peer {
        QTemporaryDir folder;
        ManualClock clock;
        std::unique_ptr<ChatCore> core;
        QString address;
        QList<QByteArray> payloads; // every payload dispatched, in order
        QList<Sender> senders;
        bool started = false;

        Network& network() { return core->network(); }
        int Count(const QByteArray& payload) const { return int(payloads.count(payload)); }
    };

    // Runs on a peer's program folder after its settings file is written and before it starts.
    using Prepare = std::function<void(int index, const QString& folder)>;

    // extraSettings is inserted into each peer's Setings/Connection element (e.g. "<Type>2</Type>").
    PeerNetwork(int count, Mode mode, const std::vector<QByteArray>& extraSettings = {},
                const Prepare& prepare = {});
    ~PeerNetwork();

    Peer& operator[](int i) { return *m_peers[static_cast<size_t>(i)]; }
    int size() const { return int(m_peers.size()); }
    quint16 UdpPort() const { return m_udpPort; }

    // Waits until every peer in the list has dispatched the payload at least once.
    bool WaitAllReceived(const QByteArray& payload, const std::vector<int>& peers, int timeoutMs = 5000);
    // Sends a fresh marker from one peer and waits until every started peer has it: whatever was sent
    // before has then arrived too, so absence can be checked without sleeping.
    bool Settle(int from = -1);

    static quint16 FreshPortPair();

private:
    std::vector<std::unique_ptr<Peer>> m_peers;
    quint16 m_udpPort;
    int m_markers = 0;
};
