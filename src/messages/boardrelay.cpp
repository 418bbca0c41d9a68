/*
 * Spreads queued sends over turns of the event loop, in the order the targets were queued. Relay
 * appends a target and runs Turn itself if the queue was empty; Turn sends a batch and starts a
 * zero-interval timer while entries remain. m_waiting counts the unsent entries, so it must change
 * together with the queue.
 */
#include "messages/boardrelay.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcBoardRelay, "velk.board")

BoardRelay::BoardRelay(SendEntry send, QObject* parent) : QObject(parent), m_send(std::move(send)) {
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &BoardRelay::Turn);
}

void BoardRelay::Relay(const QByteArray& target, const QStringList& computers) {
    if (computers.isEmpty())
        return;
    if (std::any_of(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.target == target; }))
        return;
    // With 19900 waiting, 100 more still fit, but 101 are refused as a whole.
    if (m_waiting + computers.size() > kMaxWaiting) {
        qCInfo(lcBoardRelay) << "too many relays waiting; none for" << target;
        return;
    }
    m_pending.push_back({target, computers, 0});
    m_waiting += int(computers.size());
    // A longer queue is already being served by a running turn or the timer.
    if (m_pending.size() == 1)
        Turn();
}

void BoardRelay::Clear() {
    m_pending.clear();
    m_waiting = 0;
    m_nextTurn.stop();
}

void BoardRelay::Turn() {
    for (int sent = 0; sent < kPerTurn && !m_pending.empty(); ++sent) {
        Pending& front = m_pending.front();
        // Taken off before sending: a send may reach this peer itself and clear the board.
        const QByteArray target = front.target;
        const QString computer = front.computers[front.next++];
        --m_waiting;
        if (front.next == front.computers.size())
            m_pending.pop_front();
        m_send(target, computer);
    }
    if (!m_pending.empty())
        m_nextTurn.start();
}
