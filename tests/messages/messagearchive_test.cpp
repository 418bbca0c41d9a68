/*
 * Covers MessageArchive from a single record to the file on disk: the exact form written, what is
 * read back from whole, damaged or oversized files, the bounds on count and bytes, and the delayed
 * save. Many tests take the fixture's archive through LoadArchive, AddArchiveRecord and
 * SaveArchive, then compare the file or load it into a second archive. LoadArchive comes before a
 * save because it also settles which file is written. The last test drives the same path through
 * ChatCore, from start to close.
 */
#include "app/clock.h"
#include "messages/messagearchive.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ArchiveFixture : ::testing::Test {
    QTemporaryDir dir;
    // Standing still, so that a record's date is known: "03.07.2026 09:07:30", month first.
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 7, 30))};
    Settings settings{clock};
    MessageArchive archive{settings, clock};
    QString path;

    // Logs/ is not made here; tests that save without making it rely on the archive to do so.
    void SetUp() override { path = dir.filePath("Logs/") + QLatin1String(MessageArchive::kFileName); }

    static QString TextOf(const MessageArchive::Record& r) { return MessageArchive::Text(r.node); }
    static QString Attr(const MessageArchive::Record& r, const char* name) {
        return MessageArchive::Attribute(r.node, name);
    }
    QStringList Texts() const {
        QStringList texts;
        for (const auto& r : archive.Records())
            texts << TextOf(r);
        return texts;
    }
    // The archive file's records as many "message" elements as given.
    static QByteArray FileOf(int count, const QByteArray& text = "t") {
        // Nicks count up from n0 and the dates are all alike, so a nick tells a record's place in
        // the file.
        QByteArray xml = "<VELKMsgArchive>";
        for (int i = 0; i < count; ++i)
            xml += "<message type=\"in\" date=\"03.07.2026 09:00:00\" nick=\"n" + QByteArray::number(i) +
                   "\" computer=\"c\" ip=\"1.2.3.4\">" + text + "</message>";
        return xml + "</VELKMsgArchive>";
    }
};

