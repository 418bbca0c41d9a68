/*
 * Checks the small insert windows for a link, a quote and a picture by sending keys and mouse
 * events to their fields. A window is built on its own Settings and opened at a rectangle; Enter
 * sends the field's text out through the accepted signal, which a spy counts. One test reads the
 * warning tooltip of the picture field, and the last runs WrapAtBlanks over a table of texts.
 */
#include "app/clock.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/waitfor.h"
#include "ui/tforminsert.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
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

    // The same window and field serve a second round, so Open must have replaced the old text with
    // the empty one for the count to stay at 1.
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
    // Without this the typed text could land before the "a" that Open put in.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, "b");
    // Resized before Enter, which must leave 350 and 150 in two settings that lie side by side.
    quote.resize(350, 150);
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted[0][0].toString(), QString("a\nb"));
    EXPECT_EQ(settings.GetInt(SettingId::InsertQuoteWidth), 350);
    EXPECT_EQ(settings.GetInt(SettingId::InsertQuoteWidth + 1), 150);
}

// The picture field warns where the picture must live: the whole text under its title, in lines of at most
// 50 characters, while the mouse is over the field.
TEST(TFormInsert, ThePictureFieldWarnsWhileTheMouseIsOverIt) {
    ManualClock clock;
    Settings settings(clock);
    TFormInsert image(TFormInsert::InsertImage, settings);
    image.Open("", QRect(100, 100, 200, 24), false);
    auto* field = image.findChild<QLineEdit*>("EditInsertImage");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->toolTip().isEmpty()); // no second, shorter text

    // The event is made by hand, so the real pointer need not be over the field.
    QEnterEvent enter(QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), field->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(field, &enter);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString shown = QToolTip::text();
    const QString title = "<b>Atentie</b><br>";
    ASSERT_TRUE(shown.startsWith(title)) << shown.toStdString();
    const QStringList lines = shown.mid(title.size()).split("<br>");
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 50) << line.toStdString();
    // Joined with blanks, the lines must give the whole text back, so wrapping has neither lost
    // nor repeated a word.
    EXPECT_EQ(lines.join(' ').toStdString(),
              "Pentru ca poza introdusa sa fie vizibila de toti utilizatorii aceasta trebuie sa fie dintr-un "
              "director cu share (ex:\\\\TYR\\PICS\\Picture.bmp adica NU asa D:\\Pics\\Picture.bmp)");
    EXPECT_GT(lines.size(), 3);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(field, &leave);
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
}

TEST(TFormInsert, WarningLinesBreakAtBlanksOnly) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    // The limit is 5 characters. "aa bb" is exactly 5 and stays on one line; adding " cc" would
    // make 8. The word of 11 has no blank to break at and keeps a line of its own, too long as it
    // is. Leading, trailing and repeated blanks leave no empty lines.
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"aaaa bbbb cccc", {"aaaa", "bbbb", "cccc"}},
        {"aa bb cc dd", {"aa bb", "cc dd"}},
        {"a.b.c.d.e.f toolongword x", {"a.b.c.d.e.f", "toolongword", "x"}},
        {"  lead  and   trail  ", {"lead", "and", "trail"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormInsert::WrapAtBlanks(c.text, 5).join('|').toStdString(),
                  c.lines.join('|').toStdString())
            << c.text;
}

} // namespace
