#include "app/clock.h"
#include "settings/settings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace {

const char* const kFileVariable = "VELK_SETTINGS_CRASH_FILE";

// Big enough that a save takes a while, so kills land in the middle of writing.
QString BigMessage() {
    QString text;
    for (int line = 0; line < 40'000; ++line)
        text += QStringLiteral("line %1 of the board message, long enough to matter\n").arg(line);
    return text;
}

QByteArray DocumentWith(const QString& message) {
    ManualClock clock;
    Settings settings(clock);
    settings.SetSetting(1000, 1);
    settings.SetSetting(1007, message);
    return settings.ToXml();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The other half of SettingsFile.AKillDuringSaveLeavesTheOldOrTheNewFile: started by it as a separate
// process, saves the two contents in turn until it is killed.
TEST(SettingsCrashChild, SavesUntilKilled) {
    const QString path = QString::fromLocal8Bit(qgetenv(kFileVariable));
    if (path.isEmpty())
        GTEST_SKIP()
            << "runs only as the child process of SettingsFile.AKillDuringSaveLeavesTheOldOrTheNewFile";
    ManualClock clock;
    Settings settings(clock);
    settings.Load(path);
    const QString big = BigMessage();
    // Start with the content the file does not hold, so the first save is visible.
    bool writeBig = settings.GetSetting(1007).size() < big.size();
    for (int i = 0; i < 100'000; ++i) {
        settings.SetSetting(1007, writeBig ? big : QStringLiteral("small"));
        settings.SaveSettings();
        writeBig = !writeBig;
    }
}

TEST(SettingsFile, AKillDuringSaveLeavesTheOldOrTheNewFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("VELKOptions.xml");
    const QByteArray small = DocumentWith("small");
    const QByteArray big = DocumentWith(BigMessage());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(small);
    }

    std::mt19937 random(20260105);
    std::uniform_int_distribution<int> delayMs(0, 60);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const qint64 sizeBefore = QFileInfo(path).size();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kFileVariable, path);
        child.setProcessEnvironment(env);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
                    {"--gtest_filter=SettingsCrashChild.SavesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(10'000));

        // Wait for the child's first save to land, then kill it at a random moment of the following ones.
        QDeadlineTimer deadline(20'000);
        while (QFileInfo(path).size() == sizeBefore && !deadline.hasExpired())
            QThread::msleep(1);
        EXPECT_FALSE(deadline.hasExpired()) << "the child never saved";
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";

        const QByteArray content = ReadAll(path);
        ASSERT_TRUE(content == small || content == big) << "a torn file of " << content.size() << " bytes";
        ManualClock clock;
        Settings reloaded(clock);
        EXPECT_TRUE(reloaded.Load(path));
    }
}

} // namespace
