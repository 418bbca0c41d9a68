/*
 * Assembles small WAVE files byte by byte and checks which ones WaveFile::Parse accepts and what
 * sample format and data length it reports. Riff wraps the chunks made by Fmt and Data, and U16
 * and U32 write their numbers in little-endian order. Because sizes and contents are given
 * separately, a case can make them disagree.
 */
#include "ui/wavefile.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray U16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray U32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The block size is whole bytes per frame: 16-bit mono gives 2, so 22050 Hz means 44100 bytes per
// second. The division truncates, so the 12-bit case gets 1 and the 4-bit case 0.
QByteArray Fmt(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    const quint16 align = channels * bits / 8;
    return "fmt " + U32(16) + U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) +
           U16(bits);
}

// The RIFF size leaves out its own 8-byte header but counts the "WAVE" tag, hence the 4.
QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + U32(4 + chunks.size()) + "WAVE" + chunks;
}

// The claimed size is written as given and need not match the bytes that follow.
QByteArray Data(const QByteArray& pcm, quint32 claimed) {
    return "data" + U32(claimed) + pcm;
}

} // namespace

TEST(WaveFile, ReadsPcmAndRejectsWhatIsNot) {
    const QByteArray four16(8, '\x01'); // four 16-bit mono frames
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        QAudioFormat::SampleFormat format;
        qsizetype pcmBytes;
    };
    // In the 24-bit case 6 bytes are two frames of 3 bytes, each widened to 4, which makes 8. Nine
    // bytes of 16-bit mono keep 8, and a single byte holds no frame, so that file is rejected. The
    // "LIST" chunk claims 3 bytes but is followed by a pad byte, which the reader has to step over
    // to find the data.
    const Case cases[] = {
        {"16-bit mono", Riff(Fmt(1, 1, 22050, 16) + Data(four16, 8)), true, QAudioFormat::Int16, 8},
        {"8-bit stereo", Riff(Fmt(1, 2, 8000, 8) + Data(QByteArray(6, 'x'), 6)), true, QAudioFormat::UInt8,
         6},
        {"float", Riff(Fmt(3, 1, 48000, 32) + Data(QByteArray(8, '\0'), 8)), true, QAudioFormat::Float, 8},
        {"24-bit widened", Riff(Fmt(1, 1, 44100, 24) + Data(QByteArray(6, '\x7f'), 6)), true,
         QAudioFormat::Int32, 8},
        {"odd chunk padded",
         Riff(Fmt(1, 1, 22050, 16) + "LIST" + U32(3) + "abc" + QByteArray(1, '\0') + Data(four16, 8)), true,
         QAudioFormat::Int16, 8},
        {"data size larger than the file", Riff(Fmt(1, 1, 22050, 16) + Data(four16, 0x7fffffff)), true,
         QAudioFormat::Int16, 8},
        {"half a frame dropped", Riff(Fmt(1, 1, 22050, 16) + Data(QByteArray(9, '\x01'), 9)), true,
         QAudioFormat::Int16, 8},
        {"empty", QByteArray(), false, {}, 0},
        {"not RIFF", "RIFX" + Riff(Fmt(1, 1, 22050, 16) + Data(four16, 8)).mid(4), false, {}, 0},
        {"no data chunk", Riff(Fmt(1, 1, 22050, 16)), false, {}, 0},
        {"data before fmt", Riff(Data(four16, 8) + Fmt(1, 1, 22050, 16)), false, {}, 0},
        {"no frames", Riff(Fmt(1, 1, 22050, 16) + Data(QByteArray(1, 'x'), 1)), false, {}, 0},
        {"compressed", Riff(Fmt(2, 1, 22050, 4) + Data(four16, 8)), false, {}, 0},
        {"no channels", Riff(Fmt(1, 0, 22050, 16) + Data(four16, 8)), false, {}, 0},
        {"absurd rate", Riff(Fmt(1, 1, 5, 16) + Data(four16, 8)), false, {}, 0},
        {"12-bit", Riff(Fmt(1, 1, 22050, 12) + Data(four16, 8)), false, {}, 0},
        {"fmt cut short", Riff("fmt " + U32(16) + U16(1)), false, {}, 0},
        {"chunk header cut", Riff(Fmt(1, 1, 22050, 16) + "da"), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wave = WaveFile::Parse(c.bytes);
        // Must be an ASSERT, since the lines below dereference the result.
        ASSERT_EQ(wave.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(wave->format.sampleFormat(), c.format);
        EXPECT_EQ(wave->pcm.size(), c.pcmBytes);
        // Holds for each accepted file, so a player never receives part of a frame.
        EXPECT_EQ(wave->pcm.size() % wave->format.bytesPerFrame(), 0);
    }
}
