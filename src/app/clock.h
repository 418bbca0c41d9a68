#pragma once

#include <QDateTime>

// Source of the current time. Injected everywhere time matters, so tests can step through minutes.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(12, 0, 0))) : m_now(start) {}
    QDateTime Now() const override { return m_now; }
    void Advance(qint64 msecs) { m_now = m_now.addMSecs(msecs); }
    void Set(const QDateTime& t) { m_now = t; }

private:
    QDateTime m_now;
};
