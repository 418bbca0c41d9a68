#include "ui/desktopsound.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

DesktopSound::DesktopSound(QObject* parent) : QObject(parent), m_wave(this) {
    // The sound system's objects are made on first use; that must be here, not on the beep thread.
    QMediaDevices::defaultAudioOutput();
}

void DesktopSound::PlayWave(const QString& path) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, path] { m_wave.Play(path); }, Qt::QueuedConnection);
        return;
    }
    m_wave.Play(path);
}

void DesktopSound::PlayTone(int frequencyHz, int durationMs) {
    m_tone.Play(frequencyHz, durationMs);
}
