#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class SoundPort;

// The speaker beeps: a first-in first-out list of tones played one at a time, in order, on a thread of its
// own that sleeps while the list is empty. The list is shared under a lock rather than changed only by the
// interface thread: the player then never waits for the interface thread (which may itself be waiting for
// the player to end), and tests drive it without an event loop.
class BeepPlayer {
public:
    static constexpr int kMaxDurationMs = 500;
    // Beeps come from peers; a flood must not grow the list (or the time to play it) without bound.
    static constexpr int kMaxQueued = 64;

    explicit BeepPlayer(SoundPort& port);
    ~BeepPlayer();
    BeepPlayer(const BeepPlayer&) = delete;
    BeepPlayer& operator=(const BeepPlayer&) = delete;

    // Tones from now on go to this port (it must outlive the player or the next SetPort).
    void SetPort(SoundPort& port);
    // Adds a tone, its duration cut to kMaxDurationMs, and wakes the player. A tone of no frequency or no
    // length, or one past a full list, is dropped (false).
    bool QueueBeep(int frequencyHz, int durationMs);
    // Ends the thread after the tone playing now; later beeps are dropped.
    void Stop();
    // Nothing waiting and nothing playing.
    bool Idle() const;

private:
    struct Tone {
        int frequencyHz;
        int durationMs;
    };
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Tone> m_tones;
    SoundPort* m_port;
    bool m_playing = false;
    bool m_stopping = false;
    std::thread m_thread; // started with the first beep
};
