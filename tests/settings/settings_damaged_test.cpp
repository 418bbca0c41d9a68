/*
 * Checks what happens when the settings file cannot be used as it is: too damaged, too large, too
 * deeply nested, a pipe, or a link to somewhere else. The expected path is that loading renames a
 * bad file to a timestamped name beside it, reads fall back to defaults, and the next save writes
 * a new file. If the rename is impossible, saving must refuse, so that the old bytes survive. The
 * fixture gives each test its own folder and a fixed clock, which makes the new name known in
 * advance.
 */
#include "app/clock.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that is missing or cannot be opened reads as empty, so a match with non-empty bytes also
// proves that the file exists.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed, and so flushed, when the helper returns, and a load right after it sees all
// the bytes. A failed ASSERT here leaves the helper but not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Puts the text 3 inside the given number of nested elements below NickOptions, the element that
// setting 1100 reads.
QByteArray Nested(int depth) {
    return "<VelkChat><Setings><General><NickOptions>" + QByteArray("<a>").repeated(depth) + "3" +
           QByteArray("</a>").repeated(depth) + "</NickOptions></General></Setings></VelkChat>";
}

// Has a NUL in the middle, so it must be used with its array size. Taken as a C string it would
// end after the Setings tag.
const char kWithNul[] = "<VelkChat><Setings>\0<General/></Setings></VelkChat>";

// Parses with pugixml directly, so the verdict on a saved file does not depend on the loading code
// under test.
bool ValidDocument(const QByteArray& bytes) {
    pugi::xml_document doc;
    return doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())) &&
           QByteArray(doc.document_element().name()) == "VelkChat";
}

struct DamagedSettings : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 7, 3))};
    // The suffix expected from the fixed clock above: 2026-01-05 09:07:03 becomes 20260105-090703.
    // The two must be changed together.
    const QString kAside = ".damaged-20260105-090703";

    QString FilePath() const { return dir.filePath("VELKOptions.xml"); }
    // Hidden and system entries are included so that a leftover temporary file or a pipe also
    // counts. QDir sorts by name by default, which the list comparison below relies on.
    QStringList Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// One stray byte used to cost every setting: the file read as empty and the defaults were saved over it.
