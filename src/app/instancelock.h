#pragma once

#include <QString>

// One running copy per port pair: a name held for the life of the process. The kernel releases it when the
// process ends in any way, kill -9 included, so a crashed copy never blocks the next start.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process already holds the name.
    bool TryAcquire(const QString& name);
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
