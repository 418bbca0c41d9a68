/*
 * Checks how the smiley catalogue turns an XML file and a folder of pictures into a code list,
 * editor rows and HTML. A test writes files under a temporary folder, calls LoadSmileys, then
 * compares what the catalogue and the shared SmileyCodes object hold. Files have to be in place
 * before that call, because loading is where the code list is matched against the disk. Apply goes
 * the other way: it takes rows, rewrites the XML and rebuilds the code list without looking for
 * pictures. The last test reads the shipped data folder and applies changes only to a temporary
 * copy.
 */
#include "app/clock.h"
#include "chat/smileycatalogue.h"
#include "chat/smileycodes.h"
#include "settings/settings.h"
#include "settings/xmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Members are built in declaration order, and the catalogue takes the settings, the code list and
// the folder path, so it has to stay last. The test framework makes a new fixture for each test,
// so files and codes do not carry over.
struct SmileyCatalogueTest : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{clock};
    SmileyCodes codes;
    SmileyCatalogue catalogue{settings, codes, dir.path()};

    // The trailing slash lets file names be appended directly, and the same string is the prefix
    // of the src attributes the tests expect.
    QString Folder() const { return dir.path() + "/Smile/"; }
    // Parent folders are made on demand, so a name such as "sub/in.png" works. A failed
    // ASSERT_TRUE returns from this helper only; the calling test records the failure and goes on.
    // The file is closed on return, so the bytes are on disk before the catalogue reads them.
    void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void Catalogue(const QByteArray& xml) { Write(Folder() + "VELKSmile.xml", xml); }
    // Six bytes of GIF signature are enough even for a .png name, because the code list depends on
    // the file being there, not on it decoding.
    void Pictures(const QStringList& names) {
        for (const QString& name : names)
            Write(Folder() + name, "GIF89a");
    }
    // A file that cannot be opened gives an empty array, the same as an empty file, so a caller
    // that must tell them apart has to check the path itself.
    QByteArray Saved() {
        QFile file(Folder() + "VELKSmile.xml");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Keeps the list's own order, so one comparison checks both the content and the sorting.
    QStringList CodeTexts() const {
        QStringList list;
        for (const SmileyCode& c : codes.Codes())
            list << c.code;
        return list;
    }
    // One picture cell of the smiley window.
    std::string Cell(const QString& code, const QString& file) const {
        // The code is inserted as given, so a test with markup characters must pass it already
        // escaped.
        return ("<td align=\"center\"><a href=\"" + code + "\"><img align=\"absmiddle\" src=\"" + Folder() +
                file + "\" alt=\"" + code + "\" border=0></a></td>")
            .toStdString();
    }
};

// What a separator whose text is "|" adds to a category's HTML: it ends the inner table and its
// row and opens the next one, without starting a new category.
const std::string kRowBreak = "</table></td></tr><tr><td align=\"center\"><table>";

TEST_F(SmileyCatalogueTest, CodeListHoldsPresentPicturesSortedByteWise) {
    Pictures({"a.png", "b.png", "c.png", "|"}); // a file named "|" must not make separators match
    // Seven elements give five codes: the separator and gone.png drop out. The third element has
    // no text and becomes SMILE3, and the spaces around ";)" are trimmed. In byte order ':' (0x3A)
    // comes before ';' (0x3B), then 'B' (0x42) and 'S' (0x53).
    const QByteArray xml = R"(<?xml version="1.0"?>
<VELKSmile>
  <smile file="|">Fete</smile>
  <smile file="a.png" sound="s.wav">:)</smile>
  <smile file="b.png"/>
  <smile file="c.png">:)</smile>
  <smile file="gone.png">:(</smile>
  <smile file="b.png" visible="0">  ;) </smile>
  <other file="a.png">B</other>
