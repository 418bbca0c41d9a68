/*
 * Checks the steps of a program start, from the settings file, the ports read from it and the lock
 * against a second copy, to the creation and shutdown of ChatCore. The port pair is read before
 * any Settings object exists and becomes part of the lock's name. The ChatCore tests write their
 * settings file first, because FormCreate acts on what the file says, and then look at folders,
 * settings and the saved file. The date and time text format is checked here too.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "app/datetimetext.h"
#include "app/instancelock.h"
#include "app/startup.h"
#include "settings/settingids.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function and the calling test goes on. The file is closed on
// return, so the bytes are on disk for the next reader.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(Startup, BootstrapWritesTheEmptyRootOnceAndKeepsAnExistingFile) {
    QTemporaryDir dir;
    const QString folder = Startup::NormaliseProgramFolder(dir.path());
    ASSERT_TRUE(folder.endsWith('/'));
    ASSERT_TRUE(Startup::BootstrapSettingsFile(folder));
    EXPECT_EQ(ReadAll(folder + "VELKOptions.xml"), QByteArray("<VelkChat></VelkChat>"));

    // Success means that something is in place, not that it was just written: the call returns
    // true again and leaves these bytes alone.
    WriteAll(folder + "VELKOptions.xml", "<VelkChat><x/></VelkChat>");
    ASSERT_TRUE(Startup::BootstrapSettingsFile(folder));
    EXPECT_EQ(ReadAll(folder + "VELKOptions.xml"), QByteArray("<VelkChat><x/></VelkChat>"));
}

TEST(Startup, PortPairComesStraightFromTheFile) {
    struct Case {
        QByteArray file;
        QString pair;
    };
    // Each port falls back on its own, so a file with only UDP 7560 gives 7560_7551. UDP comes
    // first in the pair whatever the order in the file, and text that is not XML gives both
    // defaults. The tag is spelled Setings, and the lookup depends on that spelling.
    const Case cases[] = {
        {"<VelkChat></VelkChat>", "7550_7551"},
        {"<VelkChat><Setings><Connection><UDPPort>7560</UDPPort></Connection></Setings></VelkChat>",
         "7560_7551"},
        {"<VelkChat><Setings><Connection><TCPPort>9000</TCPPort><UDPPort>8000</UDPPort></Connection>"
         "</Setings></VelkChat>",
         "8000_9000"},
        {"not xml at all", "7550_7551"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString folder = Startup::NormaliseProgramFolder(dir.path());
        WriteAll(folder + "VELKOptions.xml", c.file);
        EXPECT_EQ(Startup::ReadPortPair(folder), c.pair) << c.file.constData();
    }
    EXPECT_EQ(Startup::InstanceLockName("7550_7551"), QString("VelkChatMutex00017550_7551"));
}

// The ports were read with an ordinary open, which waits for a writer when a pipe is in the file's place.
TEST(Startup, APipeOrAnythingButARegularFileReadsAsTheDefaultPortsWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"folder", [](const QString& p) { QDir().mkpath(p); }},
        {"link to a device",
         [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = Startup::NormaliseProgramFolder(dir.path());
        const QString path = folder + "VELKOptions.xml";
        c.make(path);
        EXPECT_TRUE(Startup::BootstrapSettingsFile(folder)) << "something is there";
        // The read runs in its own thread, so that a blocked open can be noticed after ten
        // seconds.
        auto read = std::async(std::launch::async, [&] { return Startup::ReadPortPair(folder); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // The future's destructor waits for the thread, so leaving now would hang the test as
            // well. Opening the pipe for writing releases a reader stuck in open, and closing it
            // again gives that reader the end of the file. O_NONBLOCK keeps this open from waiting
            // in turn.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            FAIL() << "reading the ports hung";
        }
        EXPECT_EQ(read.get(), QString("7550_7551"));
    }
}

// The link's target does not exist, so an ordinary create would follow the link and make the file
// there. The link itself counts as something in place, and the ports read through it are the
// defaults.
TEST(Startup, BootstrapNeverCreatesAFileThroughALink) {
    QTemporaryDir dir, elsewhere;
    const QString folder = Startup::NormaliseProgramFolder(dir.path());
    const QString target = elsewhere.filePath("made-through-the-link");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(folder + "VELKOptions.xml").constData()),
              0);
    EXPECT_TRUE(Startup::BootstrapSettingsFile(folder));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(Startup::ReadPortPair(folder), QString("7550_7551"));
}

TEST(Startup, InstanceLockIsExclusivePerNameAndFreedWithItsHolder) {
    // The process id keeps test runs going on at the same time from taking each other's lock.
    const QString name = "VelkChatMutex0001test_" + QString::number(QCoreApplication::applicationPid());
    auto first = std::make_unique<InstanceLock>();
    ASSERT_TRUE(first->TryAcquire(name));
    // The second holder lives in the same process and is still refused, so the lock belongs to the
    // object and not to the process. Destroying the first one frees the name.
    InstanceLock second;
    EXPECT_FALSE(second.TryAcquire(name));
    InstanceLock other;
    EXPECT_TRUE(other.TryAcquire(name + "x"));
    first.reset();
    EXPECT_TRUE(second.TryAcquire(name));
}

TEST(DateTimeText, WritesAndParsesMonthFirstWithFixedSeparators) {
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(FormatDateTimeText(t), QString("03.07.2026 09:05:02"));
    EXPECT_EQ(ParseDateTimeText("03.07.2026 09:05:02"), t);
    EXPECT_EQ(ParseDateTimeText("12.31.1999 23:59:59"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    // The second text has 31 in the month's place, the third uses another order and separators,
    // and the fourth lacks the time. Each must give no value rather than a guessed date.
    for (const char* bad : {"", "31.12.1999 23:59:59", "2026-03-07 09:05:02", "03.07.2026", "garbage"})
        EXPECT_FALSE(ParseDateTimeText(bad).has_value()) << bad;
}

// Connection type 2 opens no socket, so these tests never meet a real peer's ports.
const QByteArray kNoSockets = "<VelkChat><Setings><Connection><Type>2</Type></Connection></Setings></VelkChat>";

// Tools is the one folder that is left for the user to make. The two directory settings, absent
// from the file, are filled in with full paths that end in a slash.
TEST(ChatCore, FirstStartCreatesTheFoldersButNotTools) {
    QTemporaryDir dir;
    WriteAll(dir.filePath("VELKOptions.xml"), kNoSockets);
    ManualClock clock;
    ChatCore core(dir.path(), clock);
    core.FormCreate();
    ASSERT_TRUE(core.NetworkStarted());
    for (const char* name : {"Lang", "Plugins", "Temp", "Smile", "Sounds", "Avatars", "Inbox", "Logs"})
        EXPECT_TRUE(QDir(dir.filePath(name)).exists()) << name;
    EXPECT_FALSE(QDir(dir.filePath("Tools")).exists());
    EXPECT_EQ(core.InboxDir(), core.ProgramFolder() + "Inbox/");
    EXPECT_EQ(core.settings().GetSetting(SettingId::DownloadDir), core.ProgramFolder() + "Inbox/");
    EXPECT_EQ(core.settings().GetSetting(SettingId::LogsDir), core.ProgramFolder() + "Logs/");
    // The test does not advance the manual clock, so the start time can be compared exactly.
    EXPECT_EQ(core.StartTime(), clock.Now());
}

// The configured inbox exists and is kept though it lies outside the program folder. The
// configured log folder does not exist, so the default replaces it, and the missing one must not
// be created.
TEST(ChatCore, ExistingInboxAndLogFoldersAreKeptMissingOnesReplaced) {
    QTemporaryDir dir, elsewhere;
    const QString inbox = elsewhere.path() + "/MyInbox/";
    QDir().mkpath(inbox);
    WriteAll(dir.filePath("VELKOptions.xml"),
             ("<VelkChat><Setings><Connection><Type>2</Type></Connection><Download><Dir>" + inbox + "</Dir></Download><Logs><Dir>" + elsewhere.path() +
              "/gone/</Dir></Logs></Setings></VelkChat>")
                 .toUtf8());
    ManualClock clock;
    ChatCore core(dir.path(), clock);
    core.FormCreate();
    EXPECT_EQ(core.InboxDir(), inbox);
    EXPECT_EQ(core.LogDir(), core.ProgramFolder() + "Logs/");
    EXPECT_FALSE(QDir(elsewhere.path() + "/gone").exists());
}

TEST(ChatCore, CloseBoxOnlyHidesAndExitRunsTheShutdownOrder) {
    QTemporaryDir dir;
    WriteAll(dir.filePath("VELKOptions.xml"), kNoSockets);
    ManualClock clock;
    ChatCore core(dir.path(), clock);
    // The spy has to be connected before ExitChat runs, as it counts only the signals sent after
    // that.
    QSignalSpy exitSpy(&core, &ChatCore::exitRequested);
    core.FormCreate();

    // The argument ends up in the Maximized setting. What happens to the window depends on
    // ShowInTaskbar: hidden at first, merely minimized once the setting is true.
    EXPECT_EQ(core.FormClose(true), ChatCore::CloseAction::MinimizeAndHide);
    EXPECT_TRUE(core.settings().GetBool(SettingId::Maximized));
    core.settings().SetSetting(SettingId::ShowInTaskbar, true);
    EXPECT_EQ(core.FormClose(false), ChatCore::CloseAction::Minimize);
    EXPECT_FALSE(core.settings().GetBool(SettingId::Maximized));
    // Nothing reached the disk while running.
    EXPECT_EQ(ReadAll(dir.filePath("VELKOptions.xml")), kNoSockets);

    core.ExitChat();
    EXPECT_TRUE(core.ClosingForReal());
    EXPECT_EQ(exitSpy.count(), 1);
    // The same call that minimized the window before now closes it, because ExitChat has marked
    // the shutdown as real.
    EXPECT_EQ(core.FormClose(false), ChatCore::CloseAction::Close);
    const QByteArray saved = ReadAll(dir.filePath("VELKOptions.xml"));
    EXPECT_TRUE(saved.contains("<ShowInTaskbar>True</ShowInTaskbar>")) << saved.constData();
}

} // namespace
