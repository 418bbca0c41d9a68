/*
 * Records what the test sound server plays by running parec on the sink's monitor, and finds and
 * measures tones in the result. Bytes gather in m_data from Start until Stop; Samples turns them
 * into 16-bit values, which FindBursts splits at silences and Burst::FrequencyHz measures.
 */
#include "sinkrecorder.h"

#include "support/waitfor.h"
#include "testsession.h"

#include <cstdlib>
#include <cstring>

SinkRecorder::SinkRecorder() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_data += m_process.readAllStandardOutput(); });
}

SinkRecorder::~SinkRecorder() {
    Stop();
}

bool SinkRecorder::Start() {
    m_process.start(
        QStringLiteral("parec"),
        {QStringLiteral("--server=") + TestSession::Get().PulseServer(),
         QStringLiteral("--device=") + QLatin1String(TestSession::SinkName) + QStringLiteral(".monitor"),
         QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
         QStringLiteral("--rate=%1").arg(TestSession::SinkRate), QStringLiteral("--channels=1"),
         QStringLiteral("--latency-msec=10")});
    if (!m_process.waitForStarted(5000))
        return false;
    // A started process may not be recording yet; the first bytes prove that it is, so sound
    // played after this returns is captured.
    return WaitFor([this] { return !m_data.isEmpty(); }, 10000);
}

void SinkRecorder::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(3000);
    // Collects what was still in the pipe when the process ended.
    m_data += m_process.readAllStandardOutput();
}

qint64 SinkRecorder::Frames() {
    m_data += m_process.readAllStandardOutput();
    // One mono 16-bit frame is two bytes; an odd last byte is not counted.
    return m_data.size() / 2;
}

std::vector<std::int16_t> SinkRecorder::Samples() {
    std::vector<std::int16_t> samples(static_cast<size_t>(m_data.size() / 2));
    std::memcpy(samples.data(), m_data.constData(), samples.size() * 2);
    return samples;
}

double Burst::FrequencyHz(const std::vector<std::int16_t>& samples, int rate) const {
    // Rising zero crossings between the first and the last one in the burst.
    qint64 firstCross = -1;
    qint64 lastCross = -1;
    int crossings = 0;
    for (qint64 i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (firstCross < 0)
                firstCross = i;
            lastCross = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // N crossings enclose N - 1 periods: crossings at 100, 150 and 200 with a rate of 44000 give 2
    // * 44000 / 100 = 880 Hz.
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(lastCross - firstCross);
}

std::vector<Burst> FindBursts(const std::vector<std::int16_t>& samples, int rate, int threshold, int gapMs) {
    std::vector<Burst> bursts;
    const qint64 gap = static_cast<qint64>(rate) * gapMs / 1000;
    for (qint64 i = 0; i < static_cast<qint64>(samples.size()); ++i) {
        const int level = std::abs(static_cast<int>(samples[i]));
        if (level < threshold)
            continue;
        // Quiet samples do not end a burst by themselves, as a tone passes through zero all the
        // time. At a rate of 48000 and 50 ms, a new burst needs more than 2400 samples since the
        // last loud one.
        if (bursts.empty() || i - bursts.back().last > gap)
            bursts.push_back({i, i, 0});
        bursts.back().last = i;
        bursts.back().peak = std::max(bursts.back().peak, level);
    }
    return bursts;
}