</VELKSmile>)";
    Catalogue(xml);
    catalogue.LoadSmileys();

    // Position 3 counts the separator; the element name is not looked at; the missing picture is left out.
    EXPECT_EQ(CodeTexts(), QStringList({":)", ":)", ";)", "B", "SMILE3"}));
    const QList<SmileyCode>& list = codes.Codes();
    EXPECT_EQ(list[0].file, "a.png"); // equal codes keep document order
    EXPECT_EQ(list[0].sound, "s.wav");
    EXPECT_EQ(list[1].file, "c.png");
    EXPECT_TRUE(list[2].hidden); // hidden smileys still render
    EXPECT_FALSE(list[3].hidden);
    // The number is the size of the code list, not of the document. The ":)" in front is fixed
    // text, as an empty catalogue shows it too.
    EXPECT_EQ(catalogue.ToolSmilesHint(), ":)  [5]");
    EXPECT_EQ(Saved(), xml); // loading writes nothing
}

TEST_F(SmileyCatalogueTest, UnusableFileGivesEmptyCatalogueAndWritesNothing) {
    const QByteArray valid = R"(<VELKSmile><smile file="a.png">:)</smile></VELKSmile>)";
    // Well-formed XML whose padding alone is as long as the limit, so the tags push it over and
    // size is the only ground for refusing it.
    const QByteArray oversized = "<VELKSmile><smile file=\"a.png\">:)</smile>" +
                                 QByteArray(SmileyCatalogue::kMaxFileSize, ' ') + "</VELKSmile>";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const QString path = Folder() + "VELKSmile.xml";
    // Each action runs in a folder that holds only a.png, so "missing" has nothing to do. Opening
    // a pipe for reading normally waits for a writer, so a load that simply opened the path would
    // hang on the last case.
    const std::vector<Case> cases = {
        {"missing", [] {}},
        {"empty", [&] { Catalogue(""); }},
        {"malformed", [&] { Catalogue("<VELKSmile><smile file=\"a.png\">:)</smile>"); }},
        {"not xml", [&] { Catalogue("\xff\xfe\x00garbage"); }},
        {"oversized", [&] { Catalogue(oversized); }},
        {"a folder", [&] { QDir().mkpath(path); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    };
    // A valid catalogue is loaded first, so the code list has one entry to lose. Without that, a
    // failed load that kept the old codes would pass unnoticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        Pictures({"a.png"});
        Catalogue(valid);
        catalogue.LoadSmileys();
        ASSERT_EQ(codes.Codes().size(), 1);

        // The valid file has to go before the case runs, since a folder or pipe cannot be made at
        // a path already in use. The picture is put back so that an empty list cannot be blamed on
        // a missing a.png.
        QDir(Folder()).removeRecursively();
        Pictures({"a.png"});
        c.make();
        // Only a regular file is read here, because opening the pipe would block the test itself.
        const QByteArray before = QFileInfo(path).isFile() ? Saved() : QByteArray();
        // Hidden entries are listed too, so a dot-named file left behind by a load would show up
        // in the later comparison.
        const QStringList entries =
            QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        catalogue.LoadSmileys();

        EXPECT_TRUE(codes.IsEmpty());
        EXPECT_EQ(catalogue.ToolSmilesHint(), ":)  [0]");
        EXPECT_TRUE(catalogue.Rows().isEmpty());
        // With no entries there is still one category, under the built-in name and with zero
        // counts, so code that takes the first category has one to take.
        const QList<TSmileCategory> categories = catalogue.SmileCategories(true);
        ASSERT_EQ(categories.size(), 1);
        EXPECT_EQ(categories[0].name, "VelkChat Smiles");
        EXPECT_EQ(SmileyCatalogue::CategoryCaption(categories[0]), "0 / 0 ");
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(Saved(), before);
        }
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    }
    // Saving the empty catalogue writes the root only.
    QDir(Folder()).removeRecursively();
    catalogue.LoadSmileys();
    // The test does not recreate the Smile folder after removing it, so the expected file also
    // shows that the catalogue makes the folder itself.
    catalogue.SaveSmileys();
    EXPECT_EQ(Saved(), "<?xml version=\"1.0\"?>\n<VELKSmile />\n");
}

