#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

// Relays the board entries of offline authors to newcomers. Every entry is a datagram of its own, sealed on
// its own, and a board holds up to thousands of them, so one newcomer could cost the event loop a quarter of
// a second and a stream of invented newcomers could keep it busy with relays. The relay sends at most
// kPerTurn entries per turn of the event loop, the rest in later turns; a newcomer still waiting for its
// relay is not queued again, and past kMaxWaiting entries waiting for everybody together a newcomer gets
// no relay of offline entries (the other peers relay them too).
class BoardRelay : public QObject {
    Q_OBJECT
public:
    static constexpr int kPerTurn = 200;
    static constexpr int kMaxWaiting = 20000;

    // Sends the entry of that computer to target, when it is still on the board.
    using SendEntry = std::function<void(const QByteArray& target, const QString& computer)>;

    explicit BoardRelay(SendEntry send, QObject* parent = nullptr);

    // Queues the entries of these computers for target; the first turn runs at once when nothing else
    // waits, so a small board goes out before this returns.
    void Relay(const QByteArray& target, const QStringList& computers);
    // Drops everything waiting (the board was cleared).
    void Clear();
    // Entries still to send, to all newcomers together.
    int Waiting() const { return m_waiting; }

private:
    void Turn();

    struct Pending {
        QByteArray target;
        QStringList computers;
        qsizetype next = 0;
    };
    SendEntry m_send;
    std::deque<Pending> m_pending;
    int m_waiting = 0;
    QTimer m_nextTurn;
};
