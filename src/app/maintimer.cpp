/*
 * Turns a short tick into slower periodic work: a counter that passes its limit runs its task and
 * goes back to zero. The sweep has no counter: RefreshPingSent stores the time and rearms it, and
 * a later tick runs it once.
 */
#include "app/maintimer.h"

#include "app/clock.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <algorithm>

MainTimer::MainTimer(Settings& settings, const Clock& clock) : m_settings(settings), m_clock(clock) {}

int MainTimer::RefreshPeriod() const {
    // The options window allows 1 to 20 minutes; a hand-edited 0 must not turn into a ping every tick.
    return std::clamp(m_settings.GetInt(SettingId::RefreshTime), 1, 20) * 60000;
}

void MainTimer::RefreshPingSent() {
    LastRefreshPing = m_clock.Now();
    SweepDone = false;
}

qint64 MainTimer::MinutesSinceRefreshPing() const {
    if (!LastRefreshPing.isValid())
        return 0;
    return LastRefreshPing.msecsTo(m_clock.Now()) / 60000;
}

void MainTimer::Timer1Timer() {
    // Zero means no balloon is up. BalloonShown starts at 100, so with a BalloonTime of 5 the
    // counter reaches 5100 on the 25th tick and the balloon is hidden.
    if (BalloonCounter > 0) {
        BalloonCounter += kInterval;
        if (BalloonCounter > m_settings.GetInt(SettingId::BalloonTime) * 1000) {
            if (tasks.hideBalloon)
                tasks.hideBalloon();
            BalloonCounter = 0;
        }
    }

    AvatarCounter += kInterval;
    RefreshCounter += kInterval;
    NeighbourhoodCounter += kInterval;

    const int refreshPeriod = RefreshPeriod();
    if (RefreshCounter > refreshPeriod) {
        if (tasks.refreshDecision)
            tasks.refreshDecision();
        RefreshCounter = 0;
    }
    if (NeighbourhoodCounter > refreshPeriod) {
        if (tasks.resumeNeighbourhood)
            tasks.resumeNeighbourhood();
        NeighbourhoodCounter = 0;
    }
    if (AvatarCounter > kAvatarPeriod) {
        if (tasks.broadcastAvatar)
            tasks.broadcastAvatar();
        AvatarCounter = 0;
    }
    // Truncated minutes must exceed 4, so the sweep waits five full minutes after the latest ping;
    // before the first ping the count stays 0.
    if (!SweepDone && MinutesSinceRefreshPing() > kSweepMinutes) {
        if (tasks.sweep)
            tasks.sweep();
        SweepDone = true;
    }
    UserIsLooking = tasks.userIsLooking ? tasks.userIsLooking() : false;
}