TEST_F(SmileyCatalogueTest, CategoryCountsShownAndAllPictures) {
    Pictures({"cat.gif", "cow.gif"}); // dog.gif is missing: drawn anyway, as a broken picture
    // Only ":dog" is hidden: visible="0" hides an entry, while "yes" and a missing attribute both
    // leave it shown.
    Catalogue(R"(<VELKSmile>
  <smile file="|">Animale</smile>
  <smile file="cat.gif">:cat</smile>
  <smile file="dog.gif" visible="0">:dog</smile>
  <smile file="cow.gif" visible="yes">:cow</smile>
</VELKSmile>)");
    catalogue.LoadSmileys();

    const QList<TSmileCategory> shown = catalogue.SmileCategories(false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].name, "Animale");
    // The caption is shown / total. The hidden ":dog" is skipped in the HTML but still counts in
    // the total, which gives 2 / 3.
    EXPECT_EQ(SmileyCatalogue::CategoryCaption(shown[0]), "2 / 3 ");
    EXPECT_EQ(shown[0].html.toStdString(), Cell(":cat", "cat.gif") + Cell(":cow", "cow.gif"));
    EXPECT_EQ(SmileyCatalogue::CategoryDocument(shown[0]).toStdString(),
              "<html><center><table>" + Cell(":cat", "cat.gif") + Cell(":cow", "cow.gif") +
                  "</table></center></html>");

    const QList<TSmileCategory> all = catalogue.SmileCategories(true);
    ASSERT_EQ(all.size(), 1);
    // Passing true draws hidden entries and counts them as shown, so the same document now gives 3
    // / 3.
    EXPECT_EQ(SmileyCatalogue::CategoryCaption(all[0]), "3 / 3 ");
    EXPECT_EQ(all[0].html.count("<img"), 3);
}

TEST_F(SmileyCatalogueTest, WindowWalkGroupsEntriesUnderTheirSeparators) {
    struct Case {
        const char* xml;
        std::vector<std::pair<QString, std::string>> categories; // name, html
    };
    // In the first case "a" has no name above it, so Fete names the category already open, and "b"
    // and the row break follow there. Gol is then replaced by Obiecte, which takes the last
    // picture, leaving two categories. In the second case no name ever comes, so the built-in one
    // is used.
    const std::vector<Case> cases = {
        // Entries before the first name join it; a name with nothing under it gives way to the next one; the
        // window shows the text untrimmed, without "SMILE" + n.
        {R"(<VELKSmile><smile file="a.gif">a</smile><smile file="|">Fete</smile>
            <smile file="b.gif"> b </smile><smile file="|">|</smile>
            <smile file="|">Gol</smile><smile file="|">Obiecte</smile><smile file="c.gif"/></VELKSmile>)",
         {{"Fete", Cell("a", "a.gif") + Cell(" b ", "b.gif") + kRowBreak}, {"Obiecte", Cell("", "c.gif")}}},
        {R"(<VELKSmile><smile file="a.gif">a</smile><smile file="|">|</smile></VELKSmile>)",
         {{"VelkChat Smiles", Cell("a", "a.gif") + kRowBreak}}},
        // Text that HTML would read as markup stays inside its attribute.
        {R"(<VELKSmile><smile file="h.gif">&lt;3 "&amp;'</smile></VELKSmile>)",
         {{"VelkChat Smiles", Cell("&lt;3 &quot;&amp;&#039;", "h.gif")}}},
    };
    for (const Case& c : cases) {
        // No pictures are written for these cases, because the window draws its entries whether or
        // not the files exist.
        Catalogue(c.xml);
        catalogue.LoadSmileys();
        const QList<TSmileCategory> categories = catalogue.SmileCategories(false);
        // A wrong count has to stop the test here, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(categories.size(), qsizetype(c.categories.size())) << c.xml;
        for (qsizetype i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(categories[i].name, c.categories[size_t(i)].first) << c.xml;
            EXPECT_EQ(categories[i].html.toStdString(), c.categories[size_t(i)].second) << c.xml;
        }
    }
}

