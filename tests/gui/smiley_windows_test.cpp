/*
 * Drives the smiley picker and the smiley editor with simulated mouse and key input against a
 * scratch copy of the smiley folder. The fixture loads that copy into a catalogue; the picker puts
 * codes into the text field it was given, and the editor writes its rows back to the catalogue
 * when they are applied. Category states and other settings are stored before a window opens, so
 * that it starts with them. Helpers turn a code into a click position, count drawn pictures and
 * run pending deletions, which is how a test tells a closed window from an open one.
 */
#include "app/clock.h"
#include "chat/smileycatalogue.h"
#include "chat/smileycodes.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "ui/smileyview.h"
#include "ui/tformsmile.h"
#include "ui/tformsmileeditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Everything the windows need from an unpacked program folder with the shipped smileys.
struct SmileyWindowsTest : ::testing::Test {
    // Declaration order matters: catalogue is built from settings, codes and the folder path, and
    // settings from clock, so those come first and are destroyed later.
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{clock};
    SmileyCodes codes;
    SmileyCatalogue catalogue{settings, codes, dir.path()};
    QPlainTextEdit input;

    // The files are copied before LoadSmileys reads them, so a test may add or change files
    // without touching the source tree. The caret stands at 2, between b and c, so "ab" + code +
    // "cd" proves an insertion at the caret and not at an end.
    void SetUp() override {
        const QDir source(QStringLiteral(VELK_SOURCE_DIR "/data/Smile"));
        ASSERT_TRUE(QDir().mkpath(SmileFolder()));
        for (const QString& name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), SmileFolder() + name));
        catalogue.LoadSmileys();
        ASSERT_FALSE(codes.IsEmpty());
        input.setPlainText(QStringLiteral("abcd"));
        QTextCursor cursor = input.textCursor();
        cursor.setPosition(2);
        input.setTextCursor(cursor);
    }
    void TearDown() override {
        // An editor left open by a failed check must not leak into the next test.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TFormSmileEditor*>(window))
                delete window;
    }

    QString SmileFolder() const { return dir.path() + QStringLiteral("/Smile/"); }
    // A picture that decodes well but is too large to be one.
    void WriteOversizedPicture(const QString& name) {
        // The valid picture comes first and kMaxPictureSize zero bytes follow, so the file exceeds
        // the limit by the length of smile.png. A PNG reader stops at the end chunk, so decoding
        // alone would not refuse the file.
        QFile small(SmileFolder() + "smile.png");
        QFile big(SmileFolder() + name);
        ASSERT_TRUE(small.open(QIODevice::ReadOnly));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(small.readAll());
        big.write(QByteArray(SmileyView::kMaxPictureSize, '\0'));
    }
    QByteArray CatalogueBytes() const {
        QFile file(SmileFolder() + QStringLiteral("VELKSmile.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Run this before Open when a test needs CategoryView, which returns null for a category that
    // was never expanded.
    void ExpandAll() {
        for (const char* name : {"Fete", "Obiecte", "Semne"})
            catalogue.SetCategoryCollapsed(name, false);
    }
    // The picker deletes itself after closing, and the QPointer then turns null. The exposure
    // check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    // Events run once more so that pending layout work is done before a test looks up positions.
    QPointer<TFormSmile> Open() {
        QPointer<TFormSmile> window = new TFormSmile(catalogue, settings, &input, QPoint(20, 20));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        return window;
    }
};

// Closed windows delete themselves later; this runs that now.
bool Gone(const QPointer<QWidget>& window) {
    // The null receiver covers the deferred deletions of every object in this thread.
    // processEvents would not do, since it leaves DeferredDelete events in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}
bool Gone(const QPointer<TFormSmile>& window) {
    return Gone(QPointer<QWidget>(window.data()));
}

// A point of the view over the picture that links to the code.
QPoint PointOf(SmileyView* view, const QString& code) {
    // Scans the visible area in steps of two pixels and returns the first hit. A picture scrolled
    // out of sight, or a code without a link, gives (-1, -1).
    const QSize size = view->viewport()->size();
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2)
            if (view->anchorAt({x, y}) == code)
                return {x, y};
    return {-1, -1};
}

// The pictures the view draws, and how many of them resolved to a real image.
struct Pictures {
    int count = 0;
    int loaded = 0;
};
Pictures PicturesOf(QTextDocument* doc) {
    doc->size(); // lays out, which loads the pictures
    Pictures pictures;
    // Neighbouring pictures with an identical format share one fragment, with one character for
    // each picture. Adding the fragment length rather than 1 keeps two equal neighbours from
    // counting as one.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            pictures.count += it.fragment().length();
            // Reads the image back through the document, so the count reflects what gets drawn.
            // The view hands out BrokenPicture for a file it refuses, which tells a failed load
            // from a real one.
            const QVariant image =
                doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            if (image.value<QImage>() != SmileyView::BrokenPicture())
                pictures.loaded += it.fragment().length();
        }
    return pictures;
}

QTreeWidgetItem* CategoryRow(TFormSmile* window, const QString& name) {
    const QList<QTreeWidgetItem*> found = window->Categories()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Expanding or collapsing a category resizes the window and can move the rows, so the rectangle is
// taken only after pending events have run.
void ClickRow(QTreeWidget* tree, QTreeWidgetItem* item) {
    QCoreApplication::processEvents(); // the window's new size
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

struct ClickCase {
    const char* code;
    int category;
};

class SmileyWindowClickTest : public SmileyWindowsTest, public ::testing::WithParamInterface<ClickCase> {};

// Follows a click from the picture to the text field: the link under the point gives the code, the
// code goes in at caret 2, and the window closes. For ":)" the text becomes "ab:)cd" and the caret
// ends at 2 + 2 = 4. The point is checked first, since (-1, -1) lies on no picture.
TEST_P(SmileyWindowClickTest, ClickInsertsTheCodeAtTheCaretAndCloses) {
    const QString code = QString::fromUtf8(GetParam().code);
    ExpandAll();
    QPointer<TFormSmile> window = Open();
    SmileyView* view = window->CategoryView(GetParam().category);
    ASSERT_NE(view, nullptr);
    const QPoint point = PointOf(view, code);
    ASSERT_NE(point, QPoint(-1, -1)) << code.toStdString();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);

    EXPECT_EQ(input.toPlainText(), QStringLiteral("ab") + code + QStringLiteral("cd"));
    EXPECT_EQ(input.textCursor().position(), 2 + code.size());
    EXPECT_TRUE(Gone(window));
}

// Plain codes and codes that the document carries escaped, from each category.
INSTANTIATE_TEST_SUITE_P(Codes, SmileyWindowClickTest,
                         ::testing::Values(ClickCase{":)", 0}, ClickCase{">:)", 0}, ClickCase{":'(", 0},
                                           ClickCase{"<3", 1}, ClickCase{"(?)", 2}));

// Shift keeps the window open, and the caret moves on with each code: from 2 to 4 after ":)" and
// to 6 after ";)", so the second code lands behind the first.
TEST_F(SmileyWindowsTest, ShiftClicksKeepTheWindowOpenForMoreSmileys) {
    ExpandAll();
    QPointer<TFormSmile> window = Open();
    SmileyView* view = window->CategoryView(0);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(view, ":)"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(view, ";)"));
    EXPECT_EQ(input.toPlainText(), QStringLiteral("ab:);)cd"));
    EXPECT_EQ(input.textCursor().position(), 6);
    EXPECT_FALSE(Gone(window));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SmileyWindowsTest, ALineEditTargetGetsTheCodeAtItsCursor) {
    ExpandAll();
    QLineEdit line(QStringLiteral("xy"));
    line.setCursorPosition(1);
    QPointer<TFormSmile> window = new TFormSmile(catalogue, settings, &line, QPoint(0, 0));
    window->show();
    SmileyView* view = window->CategoryView(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointOf(view, "(beer)"));
    EXPECT_EQ(line.text(), QStringLiteral("x(beer)y"));
    EXPECT_EQ(line.cursorPosition(), 7);
}

TEST_F(SmileyWindowsTest, KeyPressesCloseTheWindowButModifiersAloneDoNot) {
    struct Case {
        Qt::Key key;
        bool closes;
    };
    for (const Case c : {Case{Qt::Key_A, true}, Case{Qt::Key_Escape, true}, Case{Qt::Key_Down, true},
                         Case{Qt::Key_Shift, false}, Case{Qt::Key_Control, false}}) {
        // A closing key destroys the window, so the next key needs a new one. Once Gone has run
        // the deletion, the delete below acts on null and does nothing; for Shift and Control it
        // removes the window that stayed open.
        QPointer<TFormSmile> window = Open();
        QTest::keyClick(window, c.key);
        EXPECT_EQ(Gone(window), c.closes) << c.key;
        delete window.data();
    }
}

// The second column reads visible / total, trailing blank included: Fete has 21 pictures, of which
// 15 are shown and 6 hidden. No category state was stored here, so the rows start closed.
TEST_F(SmileyWindowsTest, CategoriesShowTheirCountsAndStartCollapsed) {
    QPointer<TFormSmile> window = Open();
    QTreeWidget* tree = window->Categories();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const QList<QPair<QString, QString>> expected = {
        {"Fete", "15 / 21 "}, {"Obiecte", "9 / 9 "}, {"Semne", "5 / 5 "}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(0), expected[i].first);
        EXPECT_EQ(tree->topLevelItem(i)->text(1), expected[i].second);
        EXPECT_FALSE(tree->topLevelItem(i)->isExpanded());
        // Not filled before the first expansion.
        EXPECT_EQ(window->CategoryView(i), nullptr);
    }
    EXPECT_GE(window->width(), TFormSmile::kMinWidth);
}

TEST_F(SmileyWindowsTest, ShowHiddenDrawsEveryPicture) {
    settings.SetSetting(SettingId::SmileShowHidden, true);
    catalogue.SetCategoryCollapsed("Fete", false);
    QPointer<TFormSmile> window = Open();
    EXPECT_EQ(CategoryRow(window, "Fete")->text(1), QStringLiteral("21 / 21 "));
    const Pictures pictures = PicturesOf(window->CategoryView(0)->document());
    EXPECT_EQ(pictures.count, 21);
    EXPECT_EQ(pictures.loaded, 21);
}

// The document would load a picture its view refused straight from the path; none may get through.
TEST_F(SmileyWindowsTest, MissingAndOversizedPicturesDrawBroken) {
    WriteOversizedPicture("big.png");
    // The row with "|" as its file is the separator that starts the category Mix and draws no
    // picture, so three pictures remain. Only smile.png loads; the missing and the oversized file
    // still take a place each, drawn as BrokenPicture.
    catalogue.Apply({{"Mix", "|"}, {"ok", "smile.png"}, {"gone", "missing.png"}, {"big", "big.png"}});
    catalogue.SetCategoryCollapsed("Mix", false);
    QPointer<TFormSmile> window = Open();
    const Pictures pictures = PicturesOf(window->CategoryView(0)->document());
    EXPECT_EQ(pictures.count, 3);
    EXPECT_EQ(pictures.loaded, 1);
}

TEST_F(SmileyWindowsTest, StoredStatesOpenCategoriesAndTogglingStoresThem) {
    catalogue.SetCategoryCollapsed("Obiecte", false);
    QPointer<TFormSmile> window = Open();
    QTreeWidget* tree = window->Categories();
    EXPECT_FALSE(CategoryRow(window, "Fete")->isExpanded());
    EXPECT_TRUE(CategoryRow(window, "Obiecte")->isExpanded());
    ASSERT_NE(window->CategoryView(1), nullptr);
    const Pictures objects = PicturesOf(window->CategoryView(1)->document());
    EXPECT_EQ(objects.count, 9);
    EXPECT_EQ(objects.loaded, 9);
    // The size with only Obiecte open is the yardstick. Opening Fete as well must make the window
    // taller, and closing both must make it lower than this.
    const QSize before = window->size();

    ClickRow(tree, CategoryRow(window, "Fete"));
    EXPECT_TRUE(CategoryRow(window, "Fete")->isExpanded());
    EXPECT_FALSE(settings.PeekBool(SettingId::CatCollapsed, "Fete"));
    ASSERT_NE(window->CategoryView(0), nullptr);
    EXPECT_EQ(PicturesOf(window->CategoryView(0)->document()).count, 15);
    EXPECT_GT(window->height(), before.height());

    ClickRow(tree, CategoryRow(window, "Obiecte"));
    ClickRow(tree, CategoryRow(window, "Fete"));
    EXPECT_TRUE(settings.PeekBool(SettingId::CatCollapsed, "Fete"));
    EXPECT_TRUE(settings.PeekBool(SettingId::CatCollapsed, "Obiecte"));
    EXPECT_LT(window->height(), before.height());
    EXPECT_GE(window->width(), TFormSmile::kMinWidth);
}

// With the three categories open the window must have grown to its contents: no vertical scroll
// bar, viewports at least as large as their documents, and right edges that stay within the window
// once mapped into its coordinates.
TEST_F(SmileyWindowsTest, ExpandedPicturesFitTheWindow) {
    ExpandAll();
    QPointer<TFormSmile> window = Open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->Categories()->verticalScrollBar()->isVisible());
    for (int i = 0; i < 3; ++i) {
        SmileyView* view = window->CategoryView(i);
        ASSERT_NE(view, nullptr);
        EXPECT_GE(view->viewport()->width(), view->DocumentSize().width()) << i;
        EXPECT_GE(view->viewport()->height(), view->DocumentSize().height()) << i;
        EXPECT_LE(view->mapTo(window, QPoint(view->width(), view->height())).x(), window->width()) << i;
    }
}

