#include "app/safefile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Dates a file (or a link itself) back by seconds.
void Age(const QString& path, int seconds) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

bool IsLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A folder for the program and, beside it, a file of somebody else's that a link points at.
struct LinkFixture : ::testing::Test {
    QTemporaryDir dir;
    QString program;
    QString outside;
    const QByteArray outsideBytes = "somebody else's file\n";

    void SetUp() override {
        program = dir.filePath("program/");
        QDir().mkpath(program);
        outside = dir.filePath("outside.txt");
        WriteAll(outside, outsideBytes);
    }
    QString Linked(const QString& name) {
        const QString path = program + name;
        EXPECT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    }
};

TEST_F(LinkFixture, AnAtomicWriteReplacesALinkAndNeverItsTarget) {
    const QString path = Linked("VELKOptions.xml");
    ASSERT_TRUE(SafeFile::WriteAtomically(path, "<VelkChat />\n"));
    EXPECT_EQ(ReadAll(outside), outsideBytes);
    EXPECT_FALSE(IsLink(path));
    EXPECT_EQ(ReadAll(path), QByteArray("<VelkChat />\n"));
    // No temporary file stays behind.
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"VELKOptions.xml"});
}

TEST_F(LinkFixture, AnAtomicWriteKeepsTheModeAndFailsWithoutTouchingTheOldFile) {
    const QString path = program + "a.xml";
    WriteAll(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(SafeFile::WriteAtomically(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(SafeFile::WriteAtomically(program + "missing-folder/a.xml", "x"));
    EXPECT_FALSE(SafeFile::WriteAtomically(QString(), "x"));
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
}

TEST_F(LinkFixture, AppendsAreRefusedThroughALinkAndIntoAnythingButARegularFile) {
    const QString link = Linked("#Main.Log.html");
    QFile file;
    EXPECT_FALSE(SafeFile::OpenForAppend(file, link));
    EXPECT_EQ(ReadAll(outside), outsideBytes);

    // A pipe without a reader would block an ordinary open for writing.
    const QString fifo = program + "pipe.Log.html";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(SafeFile::OpenForAppend(file, fifo));
    QDir().mkpath(program + "dir.Log.html");
    EXPECT_FALSE(SafeFile::OpenForAppend(file, program + "dir.Log.html"));

    const QString plain = program + "x.Log.html";
    ASSERT_TRUE(SafeFile::OpenForAppend(file, plain));
    file.write("one");
    file.close();
    ASSERT_TRUE(SafeFile::OpenForAppend(file, plain));
    EXPECT_EQ(file.size(), 3);
    file.write("two");
    file.close();
    EXPECT_EQ(ReadAll(plain), QByteArray("onetwo"));
}

TEST_F(LinkFixture, ReadsTakeRegularFilesOfBoundedSizeOnly) {
    using S = SafeFile::ReadStatus;
    WriteAll(program + "ok", "12345");
    ASSERT_EQ(::mkfifo(QFile::encodeName(program + "fifo").constData(), 0600), 0);
    QDir().mkpath(program + "dir");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(program + "zero").constData()), 0);
    struct Case {
        const char* name;
        S status;
    };
    for (const Case c : {Case{"ok", S::Ok}, Case{"missing", S::Missing}, Case{"fifo", S::NotRegular},
                         Case{"dir", S::NotRegular}, Case{"zero", S::NotRegular}}) {
        const SafeFile::ReadResult read = SafeFile::ReadRegular(program + c.name, 5);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.data, c.status == S::Ok ? QByteArray("12345") : QByteArray()) << c.name;
    }
    EXPECT_EQ(SafeFile::ReadRegular(program + "ok", 4).status, S::TooLarge);
    // A file that claims to be empty but goes on (as those of /proc do) is cut off at the limit.
    EXPECT_EQ(SafeFile::ReadRegular("/proc/self/maps", 16).status, S::TooLarge);
    // Reading through a link to an ordinary file is fine.
    EXPECT_EQ(SafeFile::ReadRegular(Linked("settings"), 1000).data, outsideBytes);
}

TEST_F(LinkFixture, MovingAsideNeverOverwritesAnEarlierCopy) {
    const QString path = program + "VELKOptions.xml";
    QStringList moved;
    for (const char* content : {"first", "second", "third"}) {
        WriteAll(path, content);
        moved << SafeFile::MoveAside(path, "damaged-20260105-090703");
    }
    EXPECT_EQ(moved, (QStringList{path + ".damaged-20260105-090703", path + ".damaged-20260105-090703-2",
                                  path + ".damaged-20260105-090703-3"}));
    EXPECT_EQ(ReadAll(moved[0]), QByteArray("first"));
    EXPECT_EQ(ReadAll(moved[2]), QByteArray("third"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(SafeFile::MoveAside(path, "x").isEmpty());

    // A dangling link counts as taken, by the rename as by the creation of a new file.
    const QString dangling = program + "dangling";
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    EXPECT_TRUE(SafeFile::Exists(dangling));
    EXPECT_FALSE(SafeFile::CreateNew(dangling, "x"));
    EXPECT_FALSE(QFile::exists(program + "nowhere"));
    WriteAll(path, "again");
    EXPECT_FALSE(SafeFile::RenameNoReplace(path, dangling));
    EXPECT_TRUE(SafeFile::CreateNew(program + "new", "made"));
    EXPECT_EQ(ReadAll(program + "new"), QByteArray("made"));
}

// A write killed half way leaves its temporary; only those old enough to be nobody's write in progress go,
// and nothing else that happens to look a little like one.
TEST_F(LinkFixture, LeftoverTemporariesOfInterruptedWritesAreRemovedOnceOld) {
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".VELKOptions.xml.tmp-3k9x0a", true, true},
        {".PrivateMessages.XML.tmp-0", true, true},
        {".VELKOptions.xml.tmp-3k9x0b", false, false}, // a write still running
        {".hidden", true, false},
        {"VELKOptions.xml.tmp-3k9x0a", true, false},  // not hidden
        {".VELKOptions.xml.tmp-3K9X0A", true, false}, // not our digits
        {".VELKOptions.xml.tmp-", true, false},
        {".tmp-abc", true, false},
        {"VELKOptions.xml", true, false},
    };
    for (const Case& c : cases) {
        WriteAll(program + c.name, "half");
        if (c.old)
            Age(program + c.name, SafeFile::kLeftoverSeconds + 5);
    }
    // A link under such a name goes; what it points at stays.
    const QString link = Linked(".Avatar.jpg.tmp-zz");
    Age(link, SafeFile::kLeftoverSeconds + 5);

    EXPECT_EQ(SafeFile::RemoveLeftovers(program), 3);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(program + c.name), !c.removed) << c.name;
    EXPECT_FALSE(SafeFile::Exists(link));
    EXPECT_EQ(ReadAll(outside), outsideBytes);
}

} // namespace
