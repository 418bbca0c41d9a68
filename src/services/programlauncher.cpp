/*
 * Queues programs and starts them one at a time on a worker thread, which the first accepted item
 * creates. The mutex guards the queue, the port pointer and both flags, and the condition variable
 * wakes the worker for a new item or a stop. Stopping is final: AddFile refuses everything
 * afterwards.
 */
#include "services/programlauncher.h"

#include "services/launcherport.h"

ProgramLauncher::ProgramLauncher(LauncherPort& port) : m_port(&port) {}

ProgramLauncher::~ProgramLauncher() {
    Stop();
}

void ProgramLauncher::SetPort(LauncherPort& port) {
    std::lock_guard lock(m_mutex);
    m_port = &port;
}

std::pair<QString, QString> ProgramLauncher::Split(const QString& program, const QString& parameters) {
    QString p = program;
    QString args = parameters;
    if (args.isEmpty()) {
        // "a|b|c" gives program "a" and parameters "b|c"; when parameters are passed separately, a
        // bar stays in the program.
        const qsizetype bar = p.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            args = p.mid(bar + 1);
            p = p.left(bar);
        }
    }
    return {p.trimmed(), args.trimmed()};
}

bool ProgramLauncher::AddFile(const QString& program, const QString& parameters) {
    auto [p, args] = Split(program, parameters);
    if (p.isEmpty())
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || int(m_items.size()) >= kMaxQueued)
            return false;
        m_items.push_back({std::move(p), std::move(args)});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
    return true;
}

void ProgramLauncher::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Waiting items are dropped, but the join below still waits for a start under way.
        m_items.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool ProgramLauncher::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_items.empty() && !m_running;
}

void ProgramLauncher::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
        if (m_stopping)
            return;
        const Item item = m_items.front();
        m_items.pop_front();
        // Copied under the lock and called without it, so AddFile never waits for a slow start.
        // SetPort affects the next item, and the old port must outlive the current call.
        LauncherPort* port = m_port;
        m_running = true;
        lock.unlock();
        port->Start(item.program, item.parameters);
        lock.lock();
        m_running = false;
    }
}