TEST_F(SmileyCatalogueTest, NamesThatLeaveTheirFolderCountAsMissing) {
    // Two dots in a row are refused even inside a plain name such as "a..png", and so are a
    // leading dot and a slash.
    for (const QString& name :
         QStringList{"..", "../x.png", "a/b.png", "/etc/passwd", ".hidden.png", "a..png", "."})
        EXPECT_FALSE(SmileyCatalogue::IsSafeFileName(name)) << name.toStdString();
    // On this platform a backslash is an ordinary character in a file name, not a path separator,
    // so it is accepted.
    for (const QString& name : QStringList{"smile.gif", "a b.png", "x.y.png", "back\\slash.png"})
        EXPECT_TRUE(SmileyCatalogue::IsSafeFileName(name)) << name.toStdString();

    // Every target exists, so only the name check keeps them out.
    Write(dir.path() + "/outside.png", "GIF89a");
    Pictures({"sub/in.png", ".hidden.png", "ok.png"});
    Write(dir.path() + "/Sounds/ok.wav", "RIFF");
    Catalogue(("<VELKSmile><smile file=\"../outside.png\">a</smile><smile file=\"sub/in.png\">b</smile>"
               "<smile file=\"" +
               dir.path() +
               "/outside.png\">c</smile><smile file=\".hidden.png\">d</smile>"
               "<smile file=\"ok.png\" sound=\"../Sounds/ok.wav\">e</smile></VELKSmile>")
                  .toUtf8());
    catalogue.LoadSmileys();

    EXPECT_EQ(CodeTexts(), QStringList({"e"}));
    // "../Sounds/ok.wav" leads from the sound folder back to a file that exists, yet the name is
    // dropped. The smiley itself stays in the list, with no sound.
    EXPECT_EQ(codes.Codes()[0].sound, ""); // a sound outside the sound folder is not played
    const QString html =
        catalogue.SmileCategories(true)[0].html + catalogue.PreviewHtml(catalogue.Rows(), true);
    EXPECT_FALSE(html.contains("outside") || html.contains("sub/") || html.contains(".hidden"))
        << html.toStdString();
    EXPECT_EQ(html.count("src=\"" + Folder() + "\""), 8); // four pictures, drawn as missing, in both views

    // The editor keeps the names as written, but the rebuilt code list still leaves them out.
    catalogue.Apply(catalogue.Rows());
    // Apply does not look for pictures on disk, so here the name check alone keeps a, b, c and d
    // out.
    EXPECT_EQ(CodeTexts(), QStringList({"e"}));
}

