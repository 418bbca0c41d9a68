#include "lang/language.h"

#include "app/clock.h"
#include "lang/catalogue.h"
#include "settings/settings.h"
#include "support/files.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The number of the setting that holds the chosen language. Its value counts from 1, while
// SwitchLanguage takes an index from 0.
constexpr int kCurentLanguage = 1000;

// A Lang/ folder with its list, the settings and the four catalogues bound as the program binds them.
struct LanguageFixture : ::testing::Test {
    // Members are built in the order written and destroyed in reverse. The folder and settings
    // must come before language, which is built from them, and language goes before the catalogues
    // bound to it.
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{clock};
    Catalogue main;
    Catalogue received{Catalogue::Which::ReceivedMessageWindow};
    Catalogue sent{Catalogue::Which::SendMessageWindow};
    Catalogue file{Catalogue::Which::ReceiveFileWindow};
    Language language{settings, dir.path()};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Binds a section of the language file to a catalogue through a key prefix. The rest of
        // the key is the entry number, so "10010" under prefix "100" fills entry 10, and "3000"
        // under "300" fills entry 0.
        language.AddCatalogue("Resource", "100", main);
        language.AddCatalogue("MesajPrimitForm", "300", received);
        language.AddCatalogue("MesajTrimisForm", "400", sent);
        language.AddCatalogue("PrimescFileForm", "500", file);
    }
    void Write(const QString& name, const QByteArray& text) { WriteAll(dir.filePath(name), text); }
    // Stores the number, counted from 1, and applies it directly, without the index check in
    // SwitchLanguage. This lets a test choose any number.
    void Use(int number) {
        settings.SetSetting(kCurentLanguage, number);
        language.ApplyLanguage();
    }
};

// The order is that of the file, not of the alphabet, and the section names themselves are not
// shown. A missing Name or Title becomes "Romana" separately: [b] has the title "Deutsch" but the
// name "Romana".
TEST_F(LanguageFixture, ListsTheLanguagesInSectionOrderWithDefaults) {
    Write("Language.ini",
          "\xEF\xBB\xBF[zzz]\nName=English\nTitle=English\t(EN)\n[aaa]\n[b]\nTitle=Deutsch\n");
    language.LoadLanguageList();
    EXPECT_EQ(language.Names(), (QStringList{"English", "Romana", "Romana"}));
    EXPECT_EQ(language.Titles(), (QStringList{"English\t(EN)", "Romana", "Deutsch"}));
}

// Neither a missing file nor an empty one is an error. With no languages listed, the path still
// falls back to the built-in language's file.
TEST_F(LanguageFixture, AMissingOrEmptyListHasNoLanguages) {
    language.LoadLanguageList();
    EXPECT_EQ(language.Count(), 0);
    Write("Language.ini", "");
    language.LoadLanguageList();
    EXPECT_EQ(language.Count(), 0);
    EXPECT_EQ(QFileInfo(language.LanguageFilePath()).fileName(), "Romana.ini");
}

TEST_F(LanguageFixture, TheFileFollowsTheStoredNumber) {
    Write("Language.ini", "[1]\nName=Romana\n[2]\nName=English\n[3]\nName=../../etc/passwd\n[4]\nName=\n");
    language.LoadLanguageList();
    const struct {
        int number;
        const char* file;
    } cases[] = {
        {1, "Romana.ini"}, {2, "English.ini"}, {5, "Romana.ini"},
        {0, "Romana.ini"}, {-3, "Romana.ini"}, {4, "Romana.ini"}, // an empty name
    };
    // The path follows the setting at each call, with no ApplyLanguage in between. Numbers outside
    // 1 to 4 and the empty fourth name all lead to "Romana.ini".
    for (const auto& c : cases) {
        settings.SetSetting(kCurentLanguage, c.number);
        EXPECT_EQ(language.LanguageFilePath(), QDir(dir.path()).filePath(c.file)) << c.number;
    }
    // A name that climbs out of Lang/ stays a plain name inside it.
    settings.SetSetting(kCurentLanguage, 3);
    // Only the folder is checked, not the file name that is left. The "../../" in the name must
    // not move the path out of the language folder.
    EXPECT_EQ(QFileInfo(language.LanguageFilePath()).absolutePath(),
              QFileInfo(dir.path()).absoluteFilePath());
    settings.SetSetting(kCurentLanguage, QStringLiteral("not a number"));
    EXPECT_EQ(QFileInfo(language.LanguageFilePath()).fileName(), "Romana.ini");
}

