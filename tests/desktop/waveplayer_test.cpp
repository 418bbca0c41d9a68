/*
 * Drives WavePlayer with unusable paths, broken files, a flood of requests and one real sound, and
 * also checks the shipped sound files themselves. Play's return value and ActiveVoices show
 * whether a sound began, and the finished signal shows how it ended. Only the sink test needs the
 * private sound server; the flood test adapts its expectations to whether one is running.
 */
#include "ui/waveplayer.h"

#include "sinkrecorder.h"
#include "support/waitfor.h"
#include "testsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// VELK_SOURCE_DIR must be a string literal, as it is joined to the path at compile time; the
// sounds are read from the source tree.
QString Shipped(const char* name) {
    return QDir(QStringLiteral(VELK_SOURCE_DIR "/data/Sounds")).filePath(QString::fromLatin1(name));
}

} // namespace

TEST(WavePlayer, NothingStartsForAMissingFileOrAnEmptyPathOrAFolder) {
    QTemporaryDir dir;
    WavePlayer player;
    QSignalSpy finished(&player, &WavePlayer::finished);
    for (const QString& path : {dir.filePath(QStringLiteral("missing.wav")), QString(), dir.path()}) {
        EXPECT_FALSE(player.Play(path)) << path.toStdString();
        EXPECT_EQ(player.ActiveVoices(), 0);
    }
    // A refused Play is reported by its return value alone, with no finished signal.
    EXPECT_EQ(finished.count(), 0);
}

TEST(WavePlayer, AFileThatIsNoSoundStartsNothing) {
    QTemporaryDir dir;
    QFile shipped(Shipped("chat.wav"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray wave = shipped.readAll();
    // The cuts are made from a real sound: 12 bytes end after the "WAVE" tag, 30 end inside the
    // format chunk, and 44 keep the whole header but no samples.
    const std::pair<const char*, QByteArray> files[] = {
        {"text.wav", "this is not a sound"}, {"empty.wav", QByteArray()}, {"header-only.wav", wave.left(12)},
        {"no-data.wav", wave.left(44)},      {"cut.wav", wave.left(30)},
    };
    WavePlayer player;
    for (const auto& [name, bytes] : files) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes, which have to be on disk before Play opens the file
        // by name.
        file.close();
        EXPECT_FALSE(player.Play(file.fileName())) << name;
        EXPECT_EQ(player.ActiveVoices(), 0);
    }
}

TEST(WavePlayer, AFloodOfRequestsKeepsTheNumberOfVoicesBounded) {
    WavePlayer player;
    const QString path = Shipped("chat.wav");
    int most = 0;
    int started = 0;
    for (int i = 0; i < 10000; ++i) {
        started += player.Play(path) ? 1 : 0;
        most = std::max(most, player.ActiveVoices());
        // Lets pending events run 20 times during the flood, at i = 0, 500 and so on up to 9500.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_LE(most, WavePlayer::MaxVoices);
    // Without a server it is not certain that any sound starts, so only the upper bound is checked
    // then.
    if (TestSession::Get().HasAudio()) {
        EXPECT_GE(started, WavePlayer::MaxVoices); // sounds do overlap
    }
    // The voices must also drain by themselves once the requests stop.
    ASSERT_TRUE(WaitFor([&] { return player.ActiveVoices() == 0; }, 10000));
}

TEST(WavePlayerThroughSoundServer, AShippedSoundIsHeardInTheSink) {
    if (!TestSession::Get().HasAudio())
        GTEST_SKIP() << "no private sound server: " << TestSession::Get().WhyNoAudio().toStdString();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    WavePlayer player;
    QSignalSpy finished(&player, &WavePlayer::finished);
    const QString path = Shipped("arrival.wav");
    ASSERT_TRUE(player.Play(path));
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 10000));
    // The first signal argument is the absolute path, whatever form was passed to Play, and the
    // second tells whether the sound played successfully.
    EXPECT_EQ(finished.at(0).at(0).toString(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    const qint64 end = recorder.Frames();
    ASSERT_TRUE(WaitFor([&] { return recorder.Frames() > end + TestSession::SinkRate / 5; }, 5000));
    recorder.Stop();
    // A gap of 100 ms keeps short quiet moments inside the sound from splitting it into several
    // bursts.
    const auto bursts = FindBursts(recorder.Samples(), TestSession::SinkRate, 1000, 100);
    ASSERT_EQ(bursts.size(), 1u);
    // The file is 0.41 s; its quiet tail falls under the threshold.
    EXPECT_GT(bursts.front().LengthMs(TestSession::SinkRate), 150.0);
    EXPECT_LT(bursts.front().LengthMs(TestSession::SinkRate), 450.0);
}

TEST(ShippedSounds, EveryFileIsAShortPcmWave) {
    const QDir dir(QStringLiteral(VELK_SOURCE_DIR "/data/Sounds"));
    const QStringList files = dir.entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_GE(files.size(), 6);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // These 44 bytes are the plain header layout with no extra chunks: format tag at offset
        // 20, sample rate at 24, bytes per second at 28 and data size at 40. A shipped file with a
        // chunk before its data would put other bytes at offset 40.
        const QByteArray head = file.read(44);
        ASSERT_EQ(head.size(), 44) << name.toStdString();
        EXPECT_EQ(head.left(4), "RIFF");
        EXPECT_EQ(head.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 20), 1) << "PCM";
        const auto rate = qFromLittleEndian<quint32>(head.constData() + 24);
        const auto bytesPerSecond = qFromLittleEndian<quint32>(head.constData() + 28);
        const auto dataSize = qFromLittleEndian<quint32>(head.constData() + 40);
        EXPECT_GE(rate, 8000u);
        // Data size over byte rate gives milliseconds: 22050 bytes at 44100 per second are 500 ms,
        // which is just allowed.
        EXPECT_LE(dataSize * 1000 / bytesPerSecond, 500u) << name.toStdString() << " is too long";
    }
}
