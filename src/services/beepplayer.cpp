/*
 * Any thread may queue a tone; the first accepted one starts a worker that plays them in order.
 * The list, the port and the flags are shared under m_mutex, which is not held while a tone
 * sounds, so queueing does not wait for one.
 */
#include "services/beepplayer.h"

#include "services/soundport.h"

#include <algorithm>

BeepPlayer::BeepPlayer(SoundPort& port) : m_port(&port) {}

BeepPlayer::~BeepPlayer() {
    Stop();
}

void BeepPlayer::SetPort(SoundPort& port) {
    std::lock_guard lock(m_mutex);
    m_port = &port;
}

bool BeepPlayer::QueueBeep(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || int(m_tones.size()) >= kMaxQueued)
            return false;
        m_tones.push_back({frequencyHz, std::min(durationMs, kMaxDurationMs)});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
    return true;
}

void BeepPlayer::Stop() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the worker cannot test the flag and fall asleep just before the
        // wake-up.
        m_stopping = true;
        m_tones.clear();
    }
    m_wake.notify_one();
    // A tone lasts at most half a second, so waiting for the thread is short and keeps the port alive
    // until it is done with it.
    if (m_thread.joinable())
        m_thread.join();
}

bool BeepPlayer::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_tones.empty() && !m_playing;
}

void BeepPlayer::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tones.empty(); });
        if (m_stopping)
            return;
        const Tone tone = m_tones.front();
        m_tones.pop_front();
        SoundPort* port = m_port;
        // Raised before the lock is released, so Idle does not take the empty list of a tone still
        // sounding for silence.
        m_playing = true;
        lock.unlock();
        port->PlayTone(tone.frequencyHz, tone.durationMs);
        lock.lock();
        m_playing = false;
    }
}
