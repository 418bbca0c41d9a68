/*
 * Stands in for the sound, launcher and shell ports and records each request for a test to read
 * afterwards. The sound and launcher fakes guard their records with a mutex and hand out copies,
 * so they can be read while another thread is calling in. The shell fake is plain public data: a
 * test sets the two state answers beforehand and reads the recorded calls later.
 */
#pragma once

#include "messages/receivedmessage.h"
#include "services/launcherport.h"
#include "services/shellport.h"
#include "services/soundport.h"

#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

// Records what the notifier asked for. Tones arrive on the beep player's thread: everything is under a lock,
// and a closed gate holds each tone until the test lets it finish.
class FakeSound : public SoundPort {
public:
    void PlayWave(const QString& path) override {
        std::lock_guard lock(m_mutex);
        m_waves << path;
    }
    // A tone counts as started before the gate and is recorded only after it, so with the gate
    // closed Started can be ahead of Tones.
    void PlayTone(int frequencyHz, int durationMs) override {
        std::unique_lock lock(m_mutex);
        ++m_started;
        ++m_active;
        // Keeps the highest number of tones in progress at once; a value of 1 shows that they
        // never overlapped.
        m_maxActive = std::max(m_maxActive, m_active);
        // Waiting gives up the lock, so the test can still call Started or OpenGate while a tone
        // is held. The condition is checked first, so an open gate does not delay anything.
        m_gateChanged.wait(lock, [this] { return m_open; });
        m_tones.emplace_back(frequencyHz, durationMs);
        --m_active;
    }

    void CloseGate() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void OpenGate() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Wakes every held tone, since more than one may be waiting; the flag is already set, so
        // none goes back to sleep.
        m_gateChanged.notify_all();
    }
    QStringList Waves() const {
        std::lock_guard lock(m_mutex);
        return m_waves;
    }
    std::vector<std::pair<int, int>> Tones() const {
        std::lock_guard lock(m_mutex);
        return m_tones;
    }
    int Started() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    int MaxActive() const {
        std::lock_guard lock(m_mutex);
        return m_maxActive;
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_gateChanged;
    // Open from the start, so tests that do not care about timing need not touch the gate.
    bool m_open = true;
    int m_started = 0;
    int m_active = 0;
    int m_maxActive = 0;
    QStringList m_waves;
    std::vector<std::pair<int, int>> m_tones;
};

class FakeLauncher : public LauncherPort {
public:
    void Start(const QString& program, const QString& parameters) override {
        std::lock_guard lock(m_mutex);
        m_started.emplace_back(program, parameters);
    }
    std::vector<std::pair<QString, QString>> Started() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, QString>> m_started;
};

// Has no lock, unlike the other two fakes, so calls and reads have to happen on one thread.
class FakeShell : public ShellPort {
public:
    struct Balloon {
        QString title, text;
        BalloonIcon icon;
        int timeoutMs;
    };
    bool applicationActive = false;
    bool inBack = true;
    int broughtToFront = 0;
    std::vector<int> trayStarts; // icon sets
    std::vector<int> trayStops;
    std::vector<bool> flashes;
    std::vector<Balloon> balloons;
    int hides = 0;
    std::vector<ReceivedMessage> alertWindows;

    bool ApplicationActive() const override { return applicationActive; }
    bool MainWindowInBack() const override { return inBack; }
    // Only counts the call; inBack keeps the value the test gave it.
    void BringMainWindowToFront() override { ++broughtToFront; }
    void StartTrayAnimation(int iconSet) override { trayStarts.push_back(iconSet); }
    void StopTrayAnimation(int iconSet) override { trayStops.push_back(iconSet); }
    void FlashMainWindow(bool on) override { flashes.push_back(on); }
    void ShowBalloon(const QString& title, const QString& text, BalloonIcon icon, int timeoutMs) override {
        balloons.push_back({title, text, icon, timeoutMs});
    }
    void HideBalloon() override { ++hides; }
    void OpenAlertWindow(const ReceivedMessage& message) override { alertWindows.push_back(message); }
};
