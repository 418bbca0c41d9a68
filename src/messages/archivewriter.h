#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// Writes the archive file on a thread of its own, so the user-interface thread only pays for turning the
// document into bytes. Only the newest buffer waiting is written: an older one never lands after a newer one.
class ArchiveWriter {
public:
    ArchiveWriter();
    // Writes what is still waiting, then ends the thread.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Queues bytes for path, replacing a buffer that has not started yet.
    void Submit(const QString& path, QByteArray bytes);
    // Waits until everything submitted so far is on disk (or failed); true when the last write succeeded.
    bool Flush();
    // How many writes finished, successful or not (tests and benchmarks wait on it).
    quint64 Completed() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QString m_path;
    QByteArray m_pending;
    bool m_hasPending = false;
    bool m_writing = false;
    bool m_stop = false;
    bool m_lastOk = true;
    quint64 m_completed = 0;
    std::thread m_thread;
};
