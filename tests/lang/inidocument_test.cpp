/*
 * Pins down how IniDocument turns bytes into sections, keys and values. A table of small files
 * goes through FromBytes and Value, covering encodings, quotes, comments, duplicates and cuts. A
 * second test looks at the lists of sections and entries, and a third at the limits on size and
 * number and at paths that cannot be read as a file. The expected lengths come from the class's
 * own constants, so changing a limit does not by itself call for new numbers here.
 */
#include "lang/inidocument.h"

#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One file and one lookup in it, with the names in UTF-8. A nullopt means the key must not be
// found, which is not the same as a key whose value is empty.
struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

TEST(IniDocument, ReadsProfileFilesTheWayTheSystemDoes) {
    const QString longValue(IniDocument::kMaxValueChars + 500, u'x');
    // A value of characters outside the basic plane, cut where a pair would be split.
    QString pairs;
    for (int i = 0; i < IniDocument::kMaxValueChars; ++i)
        pairs += QString::fromUcs4(U"\U0001F600");
    // Each of these characters takes two UTF-16 units, so a cut at an odd limit lands inside a
    // pair and must step back by one. With a limit of 5, for example, two whole characters or 4
    // units would remain. The expectation holds only while kMaxValueChars is odd.
    const QString pairsCut = pairs.left(IniDocument::kMaxValueChars - 1);
    // Longer than any key the document keeps. The table stores just a pointer to these bytes, so
    // the array has to outlive it.
    const QByteArray longKey(300, 'k');
    // Some literals are split because a hex escape runs on through following hex digits: "\x98"
    // joined to "ection" would swallow the "ec". Files with NUL bytes give their length, 16 or 10,
    // as they would otherwise end at the first NUL.
    const ReadCase cases[] = {
        {"a plain key", "[Main]\nTabUsers.Caption=Chat\n", "Main", "TabUsers.Caption", "Chat"},
        {"section and key ignore letter case", "[MAIN]\nTABUSERS.CAPTION=Chat\n", "main", "tabusers.caption",
         "Chat"},
        {"non-ASCII names ignore case too",
         "[\xc8\x98"
         "ection]\n\xc3\x8e"
         "nchide=x\n",
         "\xc8\x99"
         "ection",
         "\xc3\xae"
         "nchide",
         "x"},
        {"a UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[Main]\nIesire2.Caption=Exit\n",
         "Main", "Iesire2.Caption", "Exit"},
        {"UTF-8 without a mark", "[Main]\nIesire2.Caption=Ie\xc8\x99ire\n", "Main", "Iesire2.Caption",
         QString::fromUtf8("Ie\xc8\x99ire")},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE[\0M\0]\0\n\0k\0=\0v\0", 16), "M", "k", "v"},
        {"Windows line ends", "[Main]\r\nA=one\r\nB=two\r\n", "Main", "B", "two"},
        {"blanks round name, sign and value", "  [ Main ]  \n  A  =  one two  \n", "Main", "A", "one two"},
        {"matching quotes go", "[M]\nA=\"  padded  \"\n", "M", "A", "  padded  "},
        {"single quotes too", "[M]\nA='x'\n", "M", "A", "x"},
        {"a quote at one end stays", "[M]\nA=Adauga \"%s:\"\n", "M", "A", "Adauga \"%s:\""},
        {"quotes of two kinds stay", "[M]\nA=\"x'\n", "M", "A", "\"x'"},
        {"a lone quote stays", "[M]\nA=\"\n", "M", "A", "\""},
        {"the value runs past further equals signs", "[M]\nA=b=c\n", "M", "A", "b=c"},
        {"an empty value is there", "[M]\nA=\n", "M", "A", ""},
        {"a comment is no key", "[M]\n;A=1\n", "M", ";A", std::nullopt},
        {"a line without equals sign is no key", "[M]\nA\n", "M", "A", std::nullopt},
        {"a line with no name is no key", "[M]\n=1\n", "M", "", std::nullopt},
        {"keys before any section are not read", "A=1\n[M]\n", "M", "A", std::nullopt},
        {"the first of two keys wins", "[M]\nA=1\na=2\n", "M", "A", "1"},
        {"the first of two sections wins", "[M]\nA=1\n[m]\nA=2\nB=3\n", "M", "A", "1"},
        {"a repeated section is not read", "[M]\nA=1\n[m]\nB=3\n", "M", "B", std::nullopt},
        {"an unclosed section header", "[M\nA=1\n", "M", "A", "1"},
        {"text after the closing bracket", "[M] ; note\nA=1\n", "M", "A", "1"},
        {"old Mac line ends", "[M]\rA=1\rB=2", "M", "B", "2"},
        {"no line end at the end", "[M]\nA=1", "M", "A", "1"},
        {"control characters go, tabs stay", "[M]\nA=a\x01\x1b[2Jb\tc\n", "M", "A", "a[2Jb\tc"},
        {"a NUL inside a value goes", QByteArray("[M]\nA=a\0b\n", 10), "M", "A", "ab"},
        {"invalid UTF-8 reads as replacement characters",
         "[M]\nA=\xff\xfe"
         "a\n",
         "M", "A", QString(QChar::ReplacementCharacter) + QChar(QChar::ReplacementCharacter) + u'a'},
        {"an over-long value is cut", "[M]\nA=" + longValue.toUtf8() + "\nB=1\n", "M", "A",
         longValue.left(IniDocument::kMaxValueChars)},
        {"the line after an over-long value is read", "[M]\nA=" + longValue.toUtf8() + "\nB=1\n", "M", "B",
         "1"},
        {"a cut never splits a character", "[M]\nA=" + pairs.toUtf8() + "\n", "M", "A", pairsCut},
        {"an over-long key is no key", "[M]\n" + longKey + "=1\n", "M", longKey.constData(), std::nullopt},
        {"a missing section", "[M]\nA=1\n", "N", "A", std::nullopt},
        {"an empty file", "", "M", "A", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        const IniDocument document = IniDocument::FromBytes(c.file);
        EXPECT_EQ(document.Value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected)
            << c.name;
    }
}

// A repeated section shows up again in SectionNames, but Entries reads the first one. The key
// "name" is dropped as a repeat of "Name", letter case aside, which leaves two entries.
TEST(IniDocument, ListsSectionsInFileOrderAndEntriesOnce) {
    const IniDocument document =
        IniDocument::FromBytes("[English]\nName=English\nname=Other\nTitle=English\n[Romana]\n[English]\n");
    EXPECT_EQ(document.SectionNames(), (QStringList{"English", "Romana", "English"}));
    const QList<IniDocument::Entry> entries = document.Entries(QStringLiteral("ENGLISH"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], IniDocument::Entry("Name", "English"));
    EXPECT_EQ(entries[1], IniDocument::Entry("Title", "English"));
    // A section without keys still exists, so HasSection and an empty entry list have to be told
    // apart.
    EXPECT_TRUE(document.HasSection(QStringLiteral("romana")));
    EXPECT_TRUE(document.Entries(QStringLiteral("Romana")).isEmpty());
}

// Whatever lies in Lang/, reading it stays within fixed bounds.
TEST(IniDocument, HugeAndCrowdedFilesStayBounded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A file far past the limit: what lies beyond the first bytes is never read.
    QByteArray big = "[M]\nA=first\n";
    // The semicolons form a single comment line as long as the whole limit. With the 12 bytes
    // before them, the limit is reached inside that line, so key B lies wholly beyond it.
    big += QByteArray(IniDocument::kMaxFileBytes, ';');
    big += "\nB=beyond\n";
    const QString bigPath = dir.filePath(QStringLiteral("big.ini"));
    WriteAll(bigPath, big);
    const IniDocument fromBig = IniDocument::FromFile(bigPath);
    EXPECT_EQ(fromBig.Value("M", "A"), QString("first"));
    EXPECT_EQ(fromBig.Value("M", "B"), std::nullopt);

    // One line of the whole size.
    const IniDocument oneLine =
        IniDocument::FromBytes("[M]\nA=" + QByteArray(IniDocument::kMaxFileBytes, 'v'));
    // The key survives although its line has no end and runs to the limit; only the value is
    // shortened.
    EXPECT_EQ(oneLine.Value("M", "A")->size(), IniDocument::kMaxValueChars);

    // More sections and keys than kept.
    QByteArray sections;
    // Names run from S0 upwards, so the last section kept is S(kMaxSections - 1) and
    // S(kMaxSections) is the first one dropped. The checks below look at both the count and that
    // first dropped name.
    for (int i = 0; i < IniDocument::kMaxSections + 100; ++i)
        sections += "[S" + QByteArray::number(i) + "]\nk=v\n";
    const IniDocument manySections = IniDocument::FromBytes(sections);
    EXPECT_EQ(manySections.SectionNames().size(), IniDocument::kMaxSections);
    EXPECT_TRUE(manySections.Value("S0", "k"));
    EXPECT_FALSE(manySections.Value(QStringLiteral("S%1").arg(IniDocument::kMaxSections), "k"));

    QByteArray keys = "[M]\n";
    // The names must differ, since a repeated key would not add to the count. As with the
    // sections, the earliest are kept.
    for (int i = 0; i < IniDocument::kMaxKeys + 100; ++i)
        keys += "k" + QByteArray::number(i) + "=v\n";
    const IniDocument manyKeys = IniDocument::FromBytes(keys);
    EXPECT_EQ(manyKeys.Entries("M").size(), IniDocument::kMaxKeys);
    EXPECT_FALSE(manyKeys.Value(QStringLiteral("M"), QStringLiteral("k%1").arg(IniDocument::kMaxKeys)));

    // Reading reports no error of its own: a path that cannot be read gives a document without
    // sections, the same as an empty file.
    EXPECT_TRUE(IniDocument::FromFile(dir.filePath(QStringLiteral("missing.ini"))).SectionNames().isEmpty());
    EXPECT_TRUE(IniDocument::FromFile(dir.path()).SectionNames().isEmpty()); // a folder, not a file
}

} // namespace
