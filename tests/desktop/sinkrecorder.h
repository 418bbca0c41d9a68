#pragma once

#include <QByteArray>
#include <QProcess>
#include <cstdint>
#include <vector>

// Records what is played into the test session's null sink (16-bit mono at the sink's rate).
class SinkRecorder {
public:
    SinkRecorder();
    ~SinkRecorder();

    // True once samples flow; the sink's monitor delivers silence while nothing plays.
    bool Start();
    void Stop();
    qint64 Frames();
    std::vector<std::int16_t> Samples();

private:
    QProcess m_process;
    QByteArray m_data;
};

// A stretch of the recording louder than the noise floor.
struct Burst {
    qint64 first = -1; // frame index
    qint64 last = -1;
    int peak = 0;
    double FrequencyHz(const std::vector<std::int16_t>& samples, int rate) const;
    double LengthMs(int rate) const { return first < 0 ? 0.0 : (last - first + 1) * 1000.0 / rate; }
};

// The bursts separated by at least gapMs of silence.
std::vector<Burst> FindBursts(const std::vector<std::int16_t>& samples, int rate, int threshold, int gapMs);
