#include "app/clock.h"
#include "files/outbox.h"
#include "messages/messagearchive.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// The files the program keeps rewriting while it runs. A child process saves one of them over and over,
// switching between a small and a large content, and is killed at a random moment: what is left must be
// the old content or the new one, whole, and read back.
const char* const kKindVariable = "VELK_KILLED_SAVE_KIND";
const char* const kFileVariable = "VELK_KILLED_SAVE_FILE";
constexpr int kRounds = 100;
constexpr int kOutboxKeep = 2014; // Setings/Download/Misc/Option5
constexpr int kCreateArchive = SettingId::CreateLog1 + 3;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Big enough that a save takes a while, so kills land in the middle of writing.
QString BigMessage() {
    QString text;
    for (int line = 0; line < 10'000; ++line)
        text += QStringLiteral("line %1 of the board message, long enough to matter\n").arg(line);
    return text;
}

std::vector<OutboxEntry> OutboxVersion(int version) {
    std::vector<OutboxEntry> entries;
    const int count = version == 0 ? 1 : 1000;
    for (int i = 0; i < count; ++i)
        entries.push_back({QStringLiteral("file%1.bin").arg(i),
                           QStringLiteral("/home/ana/shared/%1/file%2.bin").arg(QString(200, u'd')).arg(i), 1,
                           QStringLiteral("*"), QStringLiteral("*"), QString()});
    return entries;
}

// One kind of file: how the child saves each version and what the file holds after each.
class Kind {
public:
    virtual ~Kind() = default;
    virtual QString FileName() const = 0;
    // The file before the first round.
    virtual QByteArray Initial() = 0;
    // The file's bytes after a save of version 0 or 1 over Initial().
    virtual QByteArray Version(int version) = 0;
    // Runs in the child on path: saves the versions in turn, starting with the one the file does not hold.
    virtual void SaveForever(const QString& path) = 0;
    // The file reads back as a whole.
    virtual bool ReadsBack(const QString& path) = 0;
};

class SettingsKind : public Kind {
public:
    QString FileName() const override { return QStringLiteral("VELKOptions.xml"); }
    QByteArray Initial() override { return Document(QStringLiteral("small")); }
    QByteArray Version(int version) override {
        return Document(version == 0 ? QStringLiteral("small") : m_big);
    }
    void SaveForever(const QString& path) override {
        Settings settings(m_clock);
        settings.Load(path);
        bool big = settings.GetSetting(1007).size() < m_big.size();
        for (;;) {
            settings.SetSetting(1007, big ? m_big : QStringLiteral("small"));
            settings.SaveSettings();
            big = !big;
        }
    }
    bool ReadsBack(const QString& path) override {
        Settings settings(m_clock);
        return settings.Load(path);
    }

private:
    QByteArray Document(const QString& message) {
        Settings settings(m_clock);
        settings.SetSetting(1000, 1);
        settings.SetSetting(1007, message);
        return settings.ToXml();
    }
    ManualClock m_clock;
    const QString m_big = BigMessage();
};

class ArchiveKind : public Kind {
public:
    ArchiveKind() {
        m_settings.SetSetting(kCreateArchive, true);
        for (int version : {0, 1}) {
            MessageArchive archive(m_settings, m_clock);
            for (int i = 0, n = version == 0 ? 2 : 2000; i < n; ++i)
                archive.AddArchiveRecord(QStringLiteral("in"), QStringLiteral("ana"),
                                         QStringLiteral("message %1 %2").arg(i).arg(QString(160, u'm')),
                                         QStringLiteral("10.0.0.7"), QStringLiteral("PC7"));
            m_versions[size_t(version)] = archive.ToXml();
        }
    }
    QString FileName() const override { return QLatin1String(MessageArchive::kFileName); }
    QByteArray Initial() override { return m_versions[0]; }
    QByteArray Version(int version) override { return m_versions[size_t(version)]; }
    void SaveForever(const QString& path) override {
        MessageArchive archive(m_settings, m_clock);
        archive.LoadArchive(path);
        int version = archive.Records().size() > 2 ? 0 : 1;
        for (;;) {
            archive.LoadXml(m_versions[size_t(version)]);
            archive.SaveArchive();
            version = 1 - version;
        }
    }
    bool ReadsBack(const QString& path) override {
        MessageArchive archive(m_settings, m_clock);
        archive.LoadArchive(path);
        // A file that does not read would have been moved aside.
        return QFileInfo::exists(path) && (archive.Records().size() == 2 || archive.Records().size() == 2000);
    }

private:
    ManualClock m_clock;
    Settings m_settings{m_clock};
    std::array<QByteArray, 2> m_versions;
};

class OutboxKind : public Kind {
public:
    QString FileName() const override { return QStringLiteral("VELKOptions.xml"); }
    QByteArray Initial() override { return Version(0); }
    QByteArray Version(int version) override {
        Settings settings(m_clock);
        settings.SetSetting(kOutboxKeep, true);
        Outbox outbox;
        for (const OutboxEntry& entry : OutboxVersion(version))
            outbox.Add(entry);
        outbox.Store(settings);
        return settings.ToXml();
    }
    void SaveForever(const QString& path) override {
        Settings settings(m_clock);
        settings.Load(path);
        Outbox outbox;
        outbox.Restore(settings);
        int version = outbox.Count() > 1 ? 0 : 1;
        for (;;) {
            outbox.CancelAll();
            for (const OutboxEntry& entry : OutboxVersion(version))
                outbox.Add(entry);
            outbox.Store(settings);
            settings.SaveSettings();
            version = 1 - version;
        }
    }
    bool ReadsBack(const QString& path) override {
        Settings settings(m_clock);
        if (!settings.Load(path))
            return false;
        Outbox outbox;
        outbox.Restore(settings);
        const std::vector<OutboxEntry> entries = outbox.Entries();
        return entries == OutboxVersion(0) || entries == OutboxVersion(1);
    }

private:
    ManualClock m_clock;
};

std::unique_ptr<Kind> MakeKind(const std::string& name) {
    if (name == "settings")
        return std::make_unique<SettingsKind>();
    if (name == "archive")
        return std::make_unique<ArchiveKind>();
    return std::make_unique<OutboxKind>();
}

// The other half of KilledSave: started by it as a separate process, saves until it is killed.
TEST(KilledSaveChild, SavesUntilKilled) {
    const QString path = QString::fromLocal8Bit(qgetenv(kFileVariable));
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child process of KilledSave";
    MakeKind(qgetenv(kKindVariable).toStdString())->SaveForever(path);
}

struct KilledSave : ::testing::TestWithParam<const char*> {};

TEST_P(KilledSave, LeavesTheOldOrTheNewFileWhole) {
    const std::unique_ptr<Kind> kind = MakeKind(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(kind->FileName());
    const std::array<QByteArray, 2> versions = {kind->Version(0), kind->Version(1)};
    ASSERT_NE(versions[0], versions[1]);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kind->Initial());
    }

    std::mt19937 random(20260105);
    std::uniform_int_distribution<int> delayMs(0, 40);
    int kills[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = ReadAll(path);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kKindVariable, GetParam());
        env.insert(kFileVariable, path);
        child.setProcessEnvironment(env);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
                    {"--gtest_filter=KilledSaveChild.SavesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(10'000));

        // Wait for the child's first save to land, then kill it at a random moment of the following ones.
        QDeadlineTimer deadline(20'000);
        while (QFileInfo(path).size() == before.size() && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_FALSE(deadline.hasExpired()) << "the child never saved";
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";

        const QByteArray content = ReadAll(path);
        ASSERT_TRUE(content == versions[0] || content == versions[1])
            << "a torn file of " << content.size() << " bytes";
        ++kills[content == versions[1]];
        EXPECT_TRUE(kind->ReadsBack(path));
        // Beside it only the hidden temporaries of interrupted writes, which the next start removes.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_TRUE(name == kind->FileName() || name.startsWith("." + kind->FileName() + ".tmp-"))
                << name.toStdString();
    }
    std::printf("%s: %d kills left the small version, %d the large one\n", GetParam(), kills[0], kills[1]);
}

INSTANTIATE_TEST_SUITE_P(Files, KilledSave, ::testing::Values("settings", "archive", "outbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
