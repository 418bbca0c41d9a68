#include "ui/desktopsound.h"

#include <QThread>

DesktopSound::DesktopSound(QObject* parent) : QObject(parent), m_wave(this) {}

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
