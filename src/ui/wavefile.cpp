/*
 * Turns the bytes of a WAVE file into an audio format and matching samples. Load bounds the file
 * size and hands the content to Parse, which walks the chunks up to the first data chunk, checks
 * what the format chunk gave, and then widens or trims the samples. Each failure on that path ends
 * in an empty optional, so a caller never gets a half-filled result.
 */
#include "ui/wavefile.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr quint16 FormatPcm = 1;
constexpr quint16 FormatFloat = 3;
constexpr quint16 FormatExtensible = 0xFFFE;

} // namespace

std::optional<WaveFile> WaveFile::Parse(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint16 tag = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    bool haveFormat = false;
    QByteArray samples;
    bool haveData = false;
    qsizetype at = 12;
    // The offset grows by at least the 8-byte chunk header on each pass, so even zero-sized chunks
    // cannot stall the walk. Unknown ids are stepped over.
    while (at + 8 <= bytes.size() && !haveData) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data + at + 4);
        const qsizetype body = at + 8;
        // A chunk claiming more than the file holds is taken as what is there (writers that never
        // patched the size), never read past the end.
        const qsizetype available = std::min<qsizetype>(size, bytes.size() - body);
        if (id == "fmt ") {
            if (available < 16)
                return std::nullopt;
            tag = qFromLittleEndian<quint16>(data + body);
            channels = qFromLittleEndian<quint16>(data + body + 2);
            rate = qFromLittleEndian<quint32>(data + body + 4);
            bits = qFromLittleEndian<quint16>(data + body + 14);
            // The extensible layout keeps the real format code at offset 24, hence at least 26
            // bytes.
            if (tag == FormatExtensible) {
                if (available < 26)
                    return std::nullopt;
                tag = qFromLittleEndian<quint16>(data + body + 24); // first two bytes of the sub-format
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            samples = bytes.mid(body, available);
            haveData = true;
        }
        // Chunks are padded to even length: a 5-byte body at 20 ends at 25, and the next header is
        // read at 26.
        at = body + available + (available & 1);
    }
    if (!haveData || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;

    WaveFile wave;
    wave.format.setSampleRate(static_cast<int>(rate));
    wave.format.setChannelCount(channels);
    if (tag == FormatPcm && bits == 8)
        wave.format.setSampleFormat(QAudioFormat::UInt8);
    else if (tag == FormatPcm && bits == 16)
        wave.format.setSampleFormat(QAudioFormat::Int16);
    else if (tag == FormatPcm && (bits == 24 || bits == 32))
        wave.format.setSampleFormat(QAudioFormat::Int32);
    else if (tag == FormatFloat && bits == 32)
        wave.format.setSampleFormat(QAudioFormat::Float);
    else
        return std::nullopt;

    // Only 8, 16, 24 or 32 bits and at least one channel get this far, so the divisor is not zero.
    // Stereo 16-bit gives 4 bytes a frame; 10 bytes of data make 2 frames and the last 2 bytes are
    // dropped.
    const int inFrame = channels * (bits / 8);
    const qsizetype frames = samples.size() / inFrame;
    if (frames == 0)
        return std::nullopt;
    // Each sample moves to the upper three bytes with a zero below, which keeps its sign and
    // relative loudness: 01 02 83 becomes 00 01 02 83.
    if (bits == 24) {
        wave.pcm.resize(frames * channels * 4);
        const auto* in = reinterpret_cast<const uchar*>(samples.constData());
        auto* out = reinterpret_cast<uchar*>(wave.pcm.data());
        for (qsizetype i = 0; i < frames * channels; ++i) {
            out[4 * i] = 0;
            out[4 * i + 1] = in[3 * i];
            out[4 * i + 2] = in[3 * i + 1];
            out[4 * i + 3] = in[3 * i + 2];
        }
    } else {
        wave.pcm = samples.left(frames * inFrame);
    }
    return wave;
}

std::optional<WaveFile> WaveFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return std::nullopt;
    return Parse(file.read(MaxFileBytes));
}
