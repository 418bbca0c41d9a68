/*
 * Runs passes on a worker thread that sleeps until m_woken is set. The owner calls PassTaken after
 * receiving a list, and only then can Resume start another pass. Terminate is final and joins the
 * thread.
 */
#include "services/tnetenumthread.h"

#include <sys/resource.h>
#include <unistd.h>

TNetEnumThread::TNetEnumThread(Pass pass, Deliver deliver)
    : m_pass(std::move(pass)), m_deliver(std::move(deliver)) {}

TNetEnumThread::~TNetEnumThread() {
    Terminate();
}

void TNetEnumThread::Start() {
    if (m_started)
        return;
    m_started = true;
    // Set before the thread exists, so it needs no lock and the first wait falls straight through.
    m_woken = true;
    m_thread = std::thread([this] { Execute(); });
}

bool TNetEnumThread::Resume() {
    if (!m_started || !m_suspended)
        return false;
    m_suspended = false;
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
    return true;
}

void TNetEnumThread::PassTaken() {
    if (m_started)
        m_suspended = true;
}

void TNetEnumThread::Terminate() {
    // Atomic and set outside the mutex, so a running pass can see it; the join lasts until that
    // pass returns.
    m_stop = true;
    {
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void TNetEnumThread::Execute() {
    // Browsing waits behind everything else on the machine; so does the helper it starts.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_woken || m_terminated; });
        if (m_terminated)
            return;
        m_woken = false;
        lock.unlock();
        QStringList list = m_pass ? m_pass(m_stop) : QStringList();
        // A list completed after the stop is dropped.
        if (!m_stop && m_deliver)
            m_deliver(std::move(list));
        lock.lock();
    }
}