// Overflow on the right shifts the window left until it fits: 900 + 300 passes 1000, so x becomes
// 700. Overflow below puts the lower edge on the anchor: 700 - 200 = 500. With a height of 700 at
// y 150 that would give -550, so the top of the work area is used.
TEST(SmileyWindowPlacement, OpensBelowTheAnchorAndStaysInTheWorkArea) {
    struct Case {
        QSize size;
        QPoint anchor;
        QRect work;
        QRect expected;
    };
    const QRect screen(0, 0, 1000, 800);
    const Case cases[] = {
        {{300, 200}, {100, 100}, screen, {100, 100, 300, 200}},           // fits below
        {{300, 200}, {900, 100}, screen, {700, 100, 300, 200}},           // moved left
        {{300, 200}, {100, 700}, screen, {100, 500, 300, 200}},           // moved above the anchor
        {{300, 700}, {100, 150}, screen, {100, 0, 300, 700}},             // above would leave the top
        {{1200, 900}, {500, 500}, screen, {0, 0, 1000, 800}},             // cut to the work area
        {{200, 100}, {50, 20}, {100, 50, 800, 600}, {100, 50, 200, 100}}, // never left of or above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormSmile::Placement(c.size, c.anchor, c.work), c.expected)
            << c.anchor.x() << "," << c.anchor.y();
}

TEST_F(SmileyWindowsTest, ThereIsNoWindowWithoutCodes) {
    EXPECT_TRUE(TFormSmile::CanOpen(codes));
    SmileyCodes none;
    EXPECT_FALSE(TFormSmile::CanOpen(none));
}

TEST_F(SmileyWindowsTest, RestingOnAPictureHintsItsCode) {
    catalogue.SetCategoryCollapsed("Obiecte", false);
    QPointer<TFormSmile> window = Open();
    SmileyView* view = window->CategoryView(1);
    const QPoint point = PointOf(view, "<3");
    // The event is sent directly, so no real hovering or delay is needed. The tooltip holds HTML,
    // where the "<" of "<3" has to be escaped, so it is turned back into plain text before
    // comparing.
    QHelpEvent help(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), QStringLiteral("<3"));
    QToolTip::hideText();
}