TEST_F(DamagedSettings, AnUnreadableFileIsMovedAsideIntactAndTheNextSaveStartsAfresh) {
    const QByteArray good =
        "<VelkChat><Setings><General><Magnet>False</Magnet></General></Setings></VelkChat>";
    struct Case {
        const char* name;
        // Holds the length with the bytes, which a plain pointer could not do for the NUL case.
        QByteArray bytes;
    };
    // The cut at 40 bytes falls inside the value, after the letters Fals, so the text before it is
    // well formed but no element is closed.
    const Case cases[] = {
        {"stray <", "<VelkChat><Setings><<General><Magnet>False</Magnet></General></Setings></VelkChat>"},
        {"NUL", QByteArray(kWithNul, sizeof kWithNul - 1)},
        {"garbage", "\x89PNG\r\n\x1a\n\x00\x00"},
        {"no root", "<?xml version=\"1.0\"?>"},
        {"cut short", good.left(40)},
        {"too deep", Nested(10'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still, so all cases get the same aside name. Without emptying the
        // folder, the second case would end up under a name with -2 added.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        WriteAll(FilePath(), c.bytes);

        Settings settings(clock);
        EXPECT_FALSE(settings.Load(FilePath()));
        EXPECT_TRUE(settings.LoadedDamagedFile());
        EXPECT_EQ(settings.MovedAsidePath(), FilePath() + kAside);
        EXPECT_EQ(ReadAll(FilePath() + kAside), c.bytes);
        // Several of the damaged files hold False for this setting. Reading true shows that no
        // value was picked out of a file that was refused.
        EXPECT_TRUE(settings.GetBool(1103)) << "defaults";

        ASSERT_TRUE(settings.SaveSettings());
        EXPECT_TRUE(ValidDocument(ReadAll(FilePath())));
        EXPECT_EQ(ReadAll(FilePath() + kAside), c.bytes) << "the save leaves the copy alone";
        EXPECT_EQ(Entries(), (QStringList{"VELKOptions.xml", "VELKOptions.xml" + kAside}));

        // The next start reads the fresh file and moves nothing.
        Settings again(clock);
        EXPECT_TRUE(again.Load(FilePath()));
        EXPECT_FALSE(again.LoadedDamagedFile());
        EXPECT_EQ(Entries().size(), 2);
    }
}

TEST_F(DamagedSettings, AnOverLargeFileIsMovedAsideUnread) {
    {
        QFile f(FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<VelkChat>");
        // One byte over the limit. The tail is a hole, so the test stays quick however large the
        // limit is.
        ASSERT_TRUE(f.resize(Settings::kMaxFileSize + 1)); // sparse: costs no disk
    }
    Settings settings(clock);
    EXPECT_FALSE(settings.Load(FilePath()));
    // The size alone is compared, because reading the copy back would pull the whole length into
    // memory.
    EXPECT_EQ(QFileInfo(FilePath() + kAside).size(), Settings::kMaxFileSize + 1);
    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_LT(QFileInfo(FilePath()).size(), 1000);
}

TEST_F(DamagedSettings, EachDamagedFileKeepsItsOwnCopyAndAnEmptyFileIsNoDamage) {
    // Three damaged files within the same second of the fixed clock compete for one name. The
    // first gets it plain, the later ones get -2 and -3, and no earlier copy is replaced.
    for (const QByteArray& bytes : {QByteArray("<one"), QByteArray("<two"), QByteArray("<three")}) {
        WriteAll(FilePath(), bytes);
        Settings settings(clock);
        settings.Load(FilePath());
    }
    EXPECT_EQ(ReadAll(FilePath() + kAside), QByteArray("<one"));
    EXPECT_EQ(ReadAll(FilePath() + kAside + "-2"), QByteArray("<two"));
    EXPECT_EQ(ReadAll(FilePath() + kAside + "-3"), QByteArray("<three"));

    // Nothing is lost in an empty file, one of pure whitespace or a bare root, so none of them is
    // moved. The result of Load is left unchecked, since an empty file may still report false.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray(" \r\n\t"), QByteArray("<VelkChat></VelkChat>")}) {
        WriteAll(FilePath(), bytes);
        Settings settings(clock);
        settings.Load(FilePath());
        EXPECT_FALSE(settings.LoadedDamagedFile()) << bytes.constData();
        EXPECT_TRUE(QFile::exists(FilePath()));
    }
    // The three copies from the first loop and the file written last.
    EXPECT_EQ(Entries().size(), 4);
}

TEST_F(DamagedSettings, AFileThatCannotBeMovedIsNeverSavedOver) {
    WriteAll(FilePath(), "<broken");
    // Every name it could be moved to is taken.
    WriteAll(FilePath() + kAside, "earlier");
    // Together with the plain name this takes 1000 names, the last ending in -1000.
    for (int n = 2; n <= 1000; ++n)
        WriteAll(FilePath() + kAside + "-" + QString::number(n), "earlier");
    Settings settings(clock);
    EXPECT_FALSE(settings.Load(FilePath()));
    EXPECT_TRUE(settings.LoadedDamagedFile());
    EXPECT_TRUE(settings.MovedAsidePath().isEmpty());
    // The damaged file is still in its place, and writing now would destroy its sole copy. The
    // save has to fail and leave both files as they were.
    EXPECT_FALSE(settings.SaveSettings());
    EXPECT_EQ(ReadAll(FilePath()), QByteArray("<broken"));
    EXPECT_EQ(ReadAll(FilePath() + kAside), QByteArray("earlier"));
}

// A pipe in the file's place: an ordinary open for reading waits for a writer that never comes.
TEST_F(DamagedSettings, APipeInTheFilesPlaceDoesNotHangTheStartAndIsMovedAside) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(FilePath()).constData(), 0600), 0);
    // Loading runs on its own thread so that a blocked open shows up as a timeout and not as a
    // test run that never ends.
    auto load = std::async(std::launch::async, [&] {
        Settings settings(clock);
        settings.Load(FilePath());
        return settings.MovedAsidePath();
    });
    // The future from std::async waits for its thread when destroyed, so leaving the test with a
    // blocked reader would hang as well. Opening the write end releases that reader, and
    // O_NONBLOCK keeps this open from waiting in turn.
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the hung reader so the test can end.
        const int fd = ::open(QFile::encodeName(FilePath()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "loading a pipe hung";
    }
    EXPECT_EQ(load.get(), FilePath() + kAside);
    struct stat st {};
    // lstat looks at the entry without opening it. Reading the pipe here would block the test
    // itself.
    ASSERT_EQ(::lstat(QFile::encodeName(FilePath() + kAside).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The save once went through a link to its target (as root that could be /dev/zero or /etc/passwd).
TEST_F(DamagedSettings, TheSaveReplacesALinkAndLeavesItsTargetAlone) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.xml");
    const QByteArray outside =
        "<VelkChat><Setings><General><Magnet>False</Magnet></General></Setings></VelkChat>";
    WriteAll(target, outside);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(FilePath()).constData()), 0);

    Settings settings(clock);
    ASSERT_TRUE(settings.Load(FilePath())); // reading through the link is fine
    // The target says False and the default is true, so this value must have come through the
    // link.
    EXPECT_FALSE(settings.GetBool(1103));
    settings.SetSetting(1103, true);
    ASSERT_TRUE(settings.SaveSettings());
    // The target keeps its bytes and the link's name now holds a regular file with the new value.
    EXPECT_EQ(ReadAll(target), outside);
    EXPECT_FALSE(QFileInfo(FilePath()).isSymLink());
    EXPECT_TRUE(ReadAll(FilePath()).contains("<Magnet>True</Magnet>"));
}

