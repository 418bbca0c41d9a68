/*
 * Checks how the program's data folder is chosen, created and filled, and how later starts bring
 * in new shipped files without losing what the user changed. Decide turns a set of facts into a
 * Place, and Prepare creates and seeds that place. The seeding tests drive FolderSeeder directly
 * on a pair of temporary folders. Runs are linked by the .seeded record in the user's folder, so
 * the order of file changes and Seed calls is part of each test.
 */
#include "app/folderseeder.h"
#include "app/programfolder.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = ProgramFolder::Kind;

// Creates the parent folders first, because opening a file for writing does not create them.
void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    WriteAll(path, bytes);
}

// The test creates none of these paths; whether a folder is writable or installed comes in as a
// fact. A given home wins over everything, and a blank one is refused rather than treated as
// absent. An installed layout then wins over a writable folder, so root does not end up with its
// data in /usr/bin. A writable folder that is not installed is used as it is, and the rest go to
// the user's data folder.
TEST(ProgramFolder, DecidesFromTheFacts) {
    struct Case {
        const char* name;
        ProgramFolder::Facts facts;
        Kind kind;
        QString folder;
        QString shippedData;
        QString shippedPlugins;
    };
    const QString home = "/home/ana";
    const Case cases[] = {
        {"home given",
         {.homeOption = "/srv/bot", .executableFolder = "/b/VelkChat", .executableFolderWritable = true},
         Kind::Given,
         "/srv/bot/",
         {},
         {}},
        {"home beats an installed copy",
         {.homeOption = "/srv/bot/",
          .executableFolder = "/usr/bin",
          .installedLayout = true,
          .userHome = home},
         Kind::Given,
         "/srv/bot/",
         {},
         {}},
        {"empty home",
         {.homeOption = "", .executableFolder = "/b/VelkChat", .executableFolderWritable = true},
         Kind::Refused,
         {},
         {},
         {}},
        {"blank home", {.homeOption = "  ", .executableFolder = "/b/VelkChat"}, Kind::Refused, {}, {}, {}},
        {"build tree",
         {.executableFolder = "/b/VelkChat", .executableFolderWritable = true, .userHome = home},
         Kind::BesideProgram,
         "/b/VelkChat/",
         {},
         {}},
        {"installed, run as root (writable)",
         {.executableFolder = "/usr/bin",
          .executableFolderWritable = true,
          .installedLayout = true,
          .userHome = "/root"},
         Kind::PerUser,
         "/root/.local/share/VelkChat/",
         "/usr/share/velkchat",
         "/usr/lib/velkchat/Plugins"},
        {"installed, XDG_DATA_HOME set",
         {.executableFolder = "/usr/local/bin",
          .installedLayout = true,
          .xdgDataHome = "/data/",
          .userHome = home},
         Kind::PerUser,
         "/data/VelkChat/",
         "/usr/local/share/velkchat",
         "/usr/local/lib/velkchat/Plugins"},
        {"relative XDG_DATA_HOME is ignored",
         {.executableFolder = "/usr/bin", .installedLayout = true, .xdgDataHome = "data", .userHome = home},
         Kind::PerUser,
         "/home/ana/.local/share/VelkChat/",
         "/usr/share/velkchat",
         "/usr/lib/velkchat/Plugins"},
        {"portable copy this user cannot write",
         {.executableFolder = "/opt/velk", .userHome = home},
         Kind::PerUser,
         "/home/ana/.local/share/VelkChat/",
         "/opt/velk",
         "/opt/velk/Plugins"},
        {"no home anywhere",
         {.executableFolder = "/usr/bin", .installedLayout = true},
         Kind::Refused,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        const ProgramFolder::Place place = ProgramFolder::Decide(c.facts);
        EXPECT_EQ(place.kind, c.kind) << c.name;
        EXPECT_EQ(place.folder, c.folder) << c.name;
        EXPECT_EQ(place.shippedData, c.shippedData) << c.name;
        EXPECT_EQ(place.shippedPlugins, c.shippedPlugins) << c.name;
        // An error text must be there exactly when the place is refused, so a caller can show a
        // reason for each refusal and none otherwise.
        EXPECT_EQ(place.error.isEmpty(), c.kind != Kind::Refused) << c.name;
    }
}

TEST(ProgramFolder, AnInstalledLayoutIsABinFolderBesideShareVelkchat) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + "/usr/bin");
    QDir().mkpath(root + "/usr/share/velkchat");
    QDir().mkpath(root + "/opt/bin");
    // A regular file holds the data folder's name here, so a test for mere existence would wrongly
    // accept /opt/bin.
    Put(root + "/opt/share/velkchat", "a file, not the data folder");
    // Here share/velkchat lies inside the program's folder instead of beside it, as a build tree
    // could have it.
    QDir().mkpath(root + "/b/VelkChat/share/velkchat");
    EXPECT_TRUE(ProgramFolder::IsInstalledLayout(root + "/usr/bin"));
    EXPECT_FALSE(ProgramFolder::IsInstalledLayout(root + "/opt/bin"));
    EXPECT_FALSE(ProgramFolder::IsInstalledLayout(root + "/b/VelkChat"));
    // This folder does have share/velkchat beside it and fails only because it is not called bin.
    EXPECT_FALSE(ProgramFolder::IsInstalledLayout(root + "/usr/share"));
}

