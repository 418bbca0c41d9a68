#pragma once

#include <QElapsedTimer>

// One turn of reading a UDP socket that a storm may keep full: its readyRead handler reads for at most
// kMaxMs and leaves the rest. The socket tells again on the event loop's next round, after window events,
// timers and the other sockets had their turn, so datagrams arriving as fast as they are handled never hold
// the program. Nothing reads the socket outside its readyRead: a socket that announces data nobody takes
// stops announcing. The bound is time, not a count: a cheap datagram (garbage) costs microseconds, a chat
// line shown in a window far more, and draining in long turns keeps the socket's small buffer from
// overflowing.
class ReadTurn {
public:
    static constexpr int kMaxMs = 50;

    ReadTurn() { m_clock.start(); }

    // Whether one more datagram belongs to this turn.
    bool TakeAnother() const { return !m_clock.hasExpired(kMaxMs); }

private:
    QElapsedTimer m_clock;
};
