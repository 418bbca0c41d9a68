#pragma once

#include <QAudioFormat>
#include <QByteArray>

// A speaker beep made of a synthesised sine wave. Play blocks until the tone has sounded, so a worker
// thread that plays queued beeps one at a time keeps them apart. Without an audio output it waits the
// tone's length in silence.
class ToneGenerator {
public:
    static constexpr int MaxDurationMs = 500;
    static constexpr int FadeMs = 5;

    // Any thread; not re-entrant on one object.
    void Play(int frequencyHz, int durationMs);

    // Signed 16-bit samples of the tone in the given format (every channel the same), faded in and out.
    // Frequencies outside what the rate can carry give silence of the same length.
    static QByteArray Synthesize(int frequencyHz, int durationMs, const QAudioFormat& format);

    static int ClampDuration(int durationMs);
};
