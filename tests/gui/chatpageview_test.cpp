#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/picturecache.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextObjectInterface>
#include <gtest/gtest.h>

namespace {

QSize ResourceSize(const QVariant& resource) {
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().size();
    return resource.value<QImage>().size();
}

// Stands in for the layout's picture handler to count which pictures it lays out.
class CountingPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QHash<QString, int> sized; // by picture name

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override {
        const QString name = format.toImageFormat().name();
        ++sized[name];
        return ResourceSize(document->resource(QTextDocument::ImageResource, QUrl(name)));
    }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

struct ChatPageViewTest : ::testing::Test {
    QTemporaryDir dir;
    PictureCache pictures;
    ChatPageView view{dir.filePath("Smile"), pictures};

    void SetUp() override {
        view.resize(500, 400);
        view.show();
        view.Reload("<html>");
    }
    QString Picture(const QString& name, QColor colour = Qt::red) {
        QImage image(7, 5, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(dir.filePath(name), "PNG"));
        return dir.filePath(name);
    }
    // The size each picture fragment of the page is shown at, by name as written.
    QHash<QString, QSize> Shown() {
        QHash<QString, QSize> sizes;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString name = format.toImageFormat().name();
                    sizes[name] =
                        ResourceSize(view.document()->resource(QTextDocument::ImageResource, QUrl(name)));
                }
            }
        return sizes;
    }
};

TEST_F(ChatPageViewTest, ManySpellingsOfOnePictureAreDecodedOnceAndLayOutOnlyTheirLines) {
    const QString file = Picture("pic.png");
    auto* counter = new CountingPictures;
    counter->setParent(&view);
    view.document()->documentLayout()->registerHandler(QTextFormat::ImageObject, counter);
    // 100 plain lines with a mark, then a peer's lines naming one picture many ways.
    for (int i = 0; i < 100; ++i)
        view.AppendFragment(QString("<img src=\"#ICON1\" border=\"0\">&nbsp;line %1<br>").arg(i));
    QStringList spellings;
    for (int i = 0; i < 60; ++i)
        spellings << QString("File://%1?%2").arg(file).arg(i);
    spellings << "File:///" + file << "File://" + file + "#a"
              << "File://" + dir.filePath(".//pic.png");
    for (const QString& spelling : spellings)
        view.AppendFragment("<img src=\"#ICON2\" border=\"0\">&nbsp;<img src=\"" + spelling + "\" ><br>");
    view.Flush();
    view.document()->size(); // laid out: the pictures are asked for
    const int marksBefore = counter->sized.value("#ICON1");
    ASSERT_GE(marksBefore, 100);

    ASSERT_TRUE(WaitFor([&] {
        const QHash<QString, QSize> shown = Shown();
        for (const QString& spelling : spellings)
            if (shown.value(spelling) != QSize(7, 5))
                return false;
        return true;
    }));
    view.document()->size();
    EXPECT_EQ(pictures.Decoded(), 1);
    EXPECT_EQ(pictures.Count(), 1);
    // The pictures' own lines were laid out again, none of the others.
    EXPECT_EQ(counter->sized.value("#ICON1"), marksBefore);
    for (const QString& spelling : spellings)
        EXPECT_GE(counter->sized.value(spelling), 2) << spelling.toStdString();
}

TEST_F(ChatPageViewTest, ThePageLetsGoOfPicturesTheCacheDropped) {
    PictureCache::Limits limits;
    limits.entries = 1;
    PictureCache small(limits);
    ChatPageView page(dir.filePath("Smile"), small);
    page.show();
    page.Reload("<html>");
    const QString a = "File://" + Picture("a.png", Qt::red), b = "File://" + Picture("b.png", Qt::blue);
    const auto size = [&](const QString& name) {
        return ResourceSize(page.document()->resource(QTextDocument::ImageResource, QUrl(name)));
    };
    page.AppendFragment("<img src=\"" + a + "\" ><br>");
    page.Flush();
    page.document()->size();
    ASSERT_TRUE(WaitFor([&] { return size(a) == QSize(7, 5); }));
    page.AppendFragment("<img src=\"" + b + "\" ><br>");
    page.Flush();
    page.document()->size();
    ASSERT_TRUE(WaitFor([&] { return size(b) == QSize(7, 5); }));
    // The cache keeps one picture; the page holds no other.
    ASSERT_TRUE(WaitFor([&] { return size(a) == QSize(1, 1); }));
    EXPECT_EQ(small.Count(), 1);
}

