#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Measures how long the event loop goes without turning: a precise timer that should fire every kIntervalMs
// notes the longest gap beyond that. Part of a gap may be time the thread waited for a processor on a busy
// machine; the thread's own processor time in the gap tells the program's own share, which is what the
// program answers for. The flood tests switch it on with the environment variable VELK_STALL_REPORT; the
// program then writes Report() to standard error when it ends.
class StallMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10;
    static constexpr const char* kVariable = "VELK_STALL_REPORT";

    explicit StallMeter(QObject* parent = nullptr);
    // Writes the report when the environment asked for one.
    ~StallMeter() override;

    // Whether the environment asks for the measurement.
    static bool Wanted();

    // Ends the measurement (the program is ending: its shutdown is no stall).
    void Stop() { m_timer.stop(); }
    // The longest gap, and the longest share of a gap spent in the thread's own work.
    qint64 LongestMs() const { return m_longestMs; }
    qint64 LongestBusyMs() const { return m_longestBusyMs; }
    // "longest event-loop stall: W ms at T s, own work B ms; longest stall of own work: M ms; ..."
    QString Report() const;

private:
    void Tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = -1;
    qint64 m_lastCpuUs = 0;
    qint64 m_longestMs = 0;
    qint64 m_longestOwnMs = 0; // own work within the longest gap
    qint64 m_longestAtMs = 0;
    qint64 m_longestBusyMs = 0;
    int m_over100 = 0;
    qint64 m_ticks = 0;
};