TEST_F(SmileyCatalogueTest, ApplyWritesSmileElementsWithThreeAttributes) {
    Pictures({"a.gif"});
    // The input differs on purpose from what Apply writes: another element name, an extra
    // attribute, text split by a nested element and missing attributes.
    Catalogue(R"(<?xml version="1.0"?>
<!-- kept -->
<VELKSmile version="2">
  <entry file="a.gif" extra="x" visible="0">:)</entry>
  <smile file="|">Fete</smile>
  <smile file="b.gif"><i>:</i>(</smile>
</VELKSmile>)");
    catalogue.LoadSmileys();
    QList<SmileRow> rows = catalogue.Rows();
    // Rows keep the missing b.gif, unlike the code list. The text of ":(" is gathered across the
    // nested element, and a missing visible attribute reads as true.
    ASSERT_EQ(rows, (QList<SmileRow>{
                        {":)", "a.gif", "", false}, {"Fete", "|", "", true}, {":(", "b.gif", "", true}}));
    // The first added row is the fourth entry, counting the Fete separator, so its empty code
    // becomes SMILE4 in the code list.
    rows << SmileRow{"", "missing.gif", "beep.wav", true} << SmileRow{"|", "|", "", false};
    catalogue.Apply(rows);

    // Not looked for on disk: missing.gif joins, under the code its position gives it.
    EXPECT_EQ(CodeTexts(), QStringList({":(", ":)", "SMILE4"}));
    EXPECT_EQ(codes.Codes()[2].sound, "beep.wav");
    // ":(" sorts before ":)" because '(' is 0x28 and ')' is 0x29, so the hidden entry is at index
    // 1.
    EXPECT_TRUE(codes.Codes()[1].hidden);

    const QByteArray saved = Saved();
    EXPECT_FALSE(saved.contains('\r'));
    // The default parse options drop whitespace-only text, so the sibling walk below meets just
    // the elements and its count can index the rows.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(saved.constData(), size_t(saved.size())));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "VELKSmile");
    // The root's own attribute survives a save, although the entries under it are rebuilt from the
    // rows.
    EXPECT_STREQ(root.attribute("version").value(), "2");
    int entries = 0;
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
        ++entries;
        EXPECT_STREQ(e.name(), "smile");
        std::string attributes;
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            attributes += std::string(a.name()) + "=" + a.value() + ";";
        const SmileRow& row = rows[entries - 1];
        // Joining the attributes into one string checks their order and that no others are left,
        // so extra="x" has to be gone.
        EXPECT_EQ(attributes,
                  ("file=" + row.file + ";sound=" + row.sound + ";visible=" + (row.visible ? "1" : "0") + ";")
                      .toStdString());
        // An empty code is saved as empty text. SMILE4 exists only in the code list, so the number
        // can follow the entry when it moves.
        EXPECT_EQ(QString::fromUtf8(e.child_value()), row.code);
    }
    EXPECT_EQ(entries, 5);

    // What was applied is what the next start reads.
    catalogue.LoadSmileys();
    EXPECT_EQ(catalogue.Rows(), rows);
    // Loading does look at the disk, where only a.gif exists, so the two codes that Apply let in
    // drop out again.
    EXPECT_EQ(CodeTexts(), QStringList({":)"}));
}

TEST_F(SmileyCatalogueTest, PreviewShowsRowsWithSeparatorsAndHiddenOnlyWhenAsked) {
    // The preview works from the rows passed in, so this test writes no files and loads nothing.
    const QList<SmileRow> rows = {
        {":)", "a.gif", "", true}, {"Fete", "|", "", true}, {":(", "b.gif", "", false}, {"|", "|", "", true}};
    // The preview's cell markup differs from the window's, so the Cell helper cannot be used here.
    const std::string a = "<td align=\"center\"><a href=\":)\"><img src=\"" + Folder().toStdString() +
                          "a.gif\" alt=\":)\" border=0></td>";
    const std::string b = "<td align=\"center\"><a href=\":(\"><img src=\"" + Folder().toStdString() +
                          "b.gif\" alt=\":(\" border=0></td>";
    const std::string named = "</td></table></td></tr><tr><td  align=\"center\"><b>Fete</b></td></tr>"
                              "<tr><td align=\"center\"><table>";
    const std::string row = "</td></table></td></tr><tr><td align=\"center\"><table>";
    const std::string head = "<html><table border=\"0\"><td  align=\"center\"><table>";
    // Leaving out the hidden ":(" does not remove the separators around it, so the named heading
    // is followed directly by the row break.
    EXPECT_EQ(catalogue.PreviewHtml(rows, false).toStdString(), head + a + named + row + "</table></html>");
    EXPECT_EQ(catalogue.PreviewHtml(rows, true).toStdString(),
              head + a + named + b + row + "</table></html>");
}

