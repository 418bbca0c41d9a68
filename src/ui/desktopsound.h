#pragma once

#include "services/soundport.h"
#include "ui/tonegenerator.h"
#include "ui/waveplayer.h"

#include <QObject>

// The notifications' sound on the desktop: wave files through the player on the interface thread, tones
// synthesised on the beep player's thread.
class DesktopSound : public QObject, public SoundPort {
    Q_OBJECT
public:
    explicit DesktopSound(QObject* parent = nullptr);

    // Any thread: the player lives on this object's thread.
    void PlayWave(const QString& path) override;
    // The beep player's thread only; blocks for the tone's length.
    void PlayTone(int frequencyHz, int durationMs) override;

    WavePlayer& wavePlayer() { return m_wave; }

private:
    WavePlayer m_wave;
    ToneGenerator m_tone;
};