// A top-level entry added to data/ without being added to the list would never reach an installed user.
TEST(ProgramFolder, ShippedEntriesAreWhatTheBuildShips) {
    QStringList shipped = QDir(VELK_SOURCE_DIR "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList listed = ProgramFolder::ShippedEntries();
    // Only the set of names matters, so both lists are sorted before they are compared.
    shipped.sort();
    listed.sort();
    EXPECT_EQ(shipped, listed);
}

// Runs the whole path from facts to a filled folder. Stray.txt and notes.txt are decoys: the first
// is not among the shipped entries, the second lies in the plugin folder but is no plugin, and
// neither may be copied.
TEST(ProgramFolder, AnInstalledCopyGetsAPrivateFolderSeededWithDataAndPlugins) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    Put(root + "/usr/share/velkchat/Lang/English.ini", "[x]");
    Put(root + "/usr/share/velkchat/Smile/VELKSmile.xml", "<VELKSmile/>");
    Put(root + "/usr/share/velkchat/VelkChat.html", "<html/>");
    Put(root + "/usr/share/velkchat/Stray.txt", "not shipped data");
    Put(root + "/usr/lib/velkchat/Plugins/ping.so", "ELF");
    Put(root + "/usr/lib/velkchat/Plugins/notes.txt", "not a plugin");
    QDir().mkpath(root + "/usr/bin");

    const ProgramFolder::Place place = ProgramFolder::Decide({.executableFolder = root + "/usr/bin",
                                                              .installedLayout = true,
                                                              .userHome = dir.path() + "/home/ana"});
    ASSERT_EQ(place.kind, Kind::PerUser);
    QString error;
    ASSERT_TRUE(ProgramFolder::Prepare(place, &error)) << error.toStdString();

    const QString folder = dir.path() + "/home/ana/.local/share/VelkChat/";
    EXPECT_EQ(place.folder, folder);
    // The .local folder did not exist either, so it is checked as well: folders made on the way
    // must be as private as the last one.
    for (const QString& path : {dir.path() + "/home/ana/.local", folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << path.toStdString();
    }
    EXPECT_EQ(ReadAll(folder + "Lang/English.ini"), "[x]");
    EXPECT_EQ(ReadAll(folder + "Smile/VELKSmile.xml"), "<VELKSmile/>");
    EXPECT_EQ(ReadAll(folder + "VelkChat.html"), "<html/>");
    EXPECT_EQ(ReadAll(folder + "Plugins/ping.so"), "ELF");
    EXPECT_FALSE(QFileInfo::exists(folder + "Stray.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Plugins/notes.txt"));
    EXPECT_TRUE(QFileInfo(folder + ".seeded").isFile());
}

// The member order matters: shipped and folder are initialised from dir.path(), so dir has to be
// declared before them.
struct ProgramFolderSeeding : ::testing::Test {
    QTemporaryDir dir;
    QString shipped = dir.path() + "/shipped/";
    QString folder = dir.path() + "/user/";

    void SetUp() override { QDir().mkpath(folder); }
    // Each call builds a new seeder, as a program start would, so a run learns about the previous
    // one from the files on disk.
    FolderSeeder::Report Seed() {
        FolderSeeder seeder(folder);
        seeder.AddTree(shipped, {});
        return seeder.Run();
    }
};

// Six files cover the possible fates between two versions. A user file is replaced or removed only
// while it still has the content that was seeded.
TEST_F(ProgramFolderSeeding, AnUpdateRefreshesOnlyUntouchedFilesAndNeverWhatTheUserChanged) {
    for (const char* name : {"edited", "deleted", "untouched", "dropped", "dropped-edited", "Sub/same"})
        Put(shipped + name, QByteArray("v1 ") + name);
    FolderSeeder::Report first = Seed();
    EXPECT_EQ(first.copied, 6);
    EXPECT_EQ(ReadAll(folder + "Sub/same"), "v1 Sub/same");

    Put(folder + "edited", "mine");
    Put(folder + "dropped-edited", "mine too");
    // Deleting a file counts as a change by the user, so the second version must not bring it
    // back.
    QFile::remove(folder + "deleted");

    // The next version: three files change, two are no longer shipped, one is new.
    for (const char* name : {"edited", "deleted", "untouched"})
        Put(shipped + name, QByteArray("v2 ") + name);
    QFile::remove(shipped + "dropped");
    QFile::remove(shipped + "dropped-edited");
    Put(shipped + "new", "v2 new");

    const FolderSeeder::Report second = Seed();
    EXPECT_EQ(ReadAll(folder + "edited"), "mine");
    EXPECT_FALSE(QFileInfo::exists(folder + "deleted"));
    EXPECT_EQ(ReadAll(folder + "untouched"), "v2 untouched");
    EXPECT_FALSE(QFileInfo::exists(folder + "dropped"));
    EXPECT_EQ(ReadAll(folder + "dropped-edited"), "mine too");
    EXPECT_EQ(ReadAll(folder + "new"), "v2 new");
    EXPECT_EQ(ReadAll(folder + "Sub/same"), "v1 Sub/same");
    // The one copied is new, the one updated is untouched and the one removed is dropped.
    EXPECT_EQ(second.copied, 1);
    EXPECT_EQ(second.updated, 1);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(second.kept, 2);

    // Nothing shipped changed: a later start changes nothing, and the edit survives a third version.
    const QByteArray record = ReadAll(folder + ".seeded");
    const FolderSeeder::Report third = Seed();
    EXPECT_EQ(third.copied + third.updated + third.removed, 0);
    EXPECT_EQ(ReadAll(folder + ".seeded"), record);
    // The second run met a newer shipped file and left the edit alone. It must not have recorded
    // the edit as seeded content, or this third version would overwrite it.
    Put(shipped + "edited", "v3 edited");
    Seed();
    EXPECT_EQ(ReadAll(folder + "edited"), "mine");
}

// When a file was there before the first run, equal content makes it count as seeded and different
// content makes it the user's. The difference shows only in the second run, when the shipped files
// change: same follows to v2, other stays.
TEST_F(ProgramFolderSeeding, AFileThereBeforeSeedingIsTakenOverOnlyWhenItIsTheShippedOne) {
    Put(shipped + "same", "shipped");
    Put(shipped + "other", "shipped");
    Put(folder + "same", "shipped");
    Put(folder + "other", "the user's own");
    Seed();
    EXPECT_EQ(ReadAll(folder + "other"), "the user's own");
    Put(shipped + "same", "v2");
    Put(shipped + "other", "v2");
    Seed();
    EXPECT_EQ(ReadAll(folder + "same"), "v2");
    EXPECT_EQ(ReadAll(folder + "other"), "the user's own");
}

// Each entry but Lang/English.ini breaks one rule: links to files and folders, a pipe, a hidden
// name, a line break in the name, too deep a path and too large a file. They must be skipped
// without stopping the run, so exactly one file is copied.
TEST_F(ProgramFolderSeeding, HostileShippedEntriesAreNeitherFollowedNorCopied) {
    const QString outside = dir.path() + "/outside/";
    Put(outside + "secret", "secret");
    Put(outside + "Deep/secret", "secret");
    Put(shipped + "Lang/English.ini", "ok");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "secret").constData(),
                        QFile::encodeName(shipped + "link").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "secret").constData(),
                        QFile::encodeName(shipped + "Lang/link.ini").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "Deep").constData(),
                        QFile::encodeName(shipped + "Folder").constData()),
              0);
    // An ordinary open for reading would wait here for a writer, so the seeder has to recognise a
    // pipe without blocking on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(shipped + "pipe").constData(), 0644), 0);
    Put(shipped + ".hidden", "hidden");
    // The record holds one line per file, so a name with a line break would split its entry in
    // two.
    Put(shipped + "line\nbreak", "odd name");
    // Two levels more than the limit put the file beyond the depth that is still walked. The check
    // of the found names below also shows that no empty d folder is left behind.
    QString deep = shipped;
    for (int i = 0; i < FolderSeeder::kMaxDepth + 2; ++i)
        deep += "d/";
    Put(deep + "deep", "too deep");
    {
        QFile huge(shipped + "huge");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. The enclosing block
        // closes the file before seeding starts.
        ASSERT_TRUE(huge.resize(FolderSeeder::kMaxFileSize + 1)); // sparse
    }

    const FolderSeeder::Report report = Seed();
    EXPECT_EQ(ReadAll(folder + "Lang/English.ini"), "ok");
    EXPECT_EQ(report.copied, 1);
    QStringList found;
    // Hidden is needed to see .seeded, and System to see pipes and broken links, which QDir
    // otherwise leaves out.
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        found << info.fileName();
    found.sort();
    EXPECT_EQ(found, QStringList({".seeded", "Lang"}));
    EXPECT_EQ(QDir(folder + "Lang").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"English.ini"}));
}

