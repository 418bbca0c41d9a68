/*
 * Checks the board page inside a real main window. Entries reach the core's message board as
 * payloads, the page's tree follows the board, and header clicks and entry links act back on the
 * board, the clipboard or the input box. Most checks read the tree right after the call, with no
 * event loop in between; only scrolling and the screenshot need events processed first. An entry
 * is identified by its computer name, not by its nick.
 */
#include "messages/boardpayload.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/boardview.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/mainformpages.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window of one peer, its board page showing what the core's board holds.
struct BoardPage : ::testing::Test {
    // Declared before the form, which refers to the core inside it; members are destroyed in
    // reverse order, so the form goes first.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    TVELKMainForm form{core};
    BoardView* view = nullptr;

    void SetUp() override {
        form.resize(760, 520);
        form.show();
        view = form.Pages()->Board();
        ASSERT_TRUE(view);
    }
    static Sender Peer(const QString& nick, const QString& computer) {
        return Sender{nick, computer, nick.toLower(), "127.0.0.9", "127.0.0.9"};
    }
    // A transfer carries the nick, computer and date of its entry, so one fixed sender can deliver
    // entries of several people. The handler expects the payload without its first four bytes.
    void Relay(const QByteArray& nick, const QByteArray& computer, const QByteArray& date,
               const QByteArray& text) {
        core.board().HandleBoardMessage(Peer("relay", "PC99"),
                                        BoardPayload::BuildTransfer({nick, computer, date, text}).mid(4));
    }
    // Dates are written month first. The entries arrive in an order that is neither by name nor by
    // date, so each sort visibly moves rows.
    void ThreeEntries() {
        Relay("Bogdan", "PC2", "12.28.2025 17:45:00", "Caut coleg pentru [b]sah[/b] joi seara.");
        Relay("Ana", "PC1", "01.05.2026 09:30:00",
              "Vand bicicleta, aproape noua :)\r\nIntrebati la etajul 2.");
        Relay("PC0", "PC0", "01.04.2026 08:15:00", "Sedinta de proiect se muta la ora 11.");
    }
    // Only top-level rows are read; the child row that holds an entry's text is left out.
    QStringList Nicks() const {
        QStringList nicks;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            nicks << view->topLevelItem(i)->text(0);
        return nicks;
    }
};

