/*
 * Drives the message archive window over a real archive holding four messages, and reads back what
 * a user would see. Each test opens the window with PrivateArchive1Click, works its tree, menus,
 * viewer or size, and then checks tree rows, stored records, settings or geometry. The window is
 * one shared instance, so it has to be gone before the next test opens it. The clock is set by
 * hand, which keeps day captions and filters independent of the real date.
 */
#include "messages/messagearchive.h"
#include "settings/settingids.h"
#include "support/files.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/tformarhivamesaje.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTextCursor>
#include <QTextTable>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct ArchiveWindowFixture : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    ManualClock& clock = net[0].clock;
    QWidget mainWindow;

    void SetUp() override {
        // The tree gets three day rows, with 2, 1 and 1 messages. Each nick has one received and
        // one sent message, on different days, which lets the filter test tell the two filters
        // apart.
        const QDateTime now(QDate(2026, 3, 7), QTime(18, 0, 0));
        const struct {
            int daysAgo;
            QTime time;
            const char* type;
            const char* nick;
            const char* text;
        } records[] = {
            {0, QTime(9, 0, 0), "in", "Ana", "azi de la Ana"},
            {0, QTime(10, 30, 0), "out", "Bob", "azi catre Bob"},
            {1, QTime(12, 0, 0), "in", "Bob", "ieri de la Bob"},
            {3, QTime(8, 15, 0), "out", "Ana", "acum trei zile"},
        };
        for (const auto& r : records) {
            // The clock is moved to the message's time before the record is added, because
            // AddArchiveRecord takes no time of its own.
            clock.Set(QDateTime(now.date().addDays(-r.daysAgo), r.time));
            core.archive().AddArchiveRecord(r.type, r.nick, r.text, "127.0.0.9", QString(r.nick) + "-PC");
        }
        clock.Set(now);
    }
    // A window left open would be handed to the next test, still tied to this test's core. When
    // the window has already closed itself, Instance is null and delete does nothing.
    void TearDown() override { delete TFormArhivaMesaje::Instance(); }

    // Flattens the first column of the tree into text. A day row gets " +" when expanded, and its
    // messages follow with two leading blanks even when the day is collapsed, so hidden rows are
    // compared too.
    static QStringList Rows(const QTreeView& tree) {
        QStringList rows;
        const QAbstractItemModel& model = *tree.model();
        for (int d = 0; d < model.rowCount(); ++d) {
            const QModelIndex day = model.index(d, 0);
            rows << day.data().toString() + (tree.isExpanded(day) ? " +" : "");
            for (int m = 0; m < model.rowCount(day); ++m)
                rows << "  " + model.index(m, 0, day).data().toString();
        }
        return rows;
    }
    static QString Short(const QDate& date) { return date.toString("MM.dd.yyyy"); }
};

TEST_F(ArchiveWindowFixture, ShowsTheDaysAndDeletesTheFocusedMessage) {
    TFormArhivaMesaje* window = TFormArhivaMesaje::PrivateArchive1Click(core, &mainWindow);
    ASSERT_EQ(TFormArhivaMesaje::Instance(), window);
    EXPECT_EQ(TFormArhivaMesaje::PrivateArchive1Click(core, &mainWindow), window); // one instance
    QTreeView* tree = window->Tree();
    const QDate today = clock.Now().date();
    // Newest first at both levels, and only today starts expanded.
    EXPECT_EQ(Rows(*tree), QStringList({"-Azi- [ 2 ] +", "  [10:30:00] Bob", "  [09:00:00] Ana",
                                        Short(today.addDays(-1)) + " [ 1 ]", "  [12:00:00] Bob",
                                        Short(today.addDays(-3)) + " [ 1 ]", "  [08:15:00] Ana"}));
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(), "Filtru utilizatori [*]");
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), "Tip mesaje [Toate mesajele]");

    // The lower pane shows only while a message row has the focus.
    EXPECT_FALSE(window->Viewer()->isVisibleTo(window));
    const QModelIndex todayRow = tree->model()->index(0, 0);
    tree->setCurrentIndex(todayRow);
    EXPECT_FALSE(window->Viewer()->isVisibleTo(window));
    // Row 1 under today is the older message, from Ana at 9:00. Row 0 above it is the target of
    // the first link below.
    tree->setCurrentIndex(tree->model()->index(1, 0, todayRow));
    EXPECT_TRUE(window->Viewer()->isVisibleTo(window));
    EXPECT_TRUE(window->Viewer()->toPlainText().contains("azi de la Ana"));

    // A link for another row does nothing; the focused row's copies and deletes.
    Q_EMIT window->Viewer()->linkClicked("#delmsg:0", Qt::NoModifier);
    EXPECT_EQ(core.archive().Records().size(), 4u);
    Q_EMIT window->Viewer()->linkClicked("#copymsg:1", Qt::NoModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "azi de la Ana");
    Q_EMIT window->Viewer()->linkClicked("#delmsg:1", Qt::NoModifier);
    EXPECT_EQ(core.archive().Records().size(), 3u);
    EXPECT_EQ(tree->currentIndex(), todayRow);
    EXPECT_FALSE(window->Viewer()->isVisibleTo(window));
    EXPECT_EQ(Rows(*tree).mid(0, 2), QStringList({"-Azi- [ 1 ] +", "  [10:30:00] Bob"}));
    // The file follows without a shutdown.
    const QString file = core.archive().FilePath();
    // Polled, since the write may come after the click returns. Asking for the remaining message
    // as well keeps an empty file from passing.
    EXPECT_TRUE(WaitFor([&] {
        const QByteArray bytes = ReadAll(file);
        return bytes.contains("azi catre Bob") && !bytes.contains("azi de la Ana");
    }));
}