// Cutting at the front costs a re-layout of every later table of the page, so due lines go in batches.
TEST_F(ChatPageViewTest, LinesDueToGoLeaveInBatchesOrWithinASecond) {
    const auto line = [](const char* age, int n) { return QString("%1-%2-end<br>").arg(age).arg(n); };
    for (int n = 0; n < 20; ++n)
        view.AppendFragment(line("old", n));
    view.Flush();
    const auto shows = [&](const QString& html) { return view.toPlainText().contains(html.chopped(4)); };
    for (int n = 0; n < 5; ++n) {
        view.AppendFragment(line("new", n));
        view.RemoveOldestLine();
    }
    ASSERT_TRUE(WaitFor([&] { return shows(line("new", 4)); }));
    EXPECT_TRUE(shows(line("old", 0))); // a few due lines wait...
    ASSERT_TRUE(WaitFor([&] { return !shows(line("old", 4)); }, 3 * ChatPageView::kCutDelayMs)); // ...a while
    EXPECT_TRUE(shows(line("old", 5)));
    EXPECT_EQ(view.LineCount(), 20);

    for (int n = 5; n < 5 + ChatPageView::kCutBatch; ++n) {
        view.AppendFragment(line("new", n));
        view.RemoveOldestLine();
    }
    ASSERT_TRUE(WaitFor([&] { return shows(line("new", 4 + ChatPageView::kCutBatch)); }));
    EXPECT_FALSE(shows(line("old", 19))); // a batch goes at once
    EXPECT_FALSE(shows(line("new", 0)));
    EXPECT_TRUE(shows(line("new", 1)));
    EXPECT_EQ(view.LineCount(), 20);
}

TEST_F(ChatPageViewTest, TheUsersOwnLineIsShownAtOnceButNotAFloodOfThem) {
    view.AppendFragment("from a peer<br>");
    view.AppendFragment("typed by me<br>", true);
    // Shown without the event loop running, together with what waited before it.
    EXPECT_TRUE(view.toPlainText().contains("from a peer"));
    EXPECT_TRUE(view.toPlainText().contains("typed by me"));
    view.AppendFragment("posing as me<br>", true);
    EXPECT_FALSE(view.toPlainText().contains("posing as me"));
    ASSERT_TRUE(WaitFor([&] { return view.toPlainText().contains("posing as me"); }));
}

QString Invitation(const QString& channel) {
    return "<table><td>" + channel + "</td><td><input type=\"button\" value=\"Yes\" OnClick=\"1INVITE" +
           channel + "\" ></td><td><input type=\"button\" value=\"No\" OnClick=\"0INVITE" + channel +
           "\"  ></td></table>";
}

// Formats, links and picture names of every line the document ever held would pile up; the page is built
// anew from its kept lines instead.
TEST_F(ChatPageViewTest, AFloodOfNewNamesIsForgottenWithTheLinesThatCarriedThem) {
    QSignalSpy clicked(&view, &ChatPageView::buttonClicked);
    view.AppendFragment(Invitation("#test"), ChatPageView::FormButtons);
    constexpr int kKept = 20;
    const auto line = [](int n) {
        QString html = QString("line %1 ").arg(n);
        for (int link = 0; link < 40; ++link)
            html += QString("<a href=\"http://h/%1/%2\">l</a> ").arg(n).arg(link);
        return html + "<br>";
    };
    int n = 0;
    for (; n < 2000; ++n) {
        view.AppendFragment(line(n));
        if (n >= kKept - 1)
            view.RemoveOldestLine();
        if (n % 50 == 0)
            view.Flush();
    }
    EXPECT_EQ(view.LineCount(), kKept);
    EXPECT_GE(view.Rebuilds(), 3);
    // 80 000 links went through the page; it holds formats for the last twenty thousand at most.
    EXPECT_LT(view.document()->allFormats().size(), 25000);
    const QString text = view.toPlainText();
    EXPECT_TRUE(text.contains(QString("line %1 ").arg(n - 1)));
    EXPECT_TRUE(text.contains(QString("line %1 ").arg(n - kKept)));
    EXPECT_FALSE(text.contains(QString("line %1 ").arg(n - kKept - 1)));
    EXPECT_FALSE(text.contains("#test"));
    // The invitation's buttons went with its line.
    Q_EMIT view.anchorClicked(QUrl(view.ButtonLink(0)));
    EXPECT_EQ(clicked.size(), 0);
}