// Two ways lead out of the user's folder: links placed in it, and paths in the record. Seeding
// runs once before and once after the shipped files change, so both the first copy and the update
// meet the links.
TEST_F(ProgramFolderSeeding, LinksInTheUsersFolderAndARewrittenRecordNeverReachOutside) {
    const QString outside = dir.path() + "/outside/";
    Put(outside + "English.ini", "outside");
    Put(outside + "victim", "v1 victim");
    Put(shipped + "Lang/English.ini", "v1");
    Put(shipped + "Sounds/beep.wav", "v1");
    Put(shipped + "keep", "v1");
    // Lang/ is a link to a folder elsewhere, Sounds/beep.wav a link to a file elsewhere.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder + "Lang").constData()), 0);
    QDir().mkpath(folder + "Sounds");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "victim").constData(),
                        QFile::encodeName(folder + "Sounds/beep.wav").constData()),
              0);
    Seed();
    Put(shipped + "Lang/English.ini", "v2");
    Put(shipped + "Sounds/beep.wav", "v2");
    // A record claiming a file outside, with the outside file's size and hash, as if seeded and dropped.
    QFile record(folder + ".seeded");
    ASSERT_TRUE(record.open(QIODevice::Append));
    // The forged entries match the victim's real content, 9 bytes and its hash, and name nothing
    // that is shipped. If their paths were accepted, the file would look seeded, untouched and
    // dropped, and would be deleted. One path climbs out with dots, the other is absolute.
    const QByteArray hash = QCryptographicHash::hash("v1 victim", QCryptographicHash::Sha256).toHex();
    record.write(hash + " 9 ../outside/victim\n" + hash + " 9 /" + QFile::encodeName(outside) + "victim\n");
    record.close();
    Seed();

    EXPECT_EQ(ReadAll(outside + "English.ini"), "outside");
    EXPECT_EQ(ReadAll(outside + "victim"), "v1 victim");
    // The folder listing also catches a new file written through the Lang link.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"English.ini", "victim"}));
    EXPECT_TRUE(QFileInfo(folder + "Sounds/beep.wav").isSymLink());
    // Refusing the linked entries must not keep ordinary ones from being seeded.
    EXPECT_EQ(ReadAll(folder + "keep"), "v1");
}

// With the shipped folder gone or empty, each recorded file looks like one that was dropped, and
// an untouched one would be removed. Such a run must therefore leave both the files and the record
// as they were.
TEST_F(ProgramFolderSeeding, AMissingOrEmptyShippedFolderChangesNothing) {
    Put(shipped + "a", "v1");
    Seed();
    const QByteArray record = ReadAll(folder + ".seeded");
    QDir(shipped).removeRecursively();
    Seed();
    QDir().mkpath(shipped);
    Seed();
    EXPECT_EQ(ReadAll(folder + "a"), "v1");
    EXPECT_EQ(ReadAll(folder + ".seeded"), record);
}

} // namespace
