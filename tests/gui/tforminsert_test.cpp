#include "app/clock.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "ui/tforminsert.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TFormInsert, EnterHandsBackAFilledFieldAndAnEmptyOneOnlyCloses) {
    ManualClock clock;
    Settings settings(clock);
    TFormInsert link(TFormInsert::InsertLink, settings);
    QSignalSpy accepted(&link, &TFormInsert::accepted);
    link.Open("http://x/", QRect(100, 100, 200, 24), false);
    auto* field = link.findChild<QLineEdit*>("EditInsertLink");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString("http://x/"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted[0][0].toString(), QString("http://x/"));
    EXPECT_FALSE(link.isVisible());

    link.Open("", QRect(100, 100, 200, 24), false);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1);
}

TEST(TFormInsert, TheQuoteFieldBreaksLinesWithCtrlEnterAndKeepsItsSize) {
    ManualClock clock;
    Settings settings(clock);
    TFormInsert quote(TFormInsert::InsertQuote, settings);
    QSignalSpy accepted(&quote, &TFormInsert::accepted);
    quote.Open("a", QRect(100, 100, 200, 24), false);
    auto* memo = quote.findChild<QPlainTextEdit*>("MemoInsertQuote");
    ASSERT_TRUE(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, "b");
    quote.resize(350, 150);
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted[0][0].toString(), QString("a\nb"));
    EXPECT_EQ(settings.GetInt(SettingId::InsertQuoteWidth), 350);
    EXPECT_EQ(settings.GetInt(SettingId::InsertQuoteWidth + 1), 150);
}

} // namespace