TEST_F(ArchiveFixture, AMissingFileStartsAnEmptyArchive) {
    archive.LoadArchive(path);
    EXPECT_TRUE(archive.Records().empty());
    EXPECT_EQ(archive.ToXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELKMsgArchive />\n");
    EXPECT_FALSE(QFile::exists(path)); // nothing written before a change
}

TEST_F(ArchiveFixture, AMessageToThreeUsersMakesThreeOutRecords) {
    archive.LoadArchive(path);
    for (const char* nick : {"Ana", "Bob", "Cip"})
        archive.AddArchiveRecord("out", nick, "hello all", QStringLiteral("10.0.0.") + nick[0], "PC");
    ASSERT_EQ(archive.Records().size(), 3u);
    QStringList nicks;
    for (const auto& r : archive.Records()) {
        EXPECT_EQ(Attr(r, "type"), "out");
        EXPECT_EQ(TextOf(r), "hello all");
        EXPECT_EQ(Attr(r, "date"), "03.07.2026 09:07:30");
        nicks << Attr(r, "nick");
    }
    EXPECT_EQ(nicks, QStringList({"Ana", "Bob", "Cip"}));
}

TEST_F(ArchiveFixture, NothingIsRecordedWithTheArchiveSwitchedOff) {
    WriteAll(QDir(dir.path()).filePath("old.xml"), FileOf(2));
    archive.LoadArchive(dir.filePath("old.xml"));
    // Turned off after loading: the records read stay, and only new ones are dropped.
    settings.SetSetting(SettingId::CreateLog1 + 3, false);
    archive.AddArchiveRecord("in", "Ana", "x", "1.1.1.1", "PC");
    EXPECT_EQ(archive.Records().size(), 2u);
    EXPECT_FALSE(archive.SavePending());
    // Deleting still works and is written.
    EXPECT_TRUE(archive.RemoveRecord(archive.Records().front().id));
    ASSERT_TRUE(archive.SaveArchive());
    EXPECT_FALSE(ReadAll(dir.filePath("old.xml")).contains("nick=\"n0\""));
    EXPECT_TRUE(ReadAll(dir.filePath("old.xml")).contains("nick=\"n1\""));
}

TEST_F(ArchiveFixture, TheFileHasItsExactForm) {
    archive.LoadArchive(path);
    archive.AddArchiveRecord("in", "A\"n<a>&'", "one\r\ntwo\nthree\rfour", "10.0.0.1", "PC-1");
    // 61 seconds take 09:07:30 to 09:08:31, the date of the next two records.
    clock.Advance(61 * 1000);
    archive.AddArchiveRecord("out", "Bob", "[B]hi[/B] <x> & y", "10.0.0.2", "PC-2");
    archive.AddArchiveRecord("out", "#grup", "", "", "#grup");
    ASSERT_TRUE(archive.SaveArchive());
    // In the text "\r\n", "\n" and "\r" each end up as one "\r". Double quotes, "<" and "&" are
    // escaped in attributes while ">" is left alone there; in the text ">" is escaped too. A
    // record without text is written as a single self-closing element.
    const QByteArray golden =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<VELKMsgArchive>\n"
        "  <message type=\"in\" date=\"03.07.2026 09:07:30\" nick=\"A&quot;n&lt;a>&amp;'\" "
        "computer=\"PC-1\" ip=\"10.0.0.1\">one\rtwo\rthree\rfour</message>\n"
        "  <message type=\"out\" date=\"03.07.2026 09:08:31\" nick=\"Bob\" "
        "computer=\"PC-2\" ip=\"10.0.0.2\">[B]hi[/B] &lt;x&gt; &amp; y</message>\n"
        "  <message type=\"out\" date=\"03.07.2026 09:08:31\" nick=\"#grup\" "
        "computer=\"#grup\" ip=\"\" />\n"
        "</VELKMsgArchive>\n";
    EXPECT_EQ(ReadAll(path), golden);

    // Read back, the texts and names are what was recorded, and written again the file is the same.
    MessageArchive again(settings, clock);
    again.LoadArchive(path);
    ASSERT_EQ(again.Records().size(), 3u);
    EXPECT_EQ(TextOf(again.Records()[0]), "one\rtwo\rthree\rfour");
    EXPECT_EQ(Attr(again.Records()[0], "nick"), "A\"n<a>&'");
    EXPECT_EQ(again.ToXml(), golden);
}

TEST_F(ArchiveFixture, ADamagedFileKeepsWhatWasReadAndIsSetAside) {
    // 200000 nested elements could exhaust the stack of a reader that goes one call deeper for
    // each.
    const QByteArray deep = QByteArray("<i>").repeated(200000);
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList texts;
    } cases[] = {
        // The parser keeps the second element it had begun.
        {"cut off",
         "<VELKMsgArchive><message type=\"in\" nick=\"a\">first</message><message type=\"out\">se",
         {"first", "se"}},
        {"stray close",
         "<VELKMsgArchive><message nick=\"a\">first</message></x><message>second</message>",
         {"first"}},
        {"not xml", "\x01\x02garbage\xff", {}},
        {"other root", "<Something><message>kept</message><other>dropped</other></Something>", {"kept"}},
        {"deep inside a message", "<VELKMsgArchive><message>a" + deep + "b", {"ab"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index in the name gives each case its own file, so the search for set-aside copies
        // below does not pick up those of another case.
        const QString file = dir.filePath(QStringLiteral("damaged-%1.XML").arg(&c - cases));
        WriteAll(file, c.bytes);
        MessageArchive damaged(settings, clock);
        damaged.LoadArchive(file);
        QStringList texts;
        for (const auto& r : damaged.Records())
            texts << TextOf(r);
        // Reading stops at the damage: the stray close loses "second", the cut file keeps "se".
        // Under another root the message elements are still taken, and text inside nested elements
        // is joined, "a" and "b" to "ab".
        EXPECT_EQ(texts, c.texts);
        // The program goes on: a new record is kept and written, and the file read is not lost.
        damaged.AddArchiveRecord("in", "Ana", "after", "1.1.1.1", "PC");
        ASSERT_TRUE(damaged.SaveArchive());
        EXPECT_TRUE(ReadAll(file).contains(">after</message>"));
        // By the time the save is done the old bytes stand under a name with ".damaged-" added, so
        // the new file does not replace the only copy. An empty file is treated the same way.
        const QStringList aside =
            QDir(dir.path()).entryList({QFileInfo(file).fileName() + ".damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadAll(dir.filePath(aside.first())), c.bytes);
    }
}

TEST_F(ArchiveFixture, AFileTooLargeIsNotReadAndNotOverwritten) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(MessageArchive::kMaxFileSize + 1)); // sparse: costs no disk
    }
    archive.LoadArchive(path);
    EXPECT_TRUE(archive.Records().empty());
    archive.AddArchiveRecord("in", "Ana", "new", "1.1.1.1", "PC");
    ASSERT_TRUE(archive.SaveArchive());
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"*.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath() + "/" + aside.first()).size(),
              MessageArchive::kMaxFileSize + 1);
}