TEST_F(SmileyCatalogueTest, DropDownsListPicturesAndSoundsSorted) {
    // Neither folder exists yet, so the lists hold only the current value and, for pictures, the
    // separator mark.
    EXPECT_EQ(catalogue.PictureChoices("x.gif"), QStringList({"x.gif", "|"}));
    EXPECT_EQ(catalogue.SoundChoices(""), QStringList({""}));

    // Left out later are the text file, the dot file, the catalogue itself and folder.png, which
    // is a directory despite its name. Extensions match in either case, as b.PNG shows.
    Pictures({"b.PNG", "a.gif", "c.jpeg", "x.jpg", "Z.bmp", "notes.txt", ".dot.png", "VELKSmile.xml",
              "folder.png/inside.gif"});
    for (const char* name : {"x.wav", "A.WAV", "y.mp3"})
        Write(dir.path() + "/Sounds/" + name, "RIFF");
    // The current value comes first and again at its sorted place. Sorting ignores case: Z.bmp
    // follows x.jpg, while byte order would put 'Z' first.
    EXPECT_EQ(catalogue.PictureChoices("a.gif"),
              QStringList({"a.gif", "|", "a.gif", "b.PNG", "c.jpeg", "x.jpg", "Z.bmp"}));
    // A current value that is no longer on disk still heads the list, so opening the editor does
    // not lose it. The mp3 is not offered.
    EXPECT_EQ(catalogue.SoundChoices("old.wav"), QStringList({"old.wav", "A.WAV", "x.wav"}));
}

TEST_F(SmileyCatalogueTest, CategoriesStartCollapsedUntilTheUserOpensThem) {
    EXPECT_TRUE(catalogue.CategoryCollapsed("Fete"));
    EXPECT_FALSE(settings.ToXml().contains("Category")); // reading does not grow the settings
    catalogue.SetCategoryCollapsed("Fete", false);
    // A name with a quote and a slash has to survive as an attribute value and must not be taken
    // for a path.
    catalogue.SetCategoryCollapsed("A\"B/C", false);
    EXPECT_FALSE(catalogue.CategoryCollapsed("Fete"));
    EXPECT_FALSE(catalogue.CategoryCollapsed("A\"B/C"));
    EXPECT_TRUE(catalogue.CategoryCollapsed("Obiecte"));
    catalogue.SetCategoryCollapsed("Fete", true);
    EXPECT_TRUE(catalogue.CategoryCollapsed("Fete"));
    // Collapsing again stores an explicit True instead of removing the entry, even though it
    // equals the default.
    EXPECT_TRUE(settings.ToXml().contains("<Category name=\"Fete\">True</Category>"))
        << settings.ToXml().data();
}

TEST_F(SmileyCatalogueTest, HostileDocumentsStayBounded) {
    // Far more entries than any catalogue: the rest is ignored.
    QByteArray many = "<VELKSmile>";
    // The entries have no text, so their codes come from their positions and the list can be
    // counted in full.
    for (int i = 0; i < SmileyCatalogue::kMaxEntries + 500; ++i)
        many += "<s file=\"a.gif\"/>";
    Pictures({"a.gif"});
    Catalogue(many + "</VELKSmile>");
    catalogue.LoadSmileys();
    EXPECT_EQ(codes.Codes().size(), SmileyCatalogue::kMaxEntries);
    EXPECT_EQ(catalogue.Rows().size(), SmileyCatalogue::kMaxEntries);
    EXPECT_EQ(catalogue.SmileCategories(true)[0].total, SmileyCatalogue::kMaxEntries);

    // An entry nested as deep as the size limit allows is refused whole, as the settings are; one within
    // the bound is read and written back (the walks do not recurse per level either way).
    const auto nested = [](int depth) {
        return "<VELKSmile><s file=\"a.gif\">" + QByteArray("<a>").repeated(depth) + "x" +
               QByteArray("</a>").repeated(depth) + "</s></VELKSmile>";
    };
    Catalogue(nested(int(SmileyCatalogue::kMaxFileSize / 8)));
    catalogue.LoadSmileys();
    EXPECT_TRUE(CodeTexts().isEmpty());
    EXPECT_TRUE(catalogue.Rows().isEmpty());
    // Root, entry, the nesting and the text.
    Catalogue(nested(XmlText::kMaxDepth - 3));
    catalogue.LoadSmileys();
    // Root, entry and text make three levels, so a nesting of kMaxDepth - 3 lands exactly on the
    // bound and is accepted. One more level, tried below, is refused.
    EXPECT_EQ(CodeTexts(), QStringList({"x"}));
    catalogue.Apply(catalogue.Rows());
    EXPECT_EQ(CodeTexts(), QStringList({"x"}));
    Catalogue(nested(XmlText::kMaxDepth - 2));
    catalogue.LoadSmileys();
    EXPECT_TRUE(CodeTexts().isEmpty());
}