TEST_F(ChatPageViewTest, ARebuiltPageKeepsItsInvitationButtonsAndWhichAreSpent) {
    QSignalSpy clicked(&view, &ChatPageView::buttonClicked);
    QString heavy;
    for (int i = 0; i < 600; ++i)
        heavy += "<a href=\"#h\">x</a>";
    const qint64 names = 600;
    // Heavy lines come and go until the page is nearly due to be built anew...
    const int rebuilds = view.Rebuilds();
    view.AppendFragment(heavy);
    for (qint64 sum = names; sum + names < ChatPageView::kRebuildNames; sum += names) {
        view.AppendFragment(heavy);
        view.RemoveOldestLine();
        view.Flush();
    }
    ASSERT_EQ(view.LineCount(), 1);
    // ... two invitations arrive and one is answered ...
    view.AppendFragment(Invitation("#one"), ChatPageView::FormButtons);
    view.AppendFragment(Invitation("#two"), ChatPageView::FormButtons);
    view.Flush();
    Q_EMIT view.anchorClicked(QUrl(view.ButtonLink(1))); // #one: No
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QString("0INVITE#one"));
    ASSERT_EQ(view.Rebuilds(), rebuilds);
    // ... and the next heavy line has it built anew.
    view.AppendFragment(heavy);
    view.RemoveOldestLine();
    view.Flush();
    ASSERT_GT(view.Rebuilds(), rebuilds);
    EXPECT_TRUE(view.toPlainText().contains("#one") && view.toPlainText().contains("#two"));
    EXPECT_FALSE(view.toHtml().contains(view.ButtonLink(0) + "\"")); // spent: still grey
    Q_EMIT view.anchorClicked(QUrl(view.ButtonLink(0)));
    EXPECT_EQ(clicked.size(), 1);
    Q_EMIT view.anchorClicked(QUrl(view.ButtonLink(2))); // #two: Yes
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toString(), QString("1INVITE#two"));
}

// A line can name a button link but never answer for one: the page's own links carry a key of the page.
TEST_F(ChatPageViewTest, LinksWrittenIntoALineDoNotStandForButtons) {
    QSignalSpy clicked(&view, &ChatPageView::buttonClicked);
    QSignalSpy links(&view, &ChatPageView::linkClicked);
    view.AppendFragment(Invitation("#real"), ChatPageView::FormButtons);
    view.AppendFragment(QString("<a href=\"%10\">x</a><a href=\"%2\">y</a><br>")
                            .arg(ChatPageView::kButtonLink, view.ButtonLink(0).chopped(1) + "0"),
                        ChatPageView::Plain);
    view.Flush();
    for (const QString& forged : {QString(ChatPageView::kButtonLink) + "0", QString("#velkchat-button:zz-0")})
        Q_EMIT view.anchorClicked(QUrl(forged));
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_EQ(links.size(), 0); // nor handed on as links to open
    // The same key from another page does not work either.
    ChatPageView other{dir.filePath("Smile"), pictures};
    EXPECT_NE(other.ButtonLink(0), view.ButtonLink(0));
    Q_EMIT view.anchorClicked(QUrl(view.ButtonLink(0)));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QString("1INVITE#real"));
}

// The values come back exactly as they were before the page escaped them.
// The rule stays between the heading and the text, also with a line break before the text's element.
TEST_F(ChatPageViewTest, ARuleStaysBetweenWhatComesBeforeAndAfterIt) {
    for (const char* document : {"<html>\r\n<div>head</div></font><hr>\r\n<font color=\"#008000\">\r\ntext",
                                 "<html>head<HR>\n<b>text</b>", "<html>head<hr><b>text</b>"}) {
        SCOPED_TRACE(document);
        view.Reload(document);
        QStringList blocks;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            blocks << block.text().trimmed() +
                          (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
                               ? QStringLiteral("<rule>")
                               : QString());
        EXPECT_EQ(blocks, (QStringList{"head", "<rule>", "text"}));
    }
}

TEST(ChatPageView, AttributesAreUnescapedExactly) {
    struct Case {
        const char* escaped;
        QString plain;
    };
    const Case cases[] = {
        {"a  b", "a  b"},
        {"&amp;lt;", "&lt;"},
        {"&lt;&gt;&quot;&#039;&amp;", "<>\"'&"},
        {"&amp;amp;", "&amp;"},
        {"\u00c3\u00a0", QString::fromUtf8("\u00c3\u00a0")}, // the bytes of "à" read one by one
        {"&unknown; &", "&unknown; &"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatPageView::UnescapeAttribute(QString::fromUtf8(c.escaped)).toStdString(),
                  c.plain.toStdString())
            << c.escaped;
}

} // namespace

#include "chatpageview_test.moc"
