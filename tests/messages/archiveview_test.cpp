/*
 * Exercises ArchiveView, a tree of days and messages laid over a MessageArchive, through its rows,
 * filters, users menu, HTML and links. A test usually records messages at chosen times through
 * Add, calls Fill to build the tree and compares it, often as plain text from Rows. The view keeps
 * rows of its own while nicks and texts stay in the archive, so a record removed behind its back
 * leaves a row with gaps. Each test gets a new fixture with an empty archive and a clock standing
 * at kNow.
 */
#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "messages/archiveview.h"
#include "messages/messagearchive.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QColor>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 7), QTime(18, 30, 0));

// Members are built in this order and some take earlier ones, the view taking the archive,
// renderer, settings and catalogue; moving it above them would hand it objects not yet
// constructed.
struct ViewFixture : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{kNow};
    Settings settings{clock};
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/nonexistent/")};
    MessageArchive archive{settings, clock};
    ArchiveView view{archive, renderer, settings, catalogue};

    void SetUp() override {
        renderer.SetOwnNickSource([] { return QStringLiteral("Me"); });
        archive.LoadArchive(dir.filePath("PrivateMessages.XML"));
    }
    void Add(const QDateTime& at, const char* type, const QString& nick, const QString& computer,
             const QString& text, const QString& ip = QStringLiteral("10.0.0.9")) {
        // A record takes its date from the clock, so the clock is moved to the wanted time and
        // then back: what counts as today must stay the day of kNow.
        clock.Set(at);
        archive.AddArchiveRecord(type, nick, text, ip, computer);
        clock.Set(kNow);
    }
    QString Text(const QModelIndex& index) const { return view.data(index).toString(); }
    QModelIndex Day(int d) const { return view.index(d, 0); }
    QModelIndex Message(int d, int row) const { return view.index(row, 0, Day(d)); }
    static QString Short(const QDate& date) { return date.toString("MM.dd.yyyy"); }
    // Every row of the tree as text, day rows flush left and message rows indented.
    QStringList Rows() const {
        QStringList rows;
        for (int d = 0; d < view.rowCount(); ++d) {
            rows << Text(Day(d));
            for (int m = 0; m < view.rowCount(Day(d)); ++m)
                rows << "  " + Text(Message(d, m));
        }
        return rows;
    }
};

TEST_F(ViewFixture, DaysComeNewestFirstWithTheirCounts) {
    const QDate today = kNow.date();
    // Recorded out of date order: the tree follows the dates.
    Add(QDateTime(today.addDays(-2), QTime(8, 0, 1)), "in", "Ana", "PC1", "a");
    Add(QDateTime(today, QTime(9, 5, 0)), "out", "Bob", "PC2", "b");
    Add(QDateTime(today.addDays(-7), QTime(23, 59, 59)), "in", "Cip", "PC3", "c");
    Add(QDateTime(today, QTime(17, 0, 0)), "in", "Ana", "PC1", "d");
    Add(QDateTime(today.addDays(-2), QTime(7, 0, 0)), "out", "Ana", "PC1", "e");
    view.Fill();
    // Today's row carries "-Azi-" in place of its date. Within a day the later time leads, so
    // 08:00:01 stands above 07:00:00 although the latter was recorded last.
    EXPECT_EQ(Rows(),
              QStringList({"-Azi- [ 2 ]", "  [17:00:00] Ana", "  [09:05:00] Bob",
                           Short(today.addDays(-2)) + " [ 2 ]", "  [08:00:01] Ana", "  [07:00:00] Ana",
                           Short(today.addDays(-7)) + " [ 1 ]", "  [23:59:59] Cip"}));
    EXPECT_TRUE(view.data(Day(0), ArchiveView::ExpandedRole).toBool());
    EXPECT_FALSE(view.data(Day(1), ArchiveView::ExpandedRole).toBool());
    EXPECT_FALSE(view.data(Day(2), ArchiveView::ExpandedRole).toBool());
    // Alternating shade, starting with the colour.
    EXPECT_EQ(view.data(Day(0), Qt::BackgroundRole).value<QColor>(), QColor(0xB1, 0xC8, 0xDA));
    EXPECT_FALSE(view.data(Day(1), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(view.data(Day(2), Qt::BackgroundRole).isValid());
    // Row 0 is the message received at 17:00:00 and row 1 the one sent at 09:05:00, so 63 marks
    // "in" and 64 marks "out".
    EXPECT_EQ(view.data(Message(0, 0), ArchiveView::ImageIndexRole).toInt(), 63);
    EXPECT_EQ(view.data(Message(0, 1), ArchiveView::ImageIndexRole).toInt(), 64);
}

TEST_F(ViewFixture, ADateThatDoesNotParseIsFiledUnderDayZero) {
    archive.LoadXml("<VELKMsgArchive><message type=\"in\" date=\"yesterday\" nick=\"Old\" computer=\"c\"/>"
                    "<message type=\"in\" date=\"03.07.2026 10:00:00\" nick=\"New\" computer=\"c\"/>"
                    "</VELKMsgArchive>");
    view.Fill();
    // An unreadable date becomes midnight of 30 December 1899, so the message stays reachable and,
    // being the oldest, sorts last.
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 1 ]", "  [10:00:00] New", Short(QDate(1899, 12, 30)) + " [ 1 ]",
                                   "  [00:00:00] Old"}));
}