TEST_F(ArchiveFixture, ReadingKeepsTheNewestRecordsWithinTheBound) {
    // Three too many: n0, n1 and n2 go and n3 is the oldest left. Numbers start at 0, so the last
    // of kMaxRecords + 3 records carries the number kMaxRecords + 2.
    archive.LoadXml(FileOf(MessageArchive::kMaxRecords + 3));
    ASSERT_EQ(archive.Records().size(), size_t(MessageArchive::kMaxRecords));
    EXPECT_EQ(Attr(archive.Records().front(), "nick"), "n3");
    EXPECT_EQ(Attr(archive.Records().back(), "nick"),
              QStringLiteral("n%1").arg(MessageArchive::kMaxRecords + 2));
    // One more pushes out the oldest.
    archive.AddArchiveRecord("in", "new", "x", "1.1.1.1", "PC");
    ASSERT_EQ(archive.Records().size(), size_t(MessageArchive::kMaxRecords));
    EXPECT_EQ(Attr(archive.Records().front(), "nick"), "n4");
    EXPECT_EQ(Attr(archive.Records().back(), "nick"), "new");
}

TEST_F(ArchiveFixture, AFloodOfLongMessagesStaysWithinTheByteBudget) {
    const QString text(1024 * 1024, u'x');
    // The budget counted in texts of 1 MiB, plus 6, so that the oldest have to go before the loop
    // ends.
    const int count = int(MessageArchive::kMaxRecordBytes / (1024 * 1024)) + 6;
    for (int i = 0; i < count; ++i)
        archive.AddArchiveRecord("in", QString::number(i), text, "1.1.1.1", "PC");
    EXPECT_LE(archive.RecordBytes(), MessageArchive::kMaxRecordBytes);
    EXPECT_LT(archive.Records().size(), size_t(count));
    EXPECT_EQ(Attr(archive.Records().back(), "nick"), QString::number(count - 1));
    // Read back, the file keeps the same bound.
    MessageArchive again(settings, clock);
    again.LoadXml(archive.ToXml());
    // Loading applies the budget by the same count, so nothing more is dropped on the way back.
    EXPECT_EQ(again.Records().size(), archive.Records().size());
}

TEST_F(ArchiveFixture, ASaveThroughALinkNeverTouchesItsTarget) {
    const QString outside = dir.filePath("outside.txt");
    WriteAll(outside, "not yours\n");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The archive's own path is now a link to the other file, so simply opening it for writing
    // would follow the link.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()), 0);
    archive.LoadArchive(path);
    archive.AddArchiveRecord("in", "Ana", "hi", "1.1.1.1", "PC");
    ASSERT_TRUE(archive.SaveArchive());
    EXPECT_EQ(ReadAll(outside), "not yours\n");
    struct stat st {};
    // lstat looks at the path itself where stat would follow a link; a regular file there means
    // the link was replaced by the save.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(ReadAll(path).contains(">hi</message>"));
}

