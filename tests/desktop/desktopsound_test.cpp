#include "app/chatcore.h"
#include "app/clock.h"
#include "ui/desktopsound.h"

#include "sinkrecorder.h"
#include "support/waitfor.h"
#include "testsession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kSound1Enabled = 2120;
constexpr int kSound1Wave = 2140;
constexpr int kSound1BeepHz = 2160;
constexpr int kSound1BeepMs = 2180;

// A chat line's event sound with the wave and the beep both chosen: the core's notifier plays the shipped
// wave and then the tone through the desktop's sound, and the sound server hears both.
TEST(DesktopSoundThroughSoundServer, AnEventPlaysItsWaveAndItsTone) {
    if (!TestSession::Get().HasAudio())
        GTEST_SKIP() << "no private sound server: " << TestSession::Get().WhyNoAudio().toStdString();
    QTemporaryDir dir;
    ManualClock clock;
    DesktopSound sound; // outlives the core's beep thread
    ChatCore core(dir.path(), clock);
    ASSERT_TRUE(QDir(core.SoundsDir()).mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_SOURCE_DIR "/data/Sounds/chat.wav"),
                            core.SoundsDir() + QStringLiteral("chat.wav")));
    core.settings().SetSetting(kSound1Enabled, 3);
    core.settings().SetSetting(kSound1Wave, QStringLiteral("chat.wav"));
    core.settings().SetSetting(kSound1BeepHz, 880);
    core.settings().SetSetting(kSound1BeepMs, 300);
    core.notifier().SetSoundPort(&sound);

    SinkRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    QSignalSpy finished(&sound.wavePlayer(), &WavePlayer::finished);
    core.notifier().PlayEventSound(1, false);
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1 && core.notifier().beeps().Idle(); }, 10000));
    EXPECT_EQ(finished.at(0).at(0).toString(), core.SoundsDir() + QStringLiteral("chat.wav"));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    const qint64 end = recorder.Frames();
    ASSERT_TRUE(WaitFor([&] { return recorder.Frames() > end + TestSession::SinkRate / 5; }, 5000));
    recorder.Stop();

    // Wave and tone start together and the wave is the shorter: the sound ends in 150 ms of the tone alone.
    const std::vector<std::int16_t> samples = recorder.Samples();
    const auto bursts = FindBursts(samples, TestSession::SinkRate, 1000, 50);
    ASSERT_FALSE(bursts.empty());
    const Burst& heard = bursts.back();
    EXPECT_NEAR(heard.LengthMs(TestSession::SinkRate), 300.0, 40.0);
    Burst tail = heard;
    tail.first = std::max(heard.first, heard.last - TestSession::SinkRate * 150 / 1000);
    EXPECT_NEAR(tail.FrequencyHz(samples, TestSession::SinkRate), 880.0, 5.0);
    core.notifier().SetSoundPort(nullptr);
}

// Waves asked for from another thread play on the player's own thread.
TEST(DesktopSoundThroughSoundServer, AWaveAskedForFromAWorkerThreadPlays) {
    if (!TestSession::Get().HasAudio())
        GTEST_SKIP() << "no private sound server: " << TestSession::Get().WhyNoAudio().toStdString();
    DesktopSound sound;
    QSignalSpy finished(&sound.wavePlayer(), &WavePlayer::finished);
    const QString path = QStringLiteral(VELK_SOURCE_DIR "/data/Sounds/beep.wav");
    QThread* worker = QThread::create([&] { sound.PlayWave(path); });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
}

} // namespace
