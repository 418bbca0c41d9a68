/*
 * Checks tones at two levels: the samples that Synthesize returns are measured directly, and what
 * Play sends out is measured in a recording of the null sink. The sound server tests start the
 * recorder first, play on a worker thread while the test thread waits, note the recorder's
 * position, let a fifth of a second of silence follow, and then look for bursts. They skip without
 * a private server, while the last test runs only when audio was disabled on purpose.
 */
#include "ui/tonegenerator.h"

#include "sinkrecorder.h"
#include "support/waitfor.h"
#include "testsession.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QAudioFormat Format(int rate, int channels) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The division drops an odd last byte. Copying avoids reading 16-bit values through a byte
// pointer, and the empty check keeps memcpy away from an empty vector's data pointer.
std::vector<std::int16_t> AsSamples(const QByteArray& pcm) {
    std::vector<std::int16_t> samples(static_cast<size_t>(pcm.size() / 2));
    if (!samples.empty())
        std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

// Plays on a worker thread, as the beep queue does, and keeps the test's event loop running meanwhile.
void PlayOnWorker(ToneGenerator& tone, int hz, int ms) {
    // Written by the worker and polled by the test thread, hence atomic.
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        tone.Play(hz, ms);
        done = true;
    });
    worker->start();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 10000));
    // The flag is set just before the thread function ends, so the thread may still be running
    // here; deleting a running QThread aborts the program.
    worker->wait();
    delete worker;
}

} // namespace

TEST(ToneSynthesis, LengthFrequencyAndFadesFollowTheRequest) {
    struct Case {
        int hz;
        int ms;
        int rate;
        int channels;
        qint64 frames;
    };
    // Frames are ms * rate / 1000: 300 * 48000 / 1000 = 14400 and 50 * 44100 / 1000 = 2205. The
    // two long requests both give 24000 frames, which is 500 ms, and a negative duration gives
    // none.
    const Case cases[] = {
        {440, 300, 48000, 1, 14400},
        {1000, 50, 44100, 2, 2205},
        {500, 501, 48000, 1, 24000},  // cut to the longest beep
        {500, 5000, 48000, 1, 24000}, // likewise
        {500, -20, 48000, 1, 0},
        {30000, 100, 48000, 1, 4800}, // above what the rate can carry: silence, same length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz " << c.ms << " ms at " << c.rate);
        const auto samples = AsSamples(ToneGenerator::Synthesize(c.hz, c.ms, Format(c.rate, c.channels)));
        ASSERT_EQ(static_cast<qint64>(samples.size()), c.frames * c.channels);
        if (c.frames == 0)
            continue;
        int peak = 0;
        for (auto s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        // A rate carries only pitches below half of it: 30000 * 2 = 60000 is not below 48000, so
        // that case must be all zeros.
        if (c.hz * 2 >= c.rate) {
            EXPECT_EQ(peak, 0);
            continue;
        }
        EXPECT_GT(peak, 10000);
        // Both ends start and finish at silence, and no step between neighbours is a click.
        EXPECT_LT(std::abs(samples.front()), 200);
        EXPECT_LT(std::abs(samples.back()), 200);
        // A sine's steepest step is its peak times 2 * pi * hz / rate. At 440 Hz, 48000 and a peak
        // of 10000 that is about 576, and the extra tenth plus 2 raises the limit to about 636,
        // leaving room for fades and rounding.
        const double maxStep = peak * 2 * M_PI * c.hz / c.rate * 1.1 + 2;
        // Channels are interleaved, so the previous sample of the same channel lies c.channels
        // entries back.
        for (size_t i = c.channels; i < samples.size(); ++i)
            ASSERT_LE(std::abs(samples[i] - samples[i - c.channels]), maxStep) << "at " << i;
        if (c.channels == 2) {
            // Index 1000 is even, so these two are the left and right samples of frame 500.
            EXPECT_EQ(samples[1000], samples[1001]); // every channel the same
        }
    }
}

TEST(ToneThroughSoundServer, A440ToneOf300MsIsHeardWithItsPitchAndLengthBeforePlayReturns) {
    if (!TestSession::Get().HasAudio())
        GTEST_SKIP() << "no private sound server: " << TestSession::Get().WhyNoAudio().toStdString();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.Start()) << "parec delivered nothing from the null sink's monitor";
    ToneGenerator tone;
    PlayOnWorker(tone, 440, 300);
    // Taken right after Play returned; the later check that the tone had already ended is measured
    // from this frame.
    const qint64 returnedAt = recorder.Frames();
    // Some silence after the tone, so its end is in the recording.
    const int rate = TestSession::SinkRate;
    // rate / 5 is 9600 frames, or 200 ms.
    ASSERT_TRUE(WaitFor([&] { return recorder.Frames() > returnedAt + rate / 5; }, 5000));
    recorder.Stop();

    const auto samples = recorder.Samples();
    const auto bursts = FindBursts(samples, rate, 1000, 50);
    // A single burst also shows that playback had no dropout of 50 ms or more.
    ASSERT_EQ(bursts.size(), 1u);
    const Burst& b = bursts.front();
    EXPECT_NEAR(b.FrequencyHz(samples, rate), 440.0, 3.0);
    EXPECT_NEAR(b.LengthMs(rate), 300.0, 15.0);
    // Played out before Play came back (the recorder's own latency aside).
    EXPECT_LE(b.last, returnedAt + rate * 40 / 1000)
        << "tone ended " << (b.last - returnedAt) * 1000 / rate << " ms after Play returned";
    // Even a full-scale 440 Hz sine moves at most about 1887 per frame at 48000, so a step over
    // 2000 cannot come from the tone itself.
    for (qint64 i = b.first + 1; i <= b.last; ++i)
        ASSERT_LE(std::abs(samples[i] - samples[i - 1]), 2000) << "click at frame " << i;
    RecordProperty("tone_ms", static_cast<int>(b.LengthMs(rate)));
    std::printf("tone: %.1f Hz, %.1f ms, ended %lld ms before Play returned\n", b.FrequencyHz(samples, rate),
                b.LengthMs(rate), static_cast<long long>((returnedAt - b.last) * 1000 / rate));
}

