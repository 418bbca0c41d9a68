/*
 * Drives a real ChatLog over a temporary folder and inspects the files it leaves there. Lines
 * arrive either through ChatPages, which hands them to the log as the program would, or straight
 * through WriteLog when only sizes matter. The tests cover file naming, rotation, month folders,
 * the total size limit, the cut of oversized lines and the refusal to follow links. A manual clock
 * makes dates exact and lets a test skip time, and limits are changed through Settings while the
 * log is in use.
 */
#include "app/clock.h"
#include "chat/chatlog.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Members are built in the order declared and each takes references to earlier ones, so the order
// matters: settings needs the clock, the renderer needs settings and smileys, and pages needs them
// all. The log comes last, so it is destroyed before the pages it refers to.
struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    // A day above 12 makes the month-first date in the log header unambiguous, and December is the
    // month folder expected later.
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    Settings settings{clock};
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, dir.path() + "/"};
    // The last argument is the pages' way to send datagrams; it does nothing, so no network is
    // needed.
    ChatPages pages{settings, catalogue, clock, renderer, [](const QByteArray&, const QByteArray&) {}};
    std::unique_ptr<ChatLog> log;

    void SetUp() override {
        // The folder is set before anything can be written, and ChatLog exists before the fixed
        // pages are created, otherwise what these report while opening would reach no log.
        settings.SetSetting(SettingId::LogsDir, dir.path() + "/Logs/");
        // With this option off, logs go straight into the log folder; turned on, they go into a
        // folder per month.
        settings.SetSetting(SettingId::LogOption1, false);
        log = std::make_unique<ChatLog>(settings, clock, catalogue, pages);
        pages.CreateFixedPages();
    }
    QByteArray Read(const QString& name) {
        // A missing file reads as empty. A check that a text is absent therefore also passes when
        // there is no file, so it needs a positive check beside it.
        QFile f(dir.path() + "/Logs/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Bytes of every file below the log folder, and their names.
    qint64 LogBytes() {
        qint64 total = 0;
        QDirIterator it(dir.path() + "/Logs", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += it.nextFileInfo().size();
        return total;
    }
    // Looks at the top folder only, while LogBytes also counts what lies in subfolders.
    QStringList LogFiles() {
        QStringList names = QDir(dir.path() + "/Logs").entryList(QDir::Files | QDir::System);
        names.sort();
        return names;
    }
    // Logs a line of about n bytes to a page, straight as the page would hand it over.
    void LogLine(int page, const QByteArray& marker, int n = 1000) {
        log->WriteLog(QString::fromLatin1(marker + QByteArray(n - marker.size(), 'x')), page);
    }
};

TEST_F(LogFixture, PagesLogTheirOpeningLinesAndClosingButNeverTheBoard) {
    pages.AppendLine("hello", 0, QString(), ChatPages::System);
    // Page 1 is the board. Its line must leave no file, which the count of two files below (#Main
    // and #games) confirms.
    pages.AppendLine("board line", 1, QString(), ChatPages::System);
    const int games = pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
    pages.ClosePage(games);

    const QByteArray main = Read("#Main.Log.html");
    EXPECT_TRUE(
        main.startsWith("<hr><b><div align=\"center\">.:: Log deschis  12.13.2026 10:00:00 ::.</b></div>"))
        << main.constData();
    EXPECT_TRUE(main.contains("hello</b></i></u></s></a></font><br>"));
    EXPECT_FALSE(main.contains("size=")); // the size part stays out of the log
    EXPECT_EQ(QDir(dir.path() + "/Logs").entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(Read("#games.Log.html").endsWith(".:: Log inchis  12.13.2026 10:00:00 ::.</b></div><hr>"));
}

TEST_F(LogFixture, LogsRotatePastTheSizeLimitAndGoIntoMonthFolders) {
    // The limit is in kilobytes. Twelve lines of 300 characters are at least 3600 bytes before
    // markup, enough to pass 1 KB several times and produce files numbered 2 and 3.
    settings.SetSetting(SettingId::LogSize, 1);
    const QString line(300, 'x');
    for (int i = 0; i < 12; ++i)
        pages.AppendLine(line, 0, QString(), ChatPages::System);
    EXPECT_TRUE(QFile::exists(dir.path() + "/Logs/#Main.Log(2).html"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Logs/#Main.Log(3).html"));
    // The current file may exceed the limit by the line that crosses it, hence a bound of 2 KB and
    // not 1.
    EXPECT_LE(QFileInfo(dir.path() + "/Logs/#Main.Log.html").size(), 2 * 1024);

    settings.SetSetting(SettingId::LogOption1, true);
    pages.AppendLine("monthly", 0, QString(), ChatPages::System);
    // The month name is taken from the same default locale, so the test does not depend on the
    // machine's language.
    const QString month = QLocale().monthName(12) + "_2026/#Main.Log.html";
    EXPECT_TRUE(Read(month).contains("monthly")) << month.toStdString();
}

TEST_F(LogFixture, NamesFromPeersStayPlainFileNamesInsideTheLogFolder) {
    // Besides path parts, the list has a hidden name, control characters and a null caption, which
    // must still give a usable name.
    const QStringList captions = {"../../etc/passwd",   "..",     ".hidden", "a/b\\c",
                                  QString("x\ny\x01z"), QString()};
    for (const QString& caption : captions) {
        const QString name = ChatLog::SafeFileName(caption);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.contains("..") || name.startsWith('.'))
            << name.toStdString();
        for (const QChar c : name)
            EXPECT_GE(c.unicode(), 0x20);
    }
    const int page = pages.OpenPrivateChat("../../escape", "10.0.0.9", false, false);
    pages.AppendLine("hi", page, QString(), ChatPages::Received);
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape.Log.html"));
    // Exactly #Main's file and the chat's own: the hostile caption still got a log, and it stayed
    // in the folder.
    EXPECT_EQ(QDir(dir.path() + "/Logs").entryList(QDir::Files).size(), 2);
}

// A flood once filled the disk at 15 MB/s: rotation renamed and never deleted.
TEST_F(LogFixture, AllLogsTogetherStayUnderTheirTotalSizeTheOldestRotatedFilesGoingFirst) {
    // The total is in megabytes and the size of a single file in kilobytes. 3000 lines of 1000
    // bytes are nearly three times the total, so rotated files have to be deleted.
    settings.SetSetting(SettingId::LogMaxTotalSize, 1);
    settings.SetSetting(SettingId::LogSize, 64);
    LogLine(0, "first line");
    for (int i = 0; i < 3000; ++i)
        LogLine(0, "line " + QByteArray::number(i) + " ");
    LogLine(0, "last line");

    EXPECT_LE(LogBytes(), 1024 * 1024);
    EXPECT_GE(LogBytes(), 700 * 1024) << "only what had to go went";
    EXPECT_TRUE(Read("#Main.Log.html").contains("last line"));
    // Which rotated file holds a given line is not fixed, so they are searched as one text.
    QByteArray all;
    for (const QString& name : LogFiles())
        all += Read(name);
    EXPECT_FALSE(all.contains("first line"));
    EXPECT_TRUE(all.contains("line 2500 ")) << "the newest rotated files stay";
    // The quota's own running total is checked apart from the real file sizes, since the two are
    // separate sums.
    EXPECT_LE(log->quota().Total(), 1024 * 1024);
}

TEST_F(LogFixture, ClosedPagesLogsGoNextAndOpenPagesLogsStopRatherThanGrow) {
    settings.SetSetting(SettingId::LogMaxTotalSize, 1);
    settings.SetSetting(SettingId::LogOption2, false); // no rotation: only the open pages' files
    const int games = pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
    // About 400 KB that belong to an open page at first. Once the page is closed, its file becomes
    // the first thing to give up when #Main needs room.
    for (int i = 0; i < 400; ++i)
        LogLine(games, "games ");
    pages.ClosePage(games);
    ASSERT_TRUE(QFile::exists(dir.path() + "/Logs/#games.Log.html"));

    for (int i = 0; i < 2000; ++i)
        LogLine(0, "main " + QByteArray::number(i) + " ");
    EXPECT_FALSE(QFile::exists(dir.path() + "/Logs/#games.Log.html")) << "a closed page's log goes first";
    const qint64 full = QFileInfo(dir.path() + "/Logs/#Main.Log.html").size();
    EXPECT_LE(full, 1024 * 1024);
    // Writing stops close to the limit: 1,024,000 bytes are required out of 1,048,576 allowed, a
    // gap of about 24 lines.
    EXPECT_GT(full, 1000 * 1024);
    LogLine(0, "dropped");
    EXPECT_FALSE(Read("#Main.Log.html").contains("dropped"));

    // Room made by hand is seen a minute later, not at every line.
    QFile::remove(dir.path() + "/Logs/#Main.Log.html");
    LogLine(0, "still dropped");
    // 61 seconds, just past the minute after which the log looks at the free room again.
    clock.Advance(61 * 1000);
    LogLine(0, "written again");
    EXPECT_FALSE(Read("#Main.Log.html").contains("still dropped"));
    EXPECT_TRUE(Read("#Main.Log.html").contains("written again"));
}

// A line is logged at up to 7.7 times its size on the wire: the log has a bound of its own.
TEST_F(LogFixture, AHugeLineIsLoggedCutAtACharacterBoundary) {
    const QString html = "<font>" + QString(100'000, QChar(0x8A9E)) + "</font><br>"; // 300 KB of 語
    // #Main may already hold its opening lines; their size is taken off so that only this fragment
    // is measured.
    const qint64 before = QFileInfo(dir.path() + "/Logs/#Main.Log.html").size();
    log->WriteLog(html, 0);
    const QByteArray file = Read("#Main.Log.html");
    const QByteArray logged = file.mid(before);
    EXPECT_LE(logged.size(), ChatLog::kMaxFragmentBytes);
    // A UTF-8 character has at most 4 bytes, so stepping back to its start gives up 3 at most.
    EXPECT_GT(logged.size(), ChatLog::kMaxFragmentBytes - 4);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(logged);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(text.startsWith("<font>" + QString(10, QChar(0x8A9E))));
}

TEST(ChatLogFragment, CutsNeverSplitACharacterATagOrAnEntity) {
    constexpr qsizetype kMax = ChatLog::kMaxFragmentBytes;
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype kept;
    };
    const QByteArray a = QByteArray(kMax - 1, 'a');
    // Each input is sized so that the cut falls at a chosen spot. With kMax - 2 letters, only two
    // bytes of a four-byte character would fit, so the cut goes back to kMax - 2. An open tag or
    // entity is dropped from its first character on, while a tag closed before the limit does not
    // move the cut.
    const Case cases[] = {
        {"fits", QByteArray(kMax, 'a'), kMax},
        {"plain", QByteArray(kMax + 5, 'a'), kMax},
        {"two-byte character across the cut", a + "\xC3\xA9tail", kMax - 1},
        {"four-byte character across the cut", QByteArray(kMax - 2, 'a') + "\xF0\x9F\x98\x80", kMax - 2},
        {"three-byte character ending at the cut", QByteArray(kMax - 3, 'a') + "\xE8\xAA\x9E" + "b", kMax},
        {"tag across the cut", QByteArray(kMax - 10, 'a') + "<a href=\"http://x\">", kMax - 10},
        {"closed tag before the cut", QByteArray(kMax - 10, 'a') + "<b>" + QByteArray(20, 'c'), kMax},
        {"entity across the cut", QByteArray(kMax - 3, 'a') + "&amp;", kMax - 3},
    };
    for (const Case& c : cases) {
        const QByteArray cut = ChatLog::CapFragment(c.bytes);
        EXPECT_EQ(cut.size(), c.kept) << c.name;
        EXPECT_TRUE(c.bytes.startsWith(cut)) << c.name;
    }
}

// A private chat with a user named "#Main" once went into the public #Main log.
TEST_F(LogFixture, PrivateChatsNeverWriteIntoAChannelsLog) {
    struct Case {
        QString caption;
        const char* file;
    };
    // A private caption starting with a channel prefix gets "_" in front, which keeps it off the
    // channel's file; one that already starts with "_" is left alone.
    const Case cases[] = {
        {"#Main", "_#Main.Log.html"},
        {"@ops", "_@ops.Log.html"},
        {"ana", "ana.Log.html"},
        {"_#x", "_#x.Log.html"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Chats are told apart by address, so each case needs a new one to get a page of its own.
        const int page = pages.OpenPrivateChat(c.caption, "10.0.0." + QString::number(++n), false, false);
        ASSERT_GT(page, 1);
        pages.AppendLine("secret " + c.caption, page, QString(), ChatPages::Received);
        EXPECT_TRUE(Read(c.file).contains(("secret " + c.caption).toUtf8())) << c.file;
        // The log menu opens the file the page writes to.
        EXPECT_EQ(log->LogPath(c.caption, TChannelData::PrivateChat), dir.path() + "/Logs/" + c.file);
    }
    EXPECT_FALSE(Read("#Main.Log.html").contains("secret"));
    // The kind of page decides, not the caption: the same "#Main" asked for as an open channel has
    // no underscore.
    EXPECT_EQ(log->LogPath("#Main", TChannelData::OpenChannel), dir.path() + "/Logs/#Main.Log.html");
}

// A caption of 150 "語" passed the file-name limit of 255 bytes and its log was lost.
TEST_F(LogFixture, LongNamesAreCutByBytesAndEvenTheirRotatedNamesFit) {
    struct Case {
        QString caption;
        qsizetype chars;
    };
    // The limit counts UTF-8 bytes while size() counts UTF-16 units. The emoji takes 4 bytes but 2
    // units, hence the division by 4 and the doubling; in the last case the leading "a" uses one
    // byte before the two-byte letters share the rest.
    const Case cases[] = {
        {QString(300, 'a'), ChatLog::kMaxNameBytes},
        {QString(150, QChar(0x8A9E)), ChatLog::kMaxNameBytes / 3},
        {QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), ChatLog::kMaxNameBytes / 4 * 2},
        {"a" + QString(200, QChar(0xE9)), 1 + (ChatLog::kMaxNameBytes - 1) / 2},
    };
    for (const Case& c : cases) {
        const QString name = ChatLog::SafeFileName(c.caption);
        EXPECT_EQ(name.size(), c.chars);
        EXPECT_TRUE(c.caption.startsWith(name));
        // The longest suffix tried takes 16 bytes, so a name may use at most 239 of the 255 a file
        // name can have.
        EXPECT_LE((name + ".Log(99999).html").toUtf8().size(), 255);
    }

    settings.SetSetting(SettingId::LogSize, 1);
    const QString caption(150, QChar(0x8A9E));
    const int page = pages.OpenPrivateChat(caption, "10.0.0.9", false, false);
    // Three lines of 604 characters pass the 1 KB limit, so the rotated name of a cut caption is
    // put to use on a real file system.
    for (int i = 0; i < 3; ++i)
        pages.AppendLine(QString(600, 'x') + "kept", page, QString(), ChatPages::Received);
    const QString file = ChatLog::SafeFileName(caption) + ".Log.html";
    EXPECT_TRUE(Read(file).contains("kept"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Logs/" + ChatLog::SafeFileName(caption) + ".Log(2).html"));
}

// Appends once followed a link to any file, with text a peer controls.
TEST_F(LogFixture, ALinkInPlaceOfALogIsNeverWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("bashrc");
    {
        // The inner block closes the file, so its content is on disk before the log is tried
        // against the link to it.
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original\n");
    }
    const QString link = dir.path() + "/Logs/mallory.Log.html";
    // The link is planted under the very name the chat's log will want, before the page is opened.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    const int page = pages.OpenPrivateChat("mallory", "10.0.0.9", false, false);
    pages.AppendLine("echo owned", page, QString(), ChatPages::Received);
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original\n"));
    // The link must also survive: the log neither follows it nor replaces it with a file of its
    // own.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

} // namespace