TEST_F(ArchiveWindowFixture, HeaderMenusFilterByUserAndDirection) {
    TFormArhivaMesaje* window = TFormArhivaMesaje::PrivateArchive1Click(core, &mainWindow);
    QMenu users;
    window->FillUserMenu(&users);
    QStringList captions;
    for (QAction* action : users.actions())
        captions << action->text();
    EXPECT_EQ(captions, QStringList({"*", "Ana", "Bob"}));
    users.actions()[2]->trigger(); // Bob
    QMenu directions;
    window->FillDirectionMenu(&directions);
    ASSERT_EQ(directions.actions().size(), 3);
    EXPECT_TRUE(directions.actions()[0]->isChecked());
    directions.actions()[1]->trigger(); // received
    // Bob's message of today was sent and his message of yesterday was received, so both filters
    // together leave one row. Its day is now the first and is shown expanded.
    EXPECT_EQ(Rows(*window->Tree()),
              QStringList({Short(clock.Now().date().addDays(-1)) + " [ 1 ] +", "  [12:00:00] Bob"}));
    EXPECT_EQ(window->Tree()->model()->headerData(0, Qt::Horizontal).toString(),
              "Filtru utilizatori [Bob,Bob-PC]");
    EXPECT_EQ(window->Tree()->model()->headerData(1, Qt::Horizontal).toString(),
              "Tip mesaje [Mesajele primite]");

    // The user menu of the main window sets the filter on the open window.
    TFormArhivaMesaje::PrivateArchive3Click(core, &mainWindow, "Ana", "Ana-PC");
    // Only the user filter is replaced. Ana's sent message of three days ago stays hidden, so the
    // filter for received messages is still in force.
    EXPECT_EQ(Rows(*window->Tree()), QStringList({"-Azi- [ 1 ] +", "  [09:00:00] Ana"}));
}

TEST_F(ArchiveWindowFixture, KeepsItsPlaceInTheSettings) {
    Settings& settings = core.settings();
    settings.SetSetting(700, 120); // Top, Left, Width, Height, Position
    settings.SetSetting(701, 140);
    settings.SetSetting(702, 420);
    settings.SetSetting(703, 520);
    settings.SetSetting(704, 250);
    TFormArhivaMesaje* window = TFormArhivaMesaje::PrivateArchive1Click(core, &mainWindow);
    EXPECT_EQ(window->size(), QSize(420, 520));
    window->resize(440, 540);
    EXPECT_EQ(settings.GetInt(702), 440); // noted at once: the program may end with the window open
    window->resize(430, 530);
    window->close();
    // Waits because the instance may outlive close() until the event loop has run.
    EXPECT_TRUE(WaitFor([] { return TFormArhivaMesaje::Instance() == nullptr; }));
    EXPECT_EQ(settings.GetInt(702), 430);
    EXPECT_EQ(settings.GetInt(703), 530);
    EXPECT_GT(settings.GetInt(704), 0);
}

TEST_F(ArchiveWindowFixture, TheTreeStandsAboveTheFocusedMessage) {
    TFormArhivaMesaje* window = TFormArhivaMesaje::PrivateArchive1Click(core, &mainWindow);
    window->resize(420, 480);
    QTreeView* tree = window->Tree();
    const QModelIndex today = tree->model()->index(0, 0);
    tree->setCurrentIndex(tree->model()->index(0, 0, today));
    // Lets the layout settle after the viewer has appeared; the geometry read below could
    // otherwise be stale.
    QApplication::processEvents();
    EXPECT_FALSE(tree->visualRect(tree->model()->index(1, 0, today)).isEmpty());
    EXPECT_GT(window->Viewer()->height(), 0);
    EXPECT_GE(window->Viewer()->y(), tree->y() + tree->height());
    // The text stands below the header table, not in one of its cells.
    const QTextCursor text = window->Viewer()->document()->find("azi catre Bob");
    // A null cursor has no current table either, so without this the next check would pass with
    // the text missing.
    ASSERT_FALSE(text.isNull());
    EXPECT_EQ(text.currentTable(), nullptr);
    EXPECT_NE(window->Viewer()->document()->find("Bob { 127.0.0.9 }").currentTable(), nullptr);
    // scripts/screenshots asks for a picture of it.
    const QString folder = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(folder + "/archive-window.png"));
    }
}

} // namespace