TEST(ToneThroughSoundServer, QueuedTonesFollowOneAnotherWithoutOverlap) {
    if (!TestSession::Get().HasAudio())
        GTEST_SKIP() << "no private sound server: " << TestSession::Get().WhyNoAudio().toStdString();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    ToneGenerator tone;
    const int rate = TestSession::SinkRate;
    const int pitches[] = {600, 900, 1200};
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        // The calls follow each other without a pause, so the tones stay apart only if Play blocks
        // until each one is out.
        for (int hz : pitches)
            tone.Play(hz, 120);
        done = true;
    });
    worker->start();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 10000));
    worker->wait();
    delete worker;
    const qint64 end = recorder.Frames();
    ASSERT_TRUE(WaitFor([&] { return recorder.Frames() > end + rate / 5; }, 5000));
    recorder.Stop();

    const auto samples = recorder.Samples();
    // Each tone whole and in its own stretch, in queue order: overlapping tones would mix their pitches.
    const auto bursts = FindBursts(samples, rate, 1000, 10);
    // The gap is 10 ms here instead of 50, because only a short silence lies between queued tones.
    ASSERT_EQ(bursts.size(), std::size(pitches));
    for (size_t k = 0; k < std::size(pitches); ++k) {
        // One percent is at most 12 Hz, far less than the 300 Hz between pitches, so a swapped
        // order fails here.
        EXPECT_NEAR(bursts[k].FrequencyHz(samples, rate), pitches[k], pitches[k] * 0.01) << "tone " << k;
        EXPECT_NEAR(bursts[k].LengthMs(rate), 120.0, 12.0) << "tone " << k;
    }
}

TEST(ToneWithoutAudioDevice, ReturnsAfterTheDurationInSilence) {
    if (!TestSession::Get().AudioDisabled())
        GTEST_SKIP() << "runs with VELK_TEST_AUDIO=none (its own ctest entry)";
    ToneGenerator tone;
    // Covers no duration, a normal one, and one long enough for ClampDuration to matter; the wait
    // is compared with the clamped value, not with ms.
    for (int ms : {0, 120, 900}) {
        QElapsedTimer clock;
        clock.start();
        tone.Play(440, ms);
        const qint64 expected = ToneGenerator::ClampDuration(ms);
        EXPECT_GE(clock.elapsed(), expected) << ms;
        EXPECT_LT(clock.elapsed(), expected + 1000) << ms;
    }
}
