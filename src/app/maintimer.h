#pragma once

#include <QDateTime>
#include <functional>

class Clock;
class Settings;

// The counters of the 200 ms tick and the periodic tasks they start. The tick never reads the wall clock for
// its counters (each tick adds the interval); only the sweep compares against the clock.
class MainTimer {
public:
    static constexpr int kInterval = 200;
    static constexpr int kAvatarPeriod = 420000; // 7 minutes
    static constexpr int kSweepMinutes = 4;

    // What the tick starts; each subsystem installs its own, and an empty one is skipped.
    struct Tasks {
        std::function<void()> hideBalloon;
        std::function<void()> refreshDecision;
        std::function<void()> resumeNeighbourhood;
        std::function<void()> broadcastAvatar;
        std::function<void()> sweep;
        std::function<bool()> userIsLooking;  // window visible, not minimised, active
    };

    MainTimer(Settings& settings, const Clock& clock);

    // One tick, in the fixed order: balloon, counters, refresh, neighbourhood, avatar, sweep, looking.
    void Timer1Timer();

    // A balloon went up (notifications).
    void BalloonShown() { BalloonCounter = 100; }
    // The refresh ping went out now; answers are awaited until the sweep.
    void RefreshPingSent();

    // Whole minutes since the last refresh ping, counted by truncation.
    qint64 MinutesSinceRefreshPing() const;

    int RefreshCounter = 0;
    int NeighbourhoodCounter = 0;
    int AvatarCounter = 0;
    int BalloonCounter = 0;
    QDateTime LastRefreshPing; // invalid = never
    bool SweepDone = true;
    bool UserIsLooking = false;
    Tasks tasks;

private:
    int RefreshPeriod() const;

    Settings& m_settings;
    const Clock& m_clock;
};