TEST_F(ArchiveFixture, AChangeReachesTheDiskWithoutShutdown) {
    archive.LoadArchive(path);
    archive.AddArchiveRecord("in", "Ana", "first", "1.1.1.1", "PC");
    EXPECT_TRUE(archive.SavePending());
    // No SaveArchive call here: the pending save has to write the file by itself while WaitFor
    // runs.
    EXPECT_TRUE(WaitFor([&] { return ReadAll(path).contains(">first</message>"); }));
    // Twenty changes in a row, of which the last must reach the disk too, even if a save is
    // already pending.
    for (int i = 0; i < 20; ++i)
        archive.AddArchiveRecord("out", "Bob", QStringLiteral("burst %1").arg(i), "1.1.1.2", "PC2");
    EXPECT_TRUE(WaitFor([&] { return ReadAll(path).contains(">burst 19</message>"); }));
    // A deletion too.
    archive.RemoveRecord(archive.Records().front().id);
    EXPECT_TRUE(WaitFor([&] { return !ReadAll(path).contains(">first</message>"); }));
}

// The key is the date as digits from year to second: "03.07.2026 09:07:30" becomes 20260307090730,
// so comparing numbers compares times. Blanks at the ends are ignored. A text that is not a full
// valid date gives 0, below the real ones: 02.29 passes in 2024 but not in 2023, and single digits
// as in "3.7.2026" are refused.
TEST(ArchiveDates, DateTextsSortAsNumbers) {
    const struct {
        const char* text;
        qint64 key;
    } cases[] = {
        {"03.07.2026 09:07:30", 20260307090730},
        {"  12.31.1999 23:59:59 ", 19991231235959},
        {"02.29.2024 00:00:00", 20240229000000},
        {"02.29.2023 00:00:00", 0},
        {"13.01.2026 00:00:00", 0},
        {"03.07.2026 24:00:00", 0},
        {"03/07/2026 09:07:30", 0},
        {"3.7.2026 9:07:30", 0},
        {"03.07.2026 09:07:3x", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageArchive::DateKey(c.text), c.key) << c.text;
}

} // namespace

#include "app/chatcore.h"

namespace {

TEST(ArchiveInTheProgram, ReadFromTheLogFolderAtStartAndWrittenAtTheEnd) {
    QTemporaryDir dir;
    // Type 2 opens no sockets; the log folder named is gone, so the program's own Logs/ serves.
    WriteAll(dir.filePath("VELKOptions.xml"),
             "<VelkChat><Setings><Connection><Type>2</Type></Connection>"
             "<Logs><Dir>/nonexistent/logs/</Dir></Logs></Setings></VelkChat>");
    QDir().mkpath(dir.filePath("Logs"));
    WriteAll(dir.filePath("Logs/PrivateMessages.XML"),
             "<VELKMsgArchive><message type=\"in\" date=\"03.07.2026 09:00:00\" nick=\"Ana\" computer=\"PC\" "
             "ip=\"1.2.3.4\">old</message></VELKMsgArchive>");
    ManualClock clock;
    ChatCore core(dir.path(), clock);
    // The archive must have been read by the time FormCreate returns, so its file is put in place
    // first.
    core.FormCreate();
    ASSERT_EQ(core.archive().Records().size(), 1u);
    EXPECT_EQ(core.archive().FilePath(), core.LogDir() + "PrivateMessages.XML");
    core.archive().AddArchiveRecord("out", "Bob", "new", "1.2.3.5", "PC2");
    core.ExitChat();
    // The test does not wait for the delayed save: the new record has to be on disk once closing
    // is done.
    EXPECT_EQ(core.FormClose(false), ChatCore::CloseAction::Close);
    const QByteArray saved = ReadAll(dir.filePath("Logs/PrivateMessages.XML"));
    EXPECT_TRUE(saved.contains(">old</message>"));
    EXPECT_TRUE(saved.contains(">new</message>"));
}

} // namespace