// The editor's save once went through a link in the catalogue's place and replaced the link's target.
TEST_F(SmileyCatalogueTest, SavingReplacesALinkAndLeavesItsTargetAlone) {
    // A second temporary folder keeps the target outside the catalogue's own tree.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.xml");
    Write(target, "<VELKSmile><smile file=\"a.gif\">:)</smile></VELKSmile>");
    // This also creates the Smile folder, which has to exist before the link can be placed in it.
    Pictures({"a.gif"});
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(Folder() + "VELKSmile.xml").constData()),
              0);
    catalogue.LoadSmileys(); // read through the link
    ASSERT_EQ(CodeTexts(), QStringList({":)"}));
    catalogue.Apply({SmileRow{":(", "a.gif", "", true}});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<VELKSmile><smile file=\"a.gif\">:)</smile></VELKSmile>"));
    // The save puts a regular file where the link was. Writing through the open link would have
    // kept the link and changed the target.
    EXPECT_FALSE(QFileInfo(Folder() + "VELKSmile.xml").isSymLink());
    EXPECT_TRUE(Saved().contains(":("));
}

TEST(SmileyCatalogueDefault, ShippedCatalogueIsCompleteAndApplyKeepsItAsItIs) {
    // The macro has to be a string literal, since it is joined to the text beside it at compile
    // time. This folder is only read; the apply below works on a copy.
    const QString source = QStringLiteral(VELK_SOURCE_DIR "/data/");
    ManualClock clock;
    Settings settings(clock);
    SmileyCodes codes;
    SmileyCatalogue shipped(settings, codes, source);
    shipped.LoadSmileys();

    ASSERT_FALSE(codes.IsEmpty());
    // Equal codes pass this check, because only a pair in the wrong order breaks it.
    EXPECT_TRUE(std::is_sorted(codes.Codes().begin(), codes.Codes().end(), [](const auto& a, const auto& b) {
        return SmileyCodes::Compare(a.code, b.code) < 0;
    }));
    int pictures = 0;
    for (const SmileRow& row : shipped.Rows()) {
        if (row.IsSeparator())
            continue;
        ++pictures;
        const QImage image(source + "Smile/" + row.file);
        // A picture that is missing or cannot be decoded gives a null image of size 0 x 0, so this
        // line catches those as well as a wrong size.
        EXPECT_EQ(image.size(), QSize(19, 19)) << row.file.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << row.file.toStdString();
    }
    // Rows include entries without a picture file and the code list does not, so equal counts mean
    // that none is missing.
    EXPECT_EQ(codes.Codes().size(), pictures); // every picture is there
    const QList<TSmileCategory> categories = shipped.SmileCategories(false);
    EXPECT_GE(categories.size(), 2);
    for (const TSmileCategory& category : categories)
        EXPECT_GT(category.shown, 0) << category.name.toStdString();

    // An unchanged apply rewrites the file byte for byte.
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/Smile");
    QFile original(source + "Smile/VELKSmile.xml");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    ASSERT_TRUE(QFile::copy(original.fileName(), dir.path() + "/Smile/VELKSmile.xml"));
    // The copy shares the code list with the shipped catalogue and refills it on load, so the
    // checks on the shipped codes have to come before this. Pictures are not copied, because rows
    // are kept without them.
    SmileyCatalogue copy(settings, codes, dir.path());
    copy.LoadSmileys();
    copy.Apply(copy.Rows());
    QFile written(dir.path() + "/Smile/VELKSmile.xml");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comparing bytes also pins the writer's layout, so a change to indentation or attribute order
    // in the output needs the shipped file rewritten to match.
    EXPECT_EQ(written.readAll(), bytes);
}

} // namespace
