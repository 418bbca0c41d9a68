#include "app/clock.h"
#include "app/maintimer.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Steps the tick and the clock together and records on which tick each task ran.
struct TimerFixture : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    MainTimer timer{settings, clock};
    std::vector<int> refreshTicks, neighbourhoodTicks, avatarTicks, sweepTicks, balloonTicks;
    int tick = 0;

    void SetUp() override {
        timer.tasks.refreshDecision = [this] { refreshTicks.push_back(tick); };
        timer.tasks.resumeNeighbourhood = [this] { neighbourhoodTicks.push_back(tick); };
        timer.tasks.broadcastAvatar = [this] { avatarTicks.push_back(tick); };
        timer.tasks.sweep = [this] { sweepTicks.push_back(tick); };
        timer.tasks.hideBalloon = [this] { balloonTicks.push_back(tick); };
    }
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            ++tick;
            clock.Advance(MainTimer::kInterval);
            timer.Timer1Timer();
        }
    }
};

TEST_F(TimerFixture, RefreshRunsPastFiveMinutesThenEveryFiveMinutesAndATick) {
    Run(3 * 1501 + 10);
    // 1500 ticks are exactly 300 000 ms, which is not "greater than".
    EXPECT_EQ(refreshTicks, (std::vector<int>{1501, 3002, 4503}));
    EXPECT_EQ(neighbourhoodTicks, refreshTicks);
}

TEST_F(TimerFixture, RefreshPeriodFollowsTheSettingAndStaysInItsRange) {
    settings.SetSetting(SettingId::RefreshTime, 1);
    Run(302);
    EXPECT_EQ(refreshTicks, (std::vector<int>{301}));

    refreshTicks.clear();
    timer.RefreshCounter = 0;
    tick = 0;
    settings.SetSetting(SettingId::RefreshTime, 0); // hand-edited nonsense reads as one minute
    Run(302);
    EXPECT_EQ(refreshTicks, (std::vector<int>{301}));
}

TEST_F(TimerFixture, AvatarBroadcastAfterSevenMinutesThenEverySevenMinutesAndATick) {
    Run(2 * 2101 + 5);
    EXPECT_EQ(avatarTicks, (std::vector<int>{2101, 4202}));
}

TEST_F(TimerFixture, SweepWaitsForMoreThanFourWholeMinutesAfterThePing) {
    Run(1);
    EXPECT_TRUE(sweepTicks.empty()); // SweepDone starts true
    timer.RefreshPingSent();
    const int pingTick = tick;
    Run(5 * 300 + 5);
    // 4:59.8 is still four whole minutes; the tick that reaches 5:00 sweeps, once.
    ASSERT_EQ(sweepTicks.size(), 1u);
    EXPECT_EQ(sweepTicks[0] - pingTick, 1500);
    EXPECT_TRUE(timer.SweepDone);
}

TEST_F(TimerFixture, BalloonHidesAfterItsTime) {
    settings.SetSetting(SettingId::BalloonTime, 2);
    Run(3);
    EXPECT_TRUE(balloonTicks.empty()); // no balloon up, nothing counts
    timer.BalloonShown();
    const int shownTick = tick;
    Run(20);
    // Starts at 100 and must pass 2000 ms.
    ASSERT_EQ(balloonTicks.size(), 1u);
    EXPECT_EQ(balloonTicks[0] - shownTick, 10);
    EXPECT_EQ(timer.BalloonCounter, 0);
}

TEST_F(TimerFixture, UserIsLookingComesFromTheWindowEachTick) {
    bool looking = true;
    timer.tasks.userIsLooking = [&] { return looking; };
    Run(1);
    EXPECT_TRUE(timer.UserIsLooking);
    looking = false;
    Run(1);
    EXPECT_FALSE(timer.UserIsLooking);
}

} // namespace
