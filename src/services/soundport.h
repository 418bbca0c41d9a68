#pragma once

#include <QString>

// What the notifications need of the machine's sound: a wave file played in the background, and a tone.
// PlayTone is called from the beep player's own thread, never from the interface thread.
class SoundPort {
public:
    virtual ~SoundPort() = default;
    // Starts playing the file and returns at once; the caller has checked that the file exists.
    virtual void PlayWave(const QString& path) = 0;
    // Sounds a tone and returns when it has played.
    virtual void PlayTone(int frequencyHz, int durationMs) = 0;
};