// The copy outside.png decodes well, so its refusal, by full path or through "..", comes from its
// place and not from its content. The folder itself, a relative name and an http address are
// refused too.
TEST_F(SmileyWindowsTest, PicturesLoadOnlyAsSmallRegularFilesOfTheFolder) {
    SmileyView view(SmileFolder());
    ASSERT_TRUE(QFile::copy(SmileFolder() + "smile.png", dir.path() + "/outside.png"));
    WriteOversizedPicture("big.png");
    // A FIFO that nobody writes to blocks a plain open for reading, so a loader that opened it
    // before looking at the file type would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(SmileFolder() + "pipe.png").constData(), 0600), 0);

    struct Case {
        QUrl url;
        bool loads;
    };
    const Case cases[] = {
        {QUrl(SmileFolder() + "smile.png"), true},
        {QUrl::fromLocalFile(SmileFolder() + "smile.png"), true},
        {QUrl(SmileFolder() + "../outside.png"), false},
        {QUrl(dir.path() + "/outside.png"), false},
        {QUrl(SmileFolder() + "big.png"), false},
        {QUrl(SmileFolder() + "pipe.png"), false},
        {QUrl(SmileFolder()), false},
        {QUrl("smile.png"), false},
        {QUrl("http://127.0.0.1/smile.png"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, c.url).value<QImage>() !=
                      SmileyView::BrokenPicture(),
                  c.loads)
            << c.url.toString().toStdString();
    EXPECT_FALSE(
        view.loadResource(QTextDocument::StyleSheetResource, QUrl(SmileFolder() + "smile.png")).isValid());
}

// ---- The editor ----

QPushButton* ButtonOf(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

void Click(QWidget* window, const char* name) {
    QTest::mouseClick(ButtonOf(window, name), Qt::LeftButton);
}

// Follows edits from the table to the file. Adding inserts above the current row: the new row
// takes index 2 and the old row 2 moves to 3, unmarked. RowChanged and the bold font mark edits
// that are not applied yet.
TEST_F(SmileyWindowsTest, EditorAppliesAddedAndChangedRowsToTheFile) {
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    QTableWidget* table = editor->Table();
    const QList<SmileRow> original = catalogue.Rows();
    ASSERT_EQ(editor->Rows(), original);

    table->setCurrentCell(2, 0);
    Click(editor, "ButtonAdSmile");
    ASSERT_EQ(table->rowCount(), original.size() + 1);
    EXPECT_EQ(editor->Rows()[2], (SmileRow{"New smile", "", "", true}));
    EXPECT_EQ(table->currentRow(), 2);
    EXPECT_TRUE(editor->RowChanged(2));
    EXPECT_TRUE(table->item(2, 0)->font().bold());
    EXPECT_FALSE(table->item(3, 0)->font().bold());

    // The code, typed past its limit.
    Click(editor, "ButtonEdSmile");
    auto* line = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Types 6 + 40 = 46 characters over the selected default text. The editor keeps the first
    // kMaxCodeLength of them: "(wave)" and kMaxCodeLength - 6 times x.
    QTest::keyClicks(line, "(wave)" + QString(40, 'x'));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits queued
    const QString code = "(wave)" + QString(TFormSmileEditor::kMaxCodeLength - 6, 'x');
    EXPECT_EQ(editor->Rows()[2].code, code);

    // The picture, picked from the folder's files.
    table->setCurrentCell(2, 1);
    Click(editor, "ButtonEdSmile");
    auto* combo = table->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0), QString());
    EXPECT_EQ(combo->itemText(1), QStringLiteral("|"));
    ASSERT_GE(combo->findText("heart.png"), 0);
    combo->setCurrentIndex(combo->findText("heart.png"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Rows()[2].file, QStringLiteral("heart.png"));

    table->item(6, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(editor->RowChanged(6));
    EXPECT_FALSE(editor->RowChanged(5));

    Click(editor, "ButtonApply");
    // A second catalogue with codes of its own reads the same folder, which shows that Apply wrote
    // the file and did not only change the rows in memory. Applying also clears the change marks
    // and leaves the editor open.
    SmileyCodes reloadedCodes;
    SmileyCatalogue reloaded(settings, reloadedCodes, dir.path());
    reloaded.LoadSmileys();
    EXPECT_EQ(reloaded.Rows(), editor->Rows());
    EXPECT_EQ(reloaded.Rows()[2], (SmileRow{code, "heart.png", "", true}));
    EXPECT_FALSE(reloaded.Rows()[6].visible);
    for (int row = 0; row < table->rowCount(); ++row)
        EXPECT_FALSE(editor->RowChanged(row)) << row;
    EXPECT_FALSE(table->item(2, 0)->font().bold());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(SmileyWindowsTest, EditorOkAppliesAndCloses) {
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    // Without a current cell the new row goes to the end. OK applies and closes, so the row must
    // turn up in the catalogue and in the file.
    editor->Table()->setCurrentCell(-1, -1);
    Click(editor, "ButtonAdSmile");
    EXPECT_EQ(editor->Rows().last().code, QStringLiteral("New smile"));
    Click(editor, "ButtonOK");
    EXPECT_TRUE(Gone(QPointer<QWidget>(editor.data())));
    EXPECT_EQ(catalogue.Rows().last(), (SmileRow{"New smile", "", "", true}));
    EXPECT_TRUE(CatalogueBytes().contains("New smile"));
}

// Cancel drops the row edits but still stores the window's own state: width, height and the
// animate option reach the settings, while the rows and the file's bytes stay as they were. The
// 500 by 500 checked first is the size used while none is stored.
TEST_F(SmileyWindowsTest, EditorCancelLeavesTheCatalogueAndStoresTheWindow) {
    const QByteArray before = CatalogueBytes();
    const QList<SmileRow> rows = catalogue.Rows();
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    EXPECT_EQ(editor->size(), QSize(500, 500));
    editor->Table()->item(1, 0)->setText(QStringLiteral("changed"));
    Click(editor, "ButtonAdSmile");
    editor->resize(620, 410);
    editor->findChild<QAction*>("WindowAnimate")->setChecked(true);

    Click(editor, "ButtonCancel");

    EXPECT_TRUE(Gone(QPointer<QWidget>(editor.data())));
    EXPECT_EQ(CatalogueBytes(), before);
    EXPECT_EQ(catalogue.Rows(), rows);
    EXPECT_EQ(settings.GetInt(SettingId::SmileEditorWidth), 620);
    EXPECT_EQ(settings.GetInt(SettingId::SmileEditorHeight), 410);
    EXPECT_TRUE(settings.GetBool(SettingId::SmileEditorAnimate));
}

TEST_F(SmileyWindowsTest, EditorKeepsItsMinimumSize) {
    // Stored sizes below the minimum are raised on opening: 100 by 120 becomes 450 by 300.
    settings.SetSetting(SettingId::SmileEditorWidth, 100);
    settings.SetSetting(SettingId::SmileEditorHeight, 120);
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    EXPECT_EQ(editor->size(), QSize(450, 300));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Smile editor"));
    EXPECT_TRUE(editor->isWindow());
}

TEST_F(SmileyWindowsTest, SeparatorRowsHaveNoSound) {
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    QTableWidget* table = editor->Table();
    ASSERT_TRUE(editor->Rows()[0].IsSeparator());
    // The sound cell in column 2 of a separator is locked, but the file cell in column 1 stays
    // editable, since replacing "|" there turns the row back into a smiley, as row 1 shows below.
    EXPECT_FALSE(table->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(table->item(0, 0)->font().bold());

    table->setCurrentCell(0, 2);
    Click(editor, "ButtonEdSmile");
    EXPECT_EQ(table->viewport()->findChild<QComboBox*>(), nullptr);

    // A row turned into a separator loses its sound cell too, and gets it back.
    table->item(1, 1)->setText(QStringLiteral("|"));
    EXPECT_FALSE(table->item(1, 2)->flags() & Qt::ItemIsEditable);
    table->item(1, 1)->setText(QStringLiteral("smile.png"));
    EXPECT_TRUE(table->item(1, 2)->flags() & Qt::ItemIsEditable);
    table->setCurrentCell(1, 2);
    Click(editor, "ButtonEdSmile");
    EXPECT_NE(table->viewport()->findChild<QComboBox*>(), nullptr);
}

TEST_F(SmileyWindowsTest, OneEditorAtATime) {
    QPointer<TFormSmileEditor> first = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    first->showMinimized();
    EXPECT_EQ(TFormSmileEditor::ShowEditor(catalogue, settings, nullptr), first.data());
    EXPECT_FALSE(first->isMinimized());
    // The closed window only waits for its deletion, so the next call must make a new editor, and
    // running the old one's deletion must leave the new one alive.
    first->close();
    QPointer<TFormSmileEditor> second = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(Gone(QPointer<QWidget>(first.data())));
    EXPECT_FALSE(second.isNull());
}

TEST_F(SmileyWindowsTest, EditorMovesAndDeletesRows) {
    const auto letters = [](const QList<SmileRow>& rows) {
        QString text;
        for (const SmileRow& row : rows)
            text += row.code;
        return text;
    };
    struct Case {
        QList<int> rows;
        int target;
        bool after;
        const char* expected;
    };
    // Row numbers count in the list before the move: B placed after index 3 lands behind D and
    // gives ACDBE, placed before it ACBDE. A target past the end, such as 9, appends, and moved
    // rows keep their order: A and C go behind BDE as BDEAC.
    const Case cases[] = {
        {{1}, 3, true, "ACDBE"},    {{1}, 3, false, "ACBDE"},    {{3}, 0, false, "DABCE"},
        {{0, 1}, 4, true, "CDEAB"}, {{0, 2}, 9, false, "BDEAC"}, {{2}, 2, true, "ABCDE"},
    };
    for (const Case& c : cases) {
        catalogue.Apply({{"A", "a.png"}, {"B", "b.png"}, {"C", "c.png"}, {"D", "d.png"}, {"E", "e.png"}});
        TFormSmileEditor editor(catalogue, settings);
        editor.MoveRows(c.rows, c.target, c.after);
        EXPECT_EQ(letters(editor.Rows()), QLatin1String(c.expected)) << c.expected;
        // A move onto its own place changes nothing, so the mark is checked just for moves that
        // alter the order.
        if (letters(editor.Rows()) != QLatin1String("ABCDE")) {
            EXPECT_TRUE(editor.RowChanged(editor.Table()->currentRow()));
        }
    }

    TFormSmileEditor editor(catalogue, settings);
    QItemSelectionModel* selection = editor.Table()->selectionModel();
    // Rows 1 and 3 are B and D. Removing B shifts D to index 2, so deleting by ascending old
    // numbers would take E in its place and leave ACD. The catalogue keeps its five rows, as
    // nothing is applied.
    for (int row : {1, 3})
        selection->select(editor.Table()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Click(&editor, "ButtonStSmile");
    EXPECT_EQ(letters(editor.Rows()), QStringLiteral("ACE"));
    EXPECT_EQ(letters(catalogue.Rows()), QStringLiteral("ABCDE"));
}

TEST_F(SmileyWindowsTest, PreviewShowsTheRowsAndTheClickedCode) {
    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    SmileyView* preview = editor->Preview();
    // The visible smileys of the three categories add up to 15 + 9 + 5 = 29, and with the hidden
    // ones to 21 + 9 + 5 = 35.
    const Pictures visible = PicturesOf(preview->document());
    EXPECT_EQ(visible.count, 29);
    EXPECT_EQ(visible.loaded, 29);

    editor->findChild<QAction*>("ShowHidden")->setChecked(true);
    EXPECT_EQ(PicturesOf(preview->document()).count, 35);

    // Edits reach the preview on Refresh.
    editor->Table()->item(1, 0)->setCheckState(Qt::Unchecked);
    // Switching ShowHidden off redraws from the table as it stands, so the unchecked row is
    // missing: 29 - 1 = 28. Checking it again draws nothing new until the refresh button is
    // clicked.
    editor->findChild<QAction*>("ShowHidden")->setChecked(false);
    EXPECT_EQ(PicturesOf(preview->document()).count, 28);
    editor->Table()->item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(PicturesOf(preview->document()).count, 28);
    Click(editor, "ButtonRefresSmile");
    EXPECT_EQ(PicturesOf(preview->document()).count, 29);

    // The preview's tab has to be shown and laid out before PointOf can find a picture in it.
    editor->findChild<QTabWidget*>()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QPoint point = PointOf(preview, "(coffee)");
    ASSERT_NE(point, QPoint(-1, -1));
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(editor->StatusBar()->currentMessage(), QStringLiteral("(coffee)"));
}

// Saves three pictures of the windows to /tmp and checks only that showing and saving succeed, not
// how the windows look.
TEST_F(SmileyWindowsTest, Screenshots) {
    catalogue.SetCategoryCollapsed("Fete", false);
    catalogue.SetCategoryCollapsed("Semne", false);
    QPointer<TFormSmile> window = Open();
    EXPECT_TRUE(window->grab().save("/tmp/smiley-window.png"));
    delete window.data();

    QPointer<TFormSmileEditor> editor = TFormSmileEditor::ShowEditor(catalogue, settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->Table()->setCurrentCell(2, 0);
    Click(editor, "ButtonAdSmile");
    EXPECT_TRUE(editor->grab().save("/tmp/smiley-editor.png"));
    editor->findChild<QTabWidget*>()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->grab().save("/tmp/smiley-editor-preview.png"));
}

} // namespace