TEST_F(ViewFixture, ReceivedFromOneUserShowsOnlyThoseAndBothHeadersSayIt) {
    Add(kNow.addSecs(-50), "in", "Ana", "PC1", "from ana");
    Add(kNow.addSecs(-40), "out", "Ana", "PC1", "to ana");
    Add(kNow.addSecs(-30), "in", "Ana", "PC2", "other ana");
    Add(kNow.addSecs(-20), "in", "ana", "PC1", "lower ana");
    Add(kNow.addSecs(-10), "in", "Bob", "PC1", "from bob");
    view.Fill();
    EXPECT_EQ(view.HeaderText(0), "Filtru utilizatori [*]");
    EXPECT_EQ(view.HeaderText(1), "Tip mesaje [Toate mesajele]");
    // No Fill follows: ChooseDirection rebuilds the rows itself. Of the five records one is left,
    // since "Ana" on PC2 differs in computer, "ana" in case, Bob in nick and the message of
    // 18:29:20 in direction.
    view.SetUserFilter("Ana", "PC1");
    view.ChooseDirection(ArchiveView::Direction::In);
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 1 ]", "  [18:29:10] Ana"}));
    EXPECT_EQ(view.HeaderText(0), "Filtru utilizatori [Ana,PC1]");
    EXPECT_EQ(view.HeaderText(1), "Tip mesaje [Mesajele primite]");
    EXPECT_EQ(view.headerData(1, Qt::Horizontal).toString(), "Tip mesaje [Mesajele primite]");
    view.ChooseDirection(ArchiveView::Direction::Out);
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 1 ]", "  [18:29:20] Ana"}));
    EXPECT_EQ(view.HeaderText(1), "Tip mesaje [Mesajele trimise]");
    // The first item stands for everybody. Choosing it drops the user filter and leaves the
    // direction at Out, so one row remains out of five.
    view.ChooseUser(view.Users().first());
    EXPECT_EQ(view.HeaderText(0), "Filtru utilizatori [*]");
    EXPECT_EQ(view.rowCount(Day(0)), 1);
}

TEST_F(ViewFixture, TheUsersMenuListsEachPairOnceNewestFirst) {
    Add(kNow.addSecs(-50), "in", "Ana", "PC1", "1");
    Add(kNow.addSecs(-40), "out", "Bob", "PC2", "2");
    Add(kNow.addSecs(-30), "in", "ANA", "pc1", "3");
    Add(kNow.addSecs(-20), "in", "Ana", "PC9", "4");
    QStringList items;
    for (const ArchiveView::UserItem& item : view.Users())
        items << item.caption + "|" + item.nick + "|" + item.computer + "|" + (item.everybody ? "*" : "");
    // Pairs are compared without regard to case and keep the spelling of their newest record:
    // "Ana,PC1" from 50 seconds ago is merged into "ANA,pc1" from 30 seconds ago, which stands
    // ahead of Bob at 40.
    EXPECT_EQ(items, QStringList({"*|||*", "Ana|Ana|PC9|", "ANA|ANA|pc1|", "Bob|Bob|PC2|"}));
}

