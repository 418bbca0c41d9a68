#pragma once

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The network neighbourhood's worker: runs one enumeration pass at a time on a thread of its own and
// suspends after each. The owner's thread resumes it, and only a suspended one: a refresh asked for during
// a pass is not queued behind it.
class TNetEnumThread {
public:
    // One pass; it should end soon once stop is set. Runs on the worker thread.
    using Pass = std::function<QStringList(const std::atomic<bool>& stop)>;
    // The pass's list, handed over on the worker thread; the receiver takes it to its own thread.
    using Deliver = std::function<void(QStringList list)>;

    TNetEnumThread(Pass pass, Deliver deliver);
    ~TNetEnumThread();
    TNetEnumThread(const TNetEnumThread&) = delete;
    TNetEnumThread& operator=(const TNetEnumThread&) = delete;

    // Creates the thread running: its first pass starts at once.
    void Start();
    // Starts the next pass when the thread is suspended; false (and nothing happens) while a pass runs or
    // before its list was taken (PassTaken).
    bool Resume();
    // The owner has published the last pass's list: the thread counts as suspended from now on.
    void PassTaken();
    bool Suspended() const { return m_suspended; }
    // Tells a running pass to stop and ends the thread.
    void Terminate();

private:
    void Execute();

    Pass m_pass;
    Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    bool m_terminated = false;
    std::atomic<bool> m_stop{false};
    // Only touched by the owner's thread.
    bool m_suspended = false;
    bool m_started = false;
    std::thread m_thread;
};
