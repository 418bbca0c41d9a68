/*
 * Each timer tick compares the clock and the thread's processor time with the values saved by the
 * tick before, and folds the differences into the maxima and counters that Report() prints.
 * Nothing is printed unless the environment variable is set and not empty.
 */
#include "app/stallmeter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of the calling thread, in microseconds.
qint64 ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

} // namespace

StallMeter::StallMeter(QObject* parent) : QObject(parent) {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::Tick);
    m_timer.start();
}

StallMeter::~StallMeter() {
    if (Wanted())
        std::fprintf(stderr, "%s\n", qPrintable(Report()));
}

bool StallMeter::Wanted() {
    return !qEnvironmentVariableIsEmpty(kVariable);
}

void StallMeter::Tick() {
    const qint64 now = m_clock.elapsed();
    const qint64 cpu = ThreadCpuUs();
    ++m_ticks;
    // The first tick only starts the count: before it the loop was not running yet.
    if (m_lastMs >= 0) {
        // A tick 135 ms after the last one is a stall of 125 ms.
        const qint64 stall = now - m_lastMs - kIntervalMs;
        // The processor time covers the whole gap, the regular interval included, so it is capped
        // at the stall. A tick that comes early makes the stall negative, and own with it.
        const qint64 own = std::min(stall, (cpu - m_lastCpuUs) / 1000);
        if (stall > m_longestMs) {
            m_longestMs = stall;
            m_longestOwnMs = std::max<qint64>(own, 0);
            m_longestAtMs = now;
        }
        m_longestBusyMs = std::max(m_longestBusyMs, own);
        m_over100 += stall > 100;
    }
    m_lastMs = now;
    m_lastCpuUs = cpu;
}

QString StallMeter::Report() const {
    return QStringLiteral(
               "longest event-loop stall: %1 ms at %2 s, own work %3 ms; longest stall of own work: "
               "%4 ms; %5 stalls over 100 ms in %6 ticks")
        .arg(m_longestMs)
        .arg(double(m_longestAtMs) / 1000.0, 0, 'f', 1)
        .arg(m_longestOwnMs)
        .arg(m_longestBusyMs)
        .arg(m_over100)
        .arg(m_ticks);
}
