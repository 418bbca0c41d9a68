/*
 * Checks the two steps that turn a received name into a path to write to. Plain makes a single
 * file name out of any bytes or text, and FreeName finds a variant of a path that a given
 * predicate does not report as taken. Results are compared with tables, and what Plain returns
 * must also pass ExpectPlain, which holds the rules common to all names.
 */
#include "files/safefilename.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The received name is kept as bytes, since some cases are not valid UTF-8 or contain a NUL.
struct NameCase {
    const char* name;
    QByteArray received;
    QString expected;
};

// What every result must be, whatever came in: a name of this folder and nothing else.
void ExpectPlain(const QString& name, const char* label) {
    EXPECT_FALSE(name.isEmpty()) << label;
    EXPECT_FALSE(name.contains(u'/')) << label;
    EXPECT_FALSE(name.contains(u'\\')) << label;
    EXPECT_FALSE(name.startsWith(u'.')) << label;
    EXPECT_NE(name, "..") << label;
    // The limit counts UTF-8 bytes, not characters, so the name is measured after encoding.
    EXPECT_LE(name.toUtf8().size(), SafeFileName::kMaxBytes) << label;
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << label; // no half characters
    // Format characters are refused as well as control ones: U+202E, for one, reverses how the
    // rest of a name is displayed.
    for (const QChar c : name)
        EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) << label;
}

TEST(SafeFileName, HostileNamesBecomePlainNamesOfTheFolder) {
    const QString longBase = QString(300, u'a');
    // The 4 leaves room for ".txt" or ".jpg". With a limit of 200 the two-byte name keeps 196 / 2
    // = 98 characters before its extension.
    const QString cutBase = QString(SafeFileName::kMaxBytes - 4, u'a');
    // 150 two-byte characters: 300 bytes, cut to 200 bytes without splitting one.
    const QByteArray wide = QString(150, QChar(0x0219)).toUtf8();
    const QString wideCut = QString((SafeFileName::kMaxBytes - 4) / 2, QChar(0x0219));
    // Separators and control characters become underscores, leading dots and blanks are dropped,
    // and "file" stands in when nothing is left. So "..\..\x" turns into ".._.._x" and then
    // "_.._x". The NUL case passes its length of 7, as the text would otherwise end at the NUL.
    // Literals are split after some hex escapes because a following letter such as c or b would be
    // read as another hex digit.
    const NameCase cases[] = {
        {"an ordinary name stays", "a.txt", "a.txt"},
        {"a picture name stays", "PictureAna.jpg", "PictureAna.jpg"},
        {"angle brackets are fine here", "Picture<nick>.jpg", "Picture<nick>.jpg"},
        {"inner blanks and dots stay", "my file.tar.gz", "my file.tar.gz"},
        {"UTF-8 stays",
         "\xc8\x99"
         "coal\xc4\x83.txt",
         QString::fromUtf8("\xc8\x99"
                           "coal\xc4\x83.txt")},
        {"parent folder", "..", "file"},
        {"current folder", ".", "file"},
        {"only dots", ".....", "file"},
        {"empty", "", "file"},
        {"only blanks", "   ", "file"},
        {"an absolute path", "/etc/passwd", "_etc_passwd"},
        {"climbing out", "a/../../x", "a_.._.._x"},
        {"a Windows path", "C:\\Windows\\win.ini", "C:_Windows_win.ini"},
        {"climbing with backslashes", "..\\..\\x", "_.._x"},
        {"hidden", ".bashrc", "bashrc"},
        {"hidden behind blanks", "  .profile ", "profile"},
        {"a NUL byte", QByteArray("a\0b.txt", 7), "a_b.txt"},
        {"control bytes", "a\r\nb\tc\x1b[31m.txt", "a__b_c_[31m.txt"},
        {"DEL",
         "a\x7f"
         "b",
         "a_b"},
        {"a right-to-left override hiding .exe", "a\xe2\x80\xaetxt.exe", "a_txt.exe"},
        {"a line separator",
         "a\xe2\x80\xa8"
         "b",
         "a_b"},
        {"bytes that are not UTF-8", "\xff\xfe.txt", QString::fromUtf8("\xff\xfe.txt")},
        {"too long, the extension kept", (longBase + ".txt").toUtf8(), cutBase + ".txt"},
        {"too long without extension", longBase.toUtf8(), QString(SafeFileName::kMaxBytes, u'a')},
        {"too long, cut at a character", wide + ".jpg", wideCut + ".jpg"},
    };
    for (const NameCase& c : cases) {
        const QString name = SafeFileName::Plain(c.received);
        EXPECT_EQ(name, c.expected) << c.name;
        // Run on the table's results too, so that an expected text which itself breaks a rule is
        // caught.
        ExpectPlain(name, c.name);
    }
}

