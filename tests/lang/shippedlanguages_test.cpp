/*
 * Checks the language files under data/Lang against the code that uses them, from the plain
 * entries up to a running core. The first two tests read the files straight through IniDocument,
 * the second holding them against the built-in Catalogue texts. The last copies them into a
 * temporary folder, starts a ChatCore on it and looks at the texts its parts then show. The tests
 * share nothing but the path, so their order does not matter.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "lang/catalogue.h"
#include "lang/inidocument.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

const QString kShipped = QStringLiteral(VELK_SOURCE_DIR "/data/Lang/");

TEST(ShippedLanguages, TheListOffersRomanaThenEnglish) {
    const IniDocument list = IniDocument::FromFile(kShipped + "Language.ini");
    ASSERT_EQ(list.SectionNames().size(), 2);
    const QString first = list.SectionNames()[0], second = list.SectionNames()[1];
    EXPECT_EQ(list.Value(first, "Name"), QString("Romana"));
    EXPECT_EQ(list.Value(second, "Name"), QString("English"));
    EXPECT_EQ(list.Value(second, "Title"), QString("English"));
}

// Every entry of the four catalogues is translated, with the placeholders of its built-in text.
TEST(ShippedLanguages, EnglishTranslatesEveryCatalogueEntryKeepingItsPlaceholders) {
    const IniDocument english = IniDocument::FromFile(kShipped + "English.ini");
    const struct {
        Catalogue::Which which;
        const char* section;
        const char* prefix;
    } catalogues[] = {
        {Catalogue::Which::Main, "Resource", "100"},
        {Catalogue::Which::ReceivedMessageWindow, "MesajPrimitForm", "300"},
        {Catalogue::Which::SendMessageWindow, "MesajTrimisForm", "400"},
        {Catalogue::Which::ReceiveFileWindow, "PrimescFileForm", "500"},
    };
    // Written the same way in both languages.
    const std::set<QString> same = {"Beep--> [%s]", "Inbox {%d}", "Outbox {%d}", "Computer--", "Logon--"};
    for (const auto& c : catalogues) {
        const Catalogue builtIn(c.which);
        for (int n = 0; n < builtIn.Size(); ++n) {
            // The number follows the prefix without padding: entry 7 of the Main catalogue is
            // looked up as "1007" and entry 35 as "10035".
            const QString key = QLatin1String(c.prefix) + QString::number(n);
            const std::optional<QString> text = english.Value(QLatin1String(c.section), key);
            // An ASSERT, because the checks below dereference the text; a missing or empty entry
            // ends the test at its key.
            ASSERT_TRUE(text && !text->isEmpty()) << key.toStdString();
            EXPECT_EQ(Catalogue::Placeholders(*text), Catalogue::Placeholders(builtIn(n)))
                << key.toStdString();
            // A text equal to the built-in one counts as untranslated unless it is listed above.
            if (!same.count(builtIn(n))) {
                EXPECT_NE(*text, builtIn(n)) << key.toStdString();
            }
            // Blanks at either end belong to the text: kept by the quotes round the value.
            EXPECT_EQ(text->startsWith(u' '), builtIn(n).startsWith(u' ')) << key.toStdString();
            EXPECT_EQ(text->endsWith(u' '), builtIn(n).endsWith(u' ')) << key.toStdString();
        }
    }
}

// The program's core reads the shipped files: the list at start, the stored language, all four catalogues,
// the mode names behind the tray tip and the user information.
TEST(ShippedLanguages, TheCoreStartsInTheStoredLanguage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir().mkpath(folder.filePath("Lang"));
    for (const QString& name : QDir(kShipped).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kShipped + name, folder.filePath("Lang/" + name)));
    ManualClock clock;
    ChatCore core(folder.path(), clock);
    // A spy records only signals emitted after it is made, so it has to come before ApplyLanguage.
    QSignalSpy tip(&core.localUser(), &LocalUser::trayHintChanged);
    // The choice must be stored before the language is applied; with 2 here the texts below come
    // out in English.
    core.settings().SetSetting(1000, 2);
    core.language().LoadLanguageList();
    core.language().ApplyLanguage();

    EXPECT_EQ(core.catalogue()(35), "Here");
    EXPECT_EQ(core.privateMessages().receiveWindowTexts()(0), "Private Message from %s");
    EXPECT_EQ(core.privateMessages().sendWindowTexts()(0), "Private message");
    EXPECT_EQ(core.downloads().windowTexts()(Downloads::Speed), "Speed %s");
    EXPECT_EQ(core.localUser().ModeName(2), "Busy");
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_TRUE(tip.constLast().at(0).toString().contains("\"Here\""))
        << tip.constLast().at(0).toString().toStdString();

    // Switching works on parts that already exist: entry 35 turns from "Here" to "Aici" without a
    // new core.
    core.language().SwitchLanguage(0);
    EXPECT_EQ(core.catalogue()(35), "Aici");
    EXPECT_EQ(core.downloads().windowTexts()(Downloads::Speed), "Viteza %s");
}

} // namespace