TEST_F(ViewFixture, NamesWithQuotesAndBracketsFilterExactly) {
    // The names hold quotes and brackets that would end or alter a filter built as a quoted
    // expression, and one is empty. Eight names on two computers give 16 records, each with a text
    // of its own, so the text found tells which record matched.
    const QString names[] = {"a\"b", "a'b", "[x]", "<b>", "x\"][@nick=\"", "a\"b\"", "]", ""};
    for (const QString& nick : names)
        for (const QString& computer : {QString("pc\"1"), QString("pc[1]")})
            Add(kNow.addSecs(-10), "in", nick, computer, nick + "@" + computer);
    for (const QString& nick : names)
        for (const QString& computer : {QString("pc\"1"), QString("pc[1]")}) {
            SCOPED_TRACE((nick + "," + computer).toStdString());
            view.SetUserFilter(nick, computer);
            view.Fill();
            ASSERT_EQ(view.rowCount(), 1);
            ASSERT_EQ(view.rowCount(Day(0)), 1);
            view.SetFocused(Message(0, 0));
            EXPECT_EQ(view.FocusedText(), nick + "@" + computer);
            EXPECT_EQ(view.HeaderText(0), "Filtru utilizatori [" + nick + "," + computer + "]");
        }
}

TEST_F(ViewFixture, TheFocusedMessageShowsAsHtml) {
    Add(QDateTime(kNow.date(), QTime(9, 7, 30)), "in", "<i>Ana</i>", "PC1", "[B]hi[/B]\r\n<script>",
        "10.0.0.1\"");
    view.Fill();
    EXPECT_TRUE(view.MessageHtml().isEmpty());
    view.SetFocused(Day(0));
    EXPECT_FALSE(view.MessageFocused());
    EXPECT_TRUE(view.MessageHtml().isEmpty());
    view.SetFocused(Message(0, 0));
    // The name and text go through the renderer here too, so what is pinned is the frame around
    // them. The "\r\n" of the message reaches the renderer as a single "\r", and the 0 in both
    // links is the row of the message within its day.
    EXPECT_EQ(view.MessageHtml().toStdString(),
              "<html><table border=0 width=100%><td align=\"center\"><font face=\"Tahoma\"  size=\"8\" "
              "color=\"#FF0000\"><b>" +
                  renderer.RenderMarkup("<i>Ana</i> { 10.0.0.1\" }", false).toStdString() +
                  "<br>03.07.2026 09:07:30</font>"
                  "</td><td width=\"1\" valign=top><a href=\"#copymsg:0\"><img src=\"#ICON3\" border=\"0\" "
                  "align=\"Middle\"></a></td><td width=\"1\" valign=top><a href=\"#delmsg:0\"><img "
                  "src=\"#ICON1\" border=\"0\" align=\"Middle\"></a></td></table><hr><font face=\"Tahoma\"  "
                  "size=\"8\" color=\"#008000\">" +
                  (renderer.RenderMarkup("[B]hi[/B]\r<script>", false) + "</html>").toStdString());
    // Peer text is escaped on its way in.
    EXPECT_FALSE(view.MessageHtml().contains("<script>"));
    EXPECT_FALSE(view.MessageHtml().contains("<i>Ana"));
}

