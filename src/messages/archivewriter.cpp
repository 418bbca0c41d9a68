#include "messages/archivewriter.h"

#include "app/safefile.h"

#include <QDir>
#include <QFileInfo>

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void ArchiveWriter::Submit(const QString& path, QByteArray bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        m_pending = std::move(bytes);
        m_hasPending = true;
        // Started with the first write: an archive that is only read never needs the thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

bool ArchiveWriter::Flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_hasPending && !m_writing; });
    return m_lastOk;
}

quint64 ArchiveWriter::Completed() const {
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void ArchiveWriter::Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_hasPending || m_stop; });
        // Tested instead of m_stop, so a buffer queued before the stop is still written.
        if (!m_hasPending)
            return;
        const QString path = m_path;
        const QByteArray bytes = std::move(m_pending);
        m_pending = QByteArray();
        m_hasPending = false;
        // Set under the same lock that empties the slot, or Flush could return before this write
        // has run.
        m_writing = true;
        lock.unlock();
        // The log folder may have been removed while the program ran.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool ok = SafeFile::WriteAtomically(path, bytes);
        lock.lock();
        m_writing = false;
        m_lastOk = ok;
        ++m_completed;
        if (!m_hasPending)
            m_idle.notify_all();
    }
}