TEST_F(LanguageFixture, NumberedKeysFillTheirCatalogues) {
    Write("Language.ini", "[1]\nName=Romana\n[2]\nName=English\n");
    Write("English.ini", "[Resource]\n"
                         "10010=Message--> [ %s ] : %s\n"
                         "1001=%s joined the network. %s\n"
                         "100011=wrong: three-digit prefix plus 011\n"
                         "10080=past the end\n"
                         "100-1=before the start\n"
                         "100+0=a sign %s is no digit %s\n"
                         "100 0=nor a space %s %s\n"
                         "1000000=nor a leading zero %s %s\n"
                         "[MesajPrimitForm]\n3000=Private message from %s\n"
                         "[MesajTrimisForm]\n4002=Enter = Send\n"
                         "[PrimescFileForm]\n5004=&Close\n5005=--- FILE NOT AVAILABLE ---\n");
    language.LoadLanguageList();
    Use(2);
    EXPECT_EQ(main(10), "Message--> [ %s ] : %s");
    EXPECT_EQ(main(1), "%s joined the network. %s");
    EXPECT_EQ(main(11), Catalogue::BuiltIn(11));
    EXPECT_EQ(main(0), Catalogue::BuiltIn(0));
    EXPECT_EQ(main.Text(80), QString());
    EXPECT_EQ(received(0), "Private message from %s");
    EXPECT_EQ(sent(2), "Enter = Send");
    EXPECT_EQ(file(4), "&Close");
    EXPECT_EQ(file(5), "--- FILE NOT AVAILABLE ---");
}

// A hostile or careless file cannot make formatting read arguments that are not there.
TEST_F(LanguageFixture, EntriesWhosePlaceholdersDifferKeepTheBuiltInText) {
    // Formatting takes its arguments by position and kind, so a text is accepted only if its
    // placeholders match the built-in ones in number, kind and order. An extra "%s", or one
    // standing where a number is passed, would read a wrong argument.
    Write("Language.ini", "[1]\nName=Test\n");
    Write("Test.ini", "[Resource]\n"
                      "1000=Welcome to %s, %s\n"           // same placeholders: taken
                      "1004=%s left the network, 100%%\n"  // an escaped percent sign is no placeholder
                      "1002=%s joined\n"                   // one fewer
                      "1003=%s %s opened a private chat\n" // one more
                      "10025=Users:%s\n"                   // another kind
                      "10069=%d ms from %s\n"              // another order
                      "10053=%s\n"                         // where there was none
                      "10013=%S changed nick: %s\n"        // upper case is not filled by the formatting
                      "10012=%s got it. %s is %s [ %s ] %s\n");
    language.LoadLanguageList();
    Use(1);
    EXPECT_EQ(main(0), "Welcome to %s, %s");
    EXPECT_EQ(main(4), "%s left the network, 100%%");
    // Rejection works entry by entry: these seven keep their built-in text although entries 0 and
    // 4 of the same file were taken.
    for (const int n : {2, 3, 25, 69, 53, 13, 12})
        EXPECT_EQ(main(n), Catalogue::BuiltIn(n)) << n;
}

TEST_F(LanguageFixture, SectionsAndKeysMatchWithoutLetterCase) {
    Write("Language.ini", "[X]\nNAME=English\n");
    // The list says "English" but the file on disk is "ENGLISH.INI", so the file name too must be
    // found without regard to letter case, even where the file system tells cases apart.
    Write("ENGLISH.INI", "[resource]\n1000=Welcome to %s, %s\n[MAIN]\ntabusers.CAPTION=Chat\n");
    language.LoadLanguageList();
    Use(1);
    EXPECT_EQ(main(0), "Welcome to %s, %s");
    EXPECT_EQ(language.WindowText("main", "TabUsers.Caption"), QString("Chat"));
    // Without a fallback a missing caption is nullopt, so a caller can tell it from an empty one.
    // With a third argument that text is returned instead.
    EXPECT_EQ(language.WindowText("Main", "TabNet.Caption"), std::nullopt);
    EXPECT_EQ(language.WindowText("Main", "TabNet.Caption", "Retea"), "Retea");
}

// Switching overlays the new file on the texts in force; only the built-in language puts them back.
TEST_F(LanguageFixture, WhatAFileLacksKeepsTheTextsInForce) {
    Write("Language.ini", "[1]\nName=Romana\n[2]\nName=English\n[3]\nName=Partial\n[4]\nName=Missing\n");
    Write("English.ini", "[Main]\nTabNet.Caption=Network\nToolSterge.Hint=Clear\nEmpty.Caption=Gol\n"
                         "[Resource]\n10071=-Today-\n10027=Messages [%d]\n");
    Write("Partial.ini", "[Main]\nTabNet.Caption=Netz\nEmpty.Caption=\n");
    language.LoadLanguageList();

    // The steps build on one another. English sets all the texts, and Partial then replaces only
    // TabNet.Caption, so "-Today-" and "Clear" are still the English ones.
    Use(2);
    Use(3); // no Resource section, no ToolSterge key
    EXPECT_EQ(main(71), "-Today-");
    EXPECT_EQ(language.WindowText("Main", "TabNet.Caption"), QString("Netz"));
    EXPECT_EQ(language.WindowText("Main", "ToolSterge.Hint"), QString("Clear"));
    EXPECT_EQ(language.WindowText("Main", "Empty.Caption"), QString("Gol")); // an empty value blanks nothing

    // A listed language whose file does not exist changes nothing, so the mixture of English and
    // Partial stays.
    Use(4); // no file at all
    EXPECT_EQ(main(27), "Messages [%d]");
    EXPECT_EQ(language.WindowText("Main", "TabNet.Caption"), QString("Netz"));

    // Choosing Romana drops the overlaid texts even though it has no file here. Window captions
    // have no built-in text in Language, so they go back to nullopt.
    Use(1); // the built-in language, without a file of its own
    EXPECT_EQ(main(71), Catalogue::BuiltIn(71));
    EXPECT_EQ(main(27), Catalogue::BuiltIn(27));
    EXPECT_EQ(language.WindowText("Main", "TabNet.Caption"), std::nullopt);
}