TEST(SafeFileName, OddCutsStillGivePlainNames) {
    // A long name of three-byte characters whose byte limit falls inside one, and a huge extension.
    const QString threes = QString(100, QChar(0x20AC));
    // No exact result is asked for here, just the rules. With 200 bytes, 66 three-byte characters
    // fit and the limit falls inside the 67th. The extension in "x." + threes is longer than the
    // limit by itself.
    for (const QString& received : {threes, threes + ".txt", "x." + threes, QString(70, u'.') + threes,
                                    QString(250, u' ') + "a", "a" + QString(250, QChar(0x202E))}) {
        ExpectPlain(SafeFileName::Plain(received), qPrintable(received.left(8)));
    }
    // The second argument replaces "file" as the name used when nothing is left.
    EXPECT_EQ(SafeFileName::Plain(QString(), "Ana"), "Ana");
    EXPECT_EQ(SafeFileName::Plain(QStringLiteral("../.."), "user"), "_.."); // a nick as a sub-folder
}

struct FreeCase {
    const char* name;
    QString path;
    QStringList taken;
    // Empty when no free name was found within the allowed tries.
    std::optional<QString> expected;
};

TEST(SafeFileName, FreeNameCountsUpFromTwoBeforeTheExtension) {
    const FreeCase cases[] = {
        {"free already", "/in/a.txt", {}, "/in/a.txt"},
        {"taken", "/in/a.txt", {"/in/a.txt"}, "/in/a(2).txt"},
        {"two taken", "/in/a.txt", {"/in/a.txt", "/in/a(2).txt"}, "/in/a(3).txt"},
        {"a gap is used", "/in/a.txt", {"/in/a.txt", "/in/a(3).txt"}, "/in/a(2).txt"},
        {"the last extension only", "/in/b.tar.gz", {"/in/b.tar.gz"}, "/in/b.tar(2).gz"},
        {"no extension", "/in/README", {"/in/README"}, "/in/README(2)"},
        {"a dot in the folder is no extension", "/in.d/README", {"/in.d/README"}, "/in.d/README(2)"},
        {"a leading dot is no extension", "/in/.x", {"/in/.x"}, "/in/.x(2)"},
        {"the temporary picture", "/p/Temp/tmpVCTYR", {"/p/Temp/tmpVCTYR"}, "/p/Temp/tmpVCTYR(2)"},
    };
    for (const FreeCase& c : cases) {
        // The set plays the part of the disk, so none of these paths has to exist.
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        EXPECT_EQ(SafeFileName::FreeName(c.path, [&](const QString& p) { return taken.contains(p); }),
                  c.expected)
            << c.name;
    }
    int asked = 0;
    // The predicate calls every name taken and counts how often it is asked.
    EXPECT_EQ(SafeFileName::FreeName("/in/a", [&](const QString&) { return ++asked > 0; }), std::nullopt);
    // One question for the name as given, then one per numbered try; the bound is what ends the
    // search.
    EXPECT_EQ(asked, SafeFileName::kMaxFreeNameTries + 1);
}

} // namespace
