// Feeds arbitrary bytes to the language file reader, as the list of languages and as the language file
// chosen from it, and applies them to the four catalogues: reading stays bounded, the file chosen is always
// one of Lang/, and no catalogue entry ends up with other placeholders than its built-in text. Everything is
// read from memory; the files' own reading is IniDocument::FromFile, a bounded read around FromBytes.
#include "app/clock.h"
#include "lang/catalogue.h"
#include "lang/inidocument.h"
#include "lang/language.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kCurentLanguage = 1000;

void CheckBounds(const IniDocument& document) {
    if (document.SectionNames().size() > IniDocument::kMaxSections)
        std::abort();
    qsizetype keys = 0;
    for (const QString& section : document.SectionNames()) {
        if (section.size() > IniDocument::kMaxNameChars)
            std::abort();
        for (const IniDocument::Entry& entry : document.Entries(section)) {
            ++keys;
            if (entry.first.isEmpty() || entry.first.size() > IniDocument::kMaxNameChars ||
                entry.second.size() > IniDocument::kMaxValueChars)
                std::abort();
        }
    }
    if (keys > IniDocument::kMaxKeys)
        std::abort();
}

// The built-in texts' placeholders, worked out once: they are the same for every input.
struct BuiltIn {
    Catalogue::Which which;
    QStringList placeholders;

    explicit BuiltIn(Catalogue::Which w) : which(w) {
        const Catalogue fresh(w);
        for (int n = 0; n < fresh.Size(); ++n)
            placeholders << Catalogue::Placeholders(fresh.Text(n));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ManualClock clock;
    static const BuiltIn builtIn[] = {BuiltIn(Catalogue::Which::Main),
                                      BuiltIn(Catalogue::Which::ReceivedMessageWindow),
                                      BuiltIn(Catalogue::Which::SendMessageWindow),
                                      BuiltIn(Catalogue::Which::ReceiveFileWindow)};
    static const QString folder = QStringLiteral("/nonexistent/velk/Lang/");

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IniDocument document = IniDocument::FromBytes(bytes);
    CheckBounds(document);

    Settings settings(clock);
    Catalogue catalogues[] = {Catalogue(builtIn[0].which), Catalogue(builtIn[1].which),
                              Catalogue(builtIn[2].which), Catalogue(builtIn[3].which)};
    Language language(settings, folder);
    language.AddCatalogue(QStringLiteral("Resource"), QStringLiteral("100"), catalogues[0]);
    language.AddCatalogue(QStringLiteral("MesajPrimitForm"), QStringLiteral("300"), catalogues[1]);
    language.AddCatalogue(QStringLiteral("MesajTrimisForm"), QStringLiteral("400"), catalogues[2]);
    language.AddCatalogue(QStringLiteral("PrimescFileForm"), QStringLiteral("500"), catalogues[3]);

    // The bytes as the list, and as the file of each of the first languages it names in turn.
    language.LoadLanguageList(document);
    if (language.Count() > Language::kMaxLanguages)
        std::abort();
    for (int item = 0; item < std::min(language.Count(), 3); ++item) {
        settings.SetSetting(kCurentLanguage, item + 1);
        // Whatever the name, the file read is one of Lang/.
        if (QFileInfo(language.LanguageFilePath()).absolutePath() != QDir(folder).absolutePath())
            std::abort();
        language.ApplyLanguage(document);
    }
    // Behind a fixed list naming a language other than the built-in one, so nothing resets the texts.
    language.LoadLanguageList(IniDocument::FromBytes("[1]\nName=Test\n"));
    settings.SetSetting(kCurentLanguage, 1);
    language.ApplyLanguage(document);

    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < catalogues[c].Size(); ++n) {
            const QString text = catalogues[c].Text(n);
            if (text.isEmpty() || text.size() > IniDocument::kMaxValueChars ||
                Catalogue::Placeholders(text) != builtIn[c].placeholders.at(n))
                std::abort();
        }
    for (const QString& section : document.SectionNames())
        for (const IniDocument::Entry& entry : document.Entries(section))
            if (language.WindowText(section, entry.first).value_or(QStringLiteral("x")).isEmpty())
                std::abort(); // an empty value keeps the text in force
    return 0;
}