// For the built-in language the reset comes first and its file is laid over it. English changes
// entries 71 and 72, and Romana.ini supplies only 72; without the reset, 71 would stay "-Today-".
TEST_F(LanguageFixture, ABuiltInLanguageFileStillApplies) {
    Write("Language.ini", "[1]\nName=Romana\n[2]\nName=English\n");
    Write("English.ini", "[Resource]\n10071=-Today-\n10072=Channel added to favourites\n");
    Write("Romana.ini", "[Resource]\n10072=Canal pus la favorite\n");
    language.LoadLanguageList();
    Use(2);
    Use(1);
    EXPECT_EQ(main(71), Catalogue::BuiltIn(71)); // back to the program's own first
    EXPECT_EQ(main(72), "Canal pus la favorite");
}

TEST_F(LanguageFixture, SwitchingStoresTheChoiceAtOnceAndTellsTheWindows) {
    Write("Language.ini", "[1]\nName=Romana\n[2]\nName=English\n");
    Write("English.ini", "[Resource]\n10071=-Today-\n");
    language.LoadLanguageList();
    QSignalSpy changed(&language, &Language::languageChanged);

    // Index 1 is the second language and is stored as number 2. The setting, the texts and the
    // signal are all in place when the call returns.
    language.SwitchLanguage(1);
    EXPECT_EQ(settings.GetInt(kCurentLanguage), 2);
    EXPECT_EQ(main(71), "-Today-");
    EXPECT_EQ(changed.count(), 1);

    // With two languages, -1 and 2 are the nearest indexes outside the list. They must leave the
    // stored number alone and send no signal, so the windows do not redraw for nothing.
    for (const int outside : {-1, 2, 99})
        language.SwitchLanguage(outside);
    EXPECT_EQ(settings.GetInt(kCurentLanguage), 2);
    EXPECT_EQ(changed.count(), 1);

    language.SwitchLanguage(0);
    EXPECT_EQ(settings.GetInt(kCurentLanguage), 1);
    EXPECT_EQ(main(71), Catalogue::BuiltIn(71));
}

// Unlike the file path, the title has no fallback to Romana: a number outside the list gives an
// empty text.
TEST_F(LanguageFixture, TheCurrentTitleOnlyWithinTheList) {
    Write("Language.ini", "[1]\nTitle=Romana\n[2]\nName=English\nTitle=English\t\tUK\n");
    language.LoadLanguageList();
    const struct {
        int number;
        const char* title;
    } cases[] = {{1, "Romana"}, {2, "English\t\tUK"}, {3, ""}, {0, ""}, {-1, ""}};
    for (const auto& c : cases) {
        settings.SetSetting(kCurentLanguage, c.number);
        EXPECT_EQ(language.CurrentTitle(), c.title) << c.number;
    }
    // Each tab becomes the given number of spaces, whatever its column: two tabs at 6 make 12
    // spaces, one tab at 8 makes 8.
    EXPECT_EQ(Language::ButtonCaption("English\t\tUK", 6), "English            UK");
    EXPECT_EQ(Language::ButtonCaption("English\tUK", 8), "English        UK");
}

// The half is the count divided by two and rounded up, so 13 gives 7 and 21 gives 11. The breaks
// fall where the item's index plus one leaves 1 when divided by the half. Early items are exempt:
// in a list of 13, item 7 would fit (8 mod 7 is 1), yet no break is expected there.
TEST(Language, MenuColumnsBreakHalfWayInLongLists) {
    const struct {
        int count;
        std::vector<int> starts;
    } cases[] = {
        {2, {}},    {11, {}}, {12, {}}, // item 11 of 12: 12 mod 6 is 0
        {13, {}},                       // 12 mod 7 is 5
        {21, {11}},                     // half 11: 12 mod 11 is 1
        {22, {11}},                     // 12 mod 11 is 1
        {30, {15}},                     // half 15: item 15 (16 mod 15 is 1)
        {40, {20}},                     // half 20: item 20
    };
    for (const auto& c : cases) {
        std::vector<int> starts;
        // Asks about each item and collects the breaks, so one too many fails just as a missing
        // one does.
        for (int i = 0; i < c.count; ++i)
            if (Language::StartsMenuColumn(i, c.count))
                starts.push_back(i);
        EXPECT_EQ(starts, c.starts) << c.count;
    }
}

} // namespace