TEST_F(ViewFixture, LinksActOnlyForTheFocusedRow) {
    Add(kNow.addSecs(-30), "in", "Ana", "PC1", "one\r\ntwo");
    Add(kNow.addSecs(-20), "in", "Bob", "PC2", "three");
    Add(QDateTime(kNow.date().addDays(-1), QTime(12, 0, 0)), "out", "Cip", "PC3", "four");
    view.Fill();
    view.SetFocused(Message(0, 1)); // Ana, the older of today's
    // The number in a link must match the focused row. Row 0 is Bob's, so his links do nothing
    // while Ana's row 1 has the focus, and "1x" is refused since it is not wholly a number.
    EXPECT_EQ(view.LinkClicked("#copymsg:0").kind, ArchiveView::LinkResult::None);
    EXPECT_EQ(view.LinkClicked("#delmsg:0").kind, ArchiveView::LinkResult::None);
    EXPECT_EQ(view.LinkClicked("#copymsg:1x").kind, ArchiveView::LinkResult::None);
    const ArchiveView::LinkResult copy = view.LinkClicked("#copymsg:1");
    EXPECT_EQ(copy.kind, ArchiveView::LinkResult::Copy);
    // The archive keeps line breaks as "\r"; the copied text gets "\n".
    EXPECT_EQ(copy.text, "one\ntwo");
    ASSERT_EQ(archive.Records().size(), 3u);

    const ArchiveView::LinkResult deleted = view.LinkClicked("#delmsg:1");
    EXPECT_EQ(deleted.kind, ArchiveView::LinkResult::Deleted);
    EXPECT_EQ(deleted.focus, Day(0));
    EXPECT_EQ(view.Focused(), Day(0));
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 1 ]", "  [18:29:40] Bob",
                                   "03.06.2026 [ 1 ]", // month first, as every date the program writes
                                   "  [12:00:00] Cip"}));
    ASSERT_EQ(archive.Records().size(), 2u);
    ASSERT_TRUE(archive.SaveArchive());
    EXPECT_FALSE(archive.ToXml().contains("one\rtwo"));

    // The last message of a day takes its day row along; the focus is then nowhere.
    view.SetFocused(Message(1, 0));
    const ArchiveView::LinkResult last = view.LinkClicked("#delmsg:0");
    EXPECT_EQ(last.kind, ArchiveView::LinkResult::Deleted);
    EXPECT_FALSE(last.focus.isValid());
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 1 ]", "  [18:29:40] Bob"}));
    EXPECT_EQ(archive.Records().size(), 1u);
}

TEST_F(ViewFixture, WithTheArchiveSwitchedOffOldRecordsCanBeBrowsedAndDeleted) {
    Add(kNow.addSecs(-30), "in", "Ana", "PC1", "kept from before");
    Add(kNow.addSecs(-20), "in", "Bob", "PC2", "to delete");
    // The switch counts at the moment a record is added: the two before stay, the next is dropped.
    settings.SetSetting(SettingId::CreateLog1 + 3, false);
    Add(kNow.addSecs(-10), "in", "Cip", "PC3", "not recorded");
    view.Fill();
    EXPECT_EQ(Rows(), QStringList({"-Azi- [ 2 ]", "  [18:29:40] Bob", "  [18:29:30] Ana"}));
    view.SetFocused(Message(0, 0));
    EXPECT_EQ(view.LinkClicked("#delmsg:0").kind, ArchiveView::LinkResult::Deleted);
    ASSERT_TRUE(archive.SaveArchive());
    const QByteArray file = archive.ToXml();
    EXPECT_FALSE(file.contains("to delete"));
    EXPECT_TRUE(file.contains("kept from before"));
}

TEST_F(ViewFixture, ARecordPushedOutWhileShownIsNeitherShownNorDeleted) {
    Add(kNow.addSecs(-10), "in", "Ana", "PC1", "x");
    view.Fill();
    // The record goes from the archive and the view is not filled again. Its row still has the
    // time, while the nick and text are no longer to be found and come out empty.
    archive.RemoveRecord(archive.Records().front().id);
    EXPECT_EQ(Text(Message(0, 0)), "[18:29:50] ");
    view.SetFocused(Message(0, 0));
    EXPECT_TRUE(view.MessageHtml().isEmpty());
    EXPECT_EQ(view.LinkClicked("#copymsg:0").text, "");
    // The link still clears the stale row, and the day row with it as nothing else is left there.
    EXPECT_EQ(view.LinkClicked("#delmsg:0").kind, ArchiveView::LinkResult::Deleted);
    EXPECT_EQ(view.rowCount(), 0);
}

} // namespace

namespace {

TEST_F(ViewFixture, ANameReadInAnotherEncodingCanStillBeChosen) {
    // "é" written as one Latin-1 byte by some other program.
    archive.LoadXml("<VELKMsgArchive><message type=\"in\" date=\"03.07.2026 10:00:00\" nick=\"Jos\xe9\" "
                    "computer=\"PC\xe9\">x</message></VELKMsgArchive>");
    const QList<ArchiveView::UserItem> users = view.Users();
    ASSERT_EQ(users.size(), 2);
    view.ChooseUser(users[1]);
    // The byte 0xE9 as it stands here is not valid UTF-8, so the name shown in the menu cannot be
    // the stored bytes read as UTF-8; choosing it has to find the record all the same.
    EXPECT_EQ(view.rowCount(), 1);
}

} // namespace