// Nesting 10000 deep once saved 200 MB; 100000 deep took 16.8 GB and failed.
TEST_F(DamagedSettings, DocumentsDeeperThanSettingsEverAreRefusedAndSavesDoNotIndent) {
    Settings settings(clock);
    // Root, Setings, General, NickOptions, then the nesting and the text node.
    EXPECT_TRUE(settings.LoadXml(Nested(27)));
    // 27 levels make 4 + 27 + 1 = 32 with the text node, which is still accepted, and the number
    // is read through all the nesting. 28 levels make 33 and are refused as a whole.
    EXPECT_EQ(settings.GetInt(1100), 3);
    EXPECT_FALSE(settings.LoadXml(Nested(28)));
    EXPECT_EQ(settings.GetInt(1100), 1) << "defaults";
    EXPECT_FALSE(settings.LoadXml(Nested(200'000)));

    // The refused loads left defaults behind, so the accepted document is loaded again. The read
    // of 3000 and the write of 1140 then add new elements, and the checks cover parsed and created
    // ones alike.
    ASSERT_TRUE(settings.LoadXml(Nested(27)));
    settings.GetSetting(3000, "ann");
    settings.SetSetting(1140, true, "bob");
    const QByteArray xml = settings.ToXml();
    EXPECT_LT(xml.size(), 1000);
    for (const QByteArray& line : xml.split('\n'))
        EXPECT_FALSE(line.startsWith(' ') || line.startsWith('\t')) << line.constData();
    EXPECT_TRUE(xml.contains("\n<Setings>\n<General>\n")) << xml.constData();
    Settings reloaded(clock);
    ASSERT_TRUE(reloaded.LoadXml(xml));
    // Loading the output and writing it again must give the same bytes, or each restart would
    // change the file a little.
    EXPECT_EQ(reloaded.ToXml(), xml);
}

} // namespace