TEST_F(BoardPage, RowsFollowTheBoardWithCaptionTimesAndAlternatingColours) {
    ThreeEntries();
    EXPECT_EQ(Nicks(), (QStringList{"Bogdan", "Ana", "PC0"}));
    EXPECT_EQ(view->headerItem()->text(4), QString("Mesaje [3]"));
    EXPECT_EQ(form.MainPageControl()->tabText(ChatPages::kBoard), QString("Mesaje [3]"));
    // For this test today is 5 January 2026, so Ana's entry says "Azi". Bogdan's 12.28.2025 is
    // shown as day and month, 28.12.
    EXPECT_EQ(view->topLevelItem(1)->data(0, Qt::UserRole).toString(), QString(" [09:30 -Azi-] "));
    EXPECT_EQ(view->topLevelItem(0)->data(0, Qt::UserRole).toString(), QString(" [17:45 28.12] "));
    EXPECT_EQ(view->topLevelItem(0)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(view->topLevelItem(1)->background(0).color(), QColor(0xB1, 0xC8, 0xDA));
    EXPECT_EQ(view->topLevelItem(2)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(view->topLevelItem(0)->childCount(), 1);

    // With nothing but a blank for its text, the message withdraws the sender's own entry.
    core.board().HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1 ");
    EXPECT_EQ(Nicks(), (QStringList{"Bogdan", "PC0"}));
    // PC0 moved up from index 2 to 1 and took on the colour: shading goes by position, not by
    // entry.
    EXPECT_EQ(view->topLevelItem(1)->background(0).color(), QColor(0xB1, 0xC8, 0xDA));
    EXPECT_EQ(view->headerItem()->text(4), QString("Mesaje [2]"));
}

TEST_F(BoardPage, TheHeaderSortsTogglesTheBoardAndShowsTheCurrentSortColumnWider) {
    ThreeEntries();
    // The signal is emitted directly, so no mouse position depends on the column widths. The
    // section's number is also the board's command.
    const auto click = [&](int column) { Q_EMIT view->header()->sectionClicked(column); };
    click(MessageBoard::ByName);
    EXPECT_EQ(Nicks(), (QStringList{"Ana", "Bogdan", "PC0"}));
    EXPECT_EQ(view->header()->sectionSize(MessageBoard::ByName), BoardView::kSortColumnWidth);
    EXPECT_EQ(view->header()->sectionSize(MessageBoard::ByDate), BoardView::kColumnWidth);
    click(MessageBoard::ByName);
    // A second click on the same column turns the order round.
    EXPECT_EQ(Nicks(), (QStringList{"PC0", "Bogdan", "Ana"}));
    click(MessageBoard::ByDate);
    // A newly chosen column starts ascending, even after a descending sort by name. December 2025
    // comes before January 2026, which comparing the date texts from the left would get wrong.
    EXPECT_EQ(Nicks(), (QStringList{"Bogdan", "PC0", "Ana"}));
    EXPECT_EQ(view->header()->sectionSize(MessageBoard::ByDate), BoardView::kSortColumnWidth);

    EXPECT_EQ(view->headerItem()->toolTip(5), QString("Tabela de mesaje este activata"));
    // The same header section switches the board off and on; it starts switched on.
    click(MessageBoard::Enable);
    EXPECT_FALSE(core.board().Enabled());
    EXPECT_EQ(view->headerItem()->toolTip(5), QString("Tabela de mesaje este dezactivata"));
    EXPECT_EQ(view->headerItem()->toolTip(0), QString("Arata toate mesajele"));
    EXPECT_EQ(view->headerItem()->toolTip(1), QString("Ascunde toate mesajele"));
}

TEST_F(BoardPage, ExpandingShowsTheRenderedEntryAtItsHeightAndKeepsTheScrollPosition) {
    ThreeEntries();
    form.MainPageControl()->setCurrentIndex(ChatPages::kBoard);
    Q_EMIT view->header()->sectionClicked(MessageBoard::ExpandAll);
    ChatPageView* entry = view->EntryView("PC1");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->toPlainText().contains("Vand bicicleta")) << entry->toPlainText().toStdString();
    EXPECT_TRUE(entry->toPlainText().contains("Intrebati la etajul 2."));
    const QTreeWidgetItem* child = view->Row("PC1")->child(0);
    // The document's height loses its fraction and gains 18 pixels. The next check makes sure the
    // tree really gives the row that height.
    EXPECT_EQ(child->sizeHint(0).height(), int(entry->document()->size().height()) + 18);
    EXPECT_EQ(view->visualItemRect(child).height(), child->sizeHint(0).height());
    // A change of an expanded entry shows at once.
    core.board().HandleBoardMessage(Peer("Ana", "PC1"), "/SEND2Vandut!");
    // Looked up again instead of going through entry, so this holds even if the change put a new
    // view in place.
    ASSERT_TRUE(view->EntryView("PC1"));
    EXPECT_TRUE(view->EntryView("PC1")->toPlainText().contains("Vandut!"));
    Q_EMIT view->header()->sectionClicked(MessageBoard::CollapseAll);
    // A collapsed entry has no view, so the lookup gives null.
    EXPECT_FALSE(view->EntryView("PC1"));

    // Many rows: collapsing or expanding all of them leaves the list where it was.
    for (int i = 0; i < 60; ++i)
        Relay("n" + QByteArray::number(i), "C" + QByteArray::number(i), "01.01.2026 10:00:00", "text");
    // The scroll range is brought up to date while events are processed.
    QApplication::processEvents();
    // Without this range the value of 100 set below would be clamped and the comparisons would
    // prove nothing.
    ASSERT_GT(view->verticalScrollBar()->maximum(), 100);
    view->verticalScrollBar()->setValue(100);
    view->ShowAllEntries(true);
    EXPECT_EQ(view->verticalScrollBar()->value(), 100);
    view->ShowAllEntries(false);
    EXPECT_EQ(view->verticalScrollBar()->value(), 100);
}

TEST_F(BoardPage, EntryLinksCopyToTheClipboardPasteIntoTheInputAndRemove) {
    ThreeEntries();
    // Entry views exist only for expanded rows.
    view->ShowAllEntries(true);
    ChatPageView* entry = view->EntryView("PC1");
    ASSERT_TRUE(entry);
    Q_EMIT entry->linkClicked("#copymsg:PC1", Qt::NoModifier);
    // The clipboard gets the text as it was sent, with its line break and the smiley still as
    // characters.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("Vand bicicleta, aproape noua :)\r\nIntrebati la etajul 2."));
    // The caret stands between a and b, which is where the pasted text must land.
    form.Memo1()->SetCoreInput({"ab", 1});
    // The link is emitted from PC1's view but names PC2: the link decides which entry is meant,
    // not the view it came from.
    Q_EMIT entry->linkClicked("#pastemsg:PC2", Qt::NoModifier);
    EXPECT_EQ(form.Memo1()->CoreInput().text, QString("aCaut coleg pentru [b]sah[/b] joi seara.b"));
    Q_EMIT entry->linkClicked("#delmsg:PC1", Qt::NoModifier);
    // The row is gone, and entry must not be used from here on.
    EXPECT_FALSE(view->Row("PC1"));
    EXPECT_EQ(core.board().Count(), 2);
}

TEST_F(BoardPage, AnAnnouncedChangeMarksTheTabUntilTheBoardIsLookedAt) {
    // Another page has to be in front, since looking at the board is what clears the mark.
    form.MainPageControl()->setCurrentIndex(ChatPages::kMain);
    // Icons cannot be compared with each other, so their 16-pixel pictures are.
    const QImage normal = form.MainPageControl()->tabIcon(ChatPages::kBoard).pixmap(16).toImage();
    core.board().HandleBoardMessage(Peer("Ana", "PC1"), "/SEND1Noutate");
    const QImage marked = form.MainPageControl()->tabIcon(ChatPages::kBoard).pixmap(16).toImage();
    EXPECT_NE(marked, normal);
    form.MainPageControl()->setCurrentIndex(ChatPages::kBoard);
    EXPECT_EQ(form.MainPageControl()->tabIcon(ChatPages::kBoard).pixmap(16).toImage(), normal);
}

// With VELK_SCREENSHOT_DIR set (scripts/screenshots runs it under Xvfb): the board page with three entries.
TEST_F(BoardPage, Screenshot) {
    const QString dir = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VELK_SCREENSHOT_DIR not set";
    ThreeEntries();
    form.MainPageControl()->setCurrentIndex(ChatPages::kBoard);
    // One row is opened and two stay closed, so the picture shows both states.
    view->Row("PC1")->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // Saving does not create the folder: if it is missing, the test fails here.
    ASSERT_TRUE(form.grab().save(dir + "/board.png"));
}

} // namespace
