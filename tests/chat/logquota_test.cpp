/*
 * Checks the limit on the space that chat logs take up. Names decide which files count as logs and
 * which of them are rotated; MakeRoom adds up the logs below a folder and deletes until a planned
 * growth fits. The caller must report actual growth through Grew, because the total continues from
 * there. The folder test walks through one such sequence, each step starting from the sizes left
 * by the step before.
 */
#include "app/clock.h"
#include "chat/logquota.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kKiB = 1024;

TEST(LogQuota, KnowsTheLogNames) {
    struct Case {
        const char* name;
        bool log;
        bool rotated;
    };
    // A log needs some name before ".Log", and a rotated one needs digits alone between the
    // parentheses. Empty parentheses, a letter among the digits or another ending make it no log
    // at all.
    for (const Case c : {Case{"#Main.Log.html", true, false}, Case{"#Main.Log(2).html", true, true},
                         Case{"a b.Log(99999).html", true, true}, Case{".Log.html", false, false},
                         Case{"#Main.Log().html", false, false}, Case{"#Main.Log(2x).html", false, false},
                         Case{"#Main.Log(2).htm", false, false}, Case{"PrivateMessages.Log", false, false},
                         Case{"notes.html", false, false}, Case{".Log(3).html", false, false}}) {
        EXPECT_EQ(LogQuota::IsLogName(c.name), c.log) << c.name;
        EXPECT_EQ(LogQuota::IsRotatedName(c.name), c.rotated) << c.name;
    }
    EXPECT_EQ(LogQuota::Charge(0), 0);
    // Sizes are charged in whole blocks of 4096 bytes: one byte costs a full block, exactly 4096
    // costs one and an empty file nothing.
    EXPECT_EQ(LogQuota::Charge(1), 4096);
    EXPECT_EQ(LogQuota::Charge(4096), 4096);
}

struct QuotaFolder : ::testing::Test {
    // The second folder holds what can be reached only through links, and nothing in it may be
    // counted or deleted.
    QTemporaryDir dir, elsewhere;
    ManualClock clock;
    // Built on the clock above, which therefore has to be declared before it.
    LogQuota quota{clock};
    QString folder;

    // The trailing slash matters, since paths are made by plain appending.
    void SetUp() override { folder = dir.path() + "/"; }
    // Creates missing folders on the way. The sizes used below are multiples of 4 KiB, so rounding
    // to blocks does not disturb the totals.
    void Make(const QString& path, qint64 size) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // The open page's file grows on disk as the quota is told.
    void Grow(qint64 from, qint64 to) {
        // The file and the reported size change together, so a count taken from the disk would
        // agree with the running total.
        ASSERT_TRUE(QFile::resize(folder + "December_2026/#Main.Log.html", to));
        quota.Grew(from, to);
    }
};

TEST_F(QuotaFolder, CountsLogsOnlyAndDeletesRotatedFilesBeforeThoseOfClosedPages) {
    Make(folder + "May_2026/#Main.Log.html", 300 * kKiB); // a page's log of an earlier month
    Make(folder + "December_2026/#Main.Log(2).html", 300 * kKiB);
    Make(folder + "December_2026/#Main.Log.html", 300 * kKiB); // the open page's
    Make(folder + "notes.txt", 5000 * kKiB);                   // not a log: neither counted nor deleted
    // Big enough to break the 1 MiB limit at once if a link to the file or to its folder were
    // followed.
    Make(elsewhere.filePath("big.Log.html"), 5000 * kKiB);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("big.Log.html"), folder + "big.Log.html"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder + "linked_month"));
    const QSet<QString> open = {folder + "December_2026/#Main.Log.html"};
    // A callback, through which the quota learns which files belong to open pages and must be
    // spared.
    const auto openFiles = [&] { return open; };

    // 900 KiB counted; 100 KiB more fit under 1 MiB.
    EXPECT_TRUE(quota.MakeRoom(folder, 1024 * kKiB, 300 * kKiB, 100 * kKiB, openFiles));
    // Still 900 although 100 more were asked for: MakeRoom reserves nothing, and the total grows
    // only with the Grew call below.
    EXPECT_EQ(quota.Total(), 900 * kKiB);
    Grow(300 * kKiB, 400 * kKiB);

    // 200 KiB more would pass it: the rotated file goes, and that is enough.
    EXPECT_TRUE(quota.MakeRoom(folder, 1024 * kKiB, 400 * kKiB, 200 * kKiB, openFiles));
    // 1000 + 200 = 1200 KiB is over 1024. Without the rotated file it is 700 + 200 = 900, so the
    // log of the earlier month can stay.
    EXPECT_FALSE(QFile::exists(folder + "December_2026/#Main.Log(2).html"));
    EXPECT_TRUE(QFile::exists(folder + "May_2026/#Main.Log.html"));
    EXPECT_EQ(quota.Total(), 400 * kKiB + 300 * kKiB);
    Grow(400 * kKiB, 600 * kKiB);

    // Then the earlier month's file; the open page's never.
    EXPECT_TRUE(quota.MakeRoom(folder, 1024 * kKiB, 600 * kKiB, 300 * kKiB, openFiles));
    // 900 + 300 = 1200 KiB again, and no rotated file is left, so the closed page's log goes: 600
    // + 300 = 900.
    EXPECT_FALSE(QFile::exists(folder + "May_2026/#Main.Log.html"));
    Grow(600 * kKiB, 900 * kKiB);
    // 900 + 200 = 1100 KiB, and the open page's file is the only one left. The answer is false and
    // the file remains.
    EXPECT_FALSE(quota.MakeRoom(folder, 1024 * kKiB, 900 * kKiB, 200 * kKiB, openFiles));
    EXPECT_TRUE(QFile::exists(folder + "December_2026/#Main.Log.html"));

    EXPECT_TRUE(QFile::exists(folder + "notes.txt"));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("big.Log.html")));
    // The link itself survives too, not just the file it points to.
    EXPECT_TRUE(QFileInfo(folder + "big.Log.html").isSymLink());
}

} // namespace
