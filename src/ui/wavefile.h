#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <optional>

// The samples of a RIFF/WAVE file with uncompressed PCM (8, 16, 24 or 32-bit integers, 32-bit floats),
// ready for an audio sink. Anything else, cut short or oversized, gives nothing.
struct WaveFile {
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    QAudioFormat format;
    QByteArray pcm; // whole frames only; 24-bit samples are widened to 32 bits

    static std::optional<WaveFile> Parse(const QByteArray& bytes);
    static std::optional<WaveFile> Load(const QString& path);
};
