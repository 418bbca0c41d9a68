#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class LauncherPort;

// Programs, files, folders and URLs to start, in order, on a thread of its own that sleeps while there is
// nothing to start, so a slow start never holds up the chat. Shared under a lock, as the beep player.
class ProgramLauncher {
public:
    // Arrivals of strangers can fire alerts that start programs; a flood must not queue without bound.
    static constexpr int kMaxQueued = 32;

    explicit ProgramLauncher(LauncherPort& port);
    ~ProgramLauncher();
    ProgramLauncher(const ProgramLauncher&) = delete;
    ProgramLauncher& operator=(const ProgramLauncher&) = delete;

    void SetPort(LauncherPort& port);
    // With no parameters, a "|" in the program splits it: program before the first one, parameters after.
    // Both are trimmed. False when nothing was queued (an empty program, a full list, stopped).
    bool AddFile(const QString& program, const QString& parameters = {});
    void Stop();
    bool Idle() const;

    // The program and parameters AddFile would queue.
    static std::pair<QString, QString> Split(const QString& program, const QString& parameters);

private:
    struct Item {
        QString program;
        QString parameters;
    };
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    LauncherPort* m_port;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread; // started with the first item
};
