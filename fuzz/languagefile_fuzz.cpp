// Feeds arbitrary bytes to the language file reader, as a language file and as the list of languages, and
// applies them to the four catalogues: reading stays bounded and no catalogue entry ends up with other
// placeholders than its built-in text.
#include "app/clock.h"
#include "lang/catalogue.h"
#include "lang/inidocument.h"
#include "lang/language.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// A memory-backed folder when there is one.
QString LangFolder() {
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/velk-language-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/velk-language-fuzz-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ManualClock clock;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckBounds(IniDocument::FromBytes(bytes));

    // The same bytes as the list and as every language it may name; also behind a fixed list.
    const QString folder = LangFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Write(folder + QStringLiteral("Language.ini"), bytes);
    Write(folder + QStringLiteral("Test.ini"), bytes);

    Settings settings(clock);
    Catalogue main;
    Catalogue received(Catalogue::Which::ReceivedMessageWindow);
    Catalogue sent(Catalogue::Which::SendMessageWindow);
    Catalogue file(Catalogue::Which::ReceiveFileWindow);
    Language language(settings, folder);
    language.AddCatalogue(QStringLiteral("Resource"), QStringLiteral("100"), main);
    language.AddCatalogue(QStringLiteral("MesajPrimitForm"), QStringLiteral("300"), received);
    language.AddCatalogue(QStringLiteral("MesajTrimisForm"), QStringLiteral("400"), sent);
    language.AddCatalogue(QStringLiteral("PrimescFileForm"), QStringLiteral("500"), file);
    language.LoadLanguageList();
    if (language.Count() > Language::kMaxLanguages)
        std::abort();
    for (int item = 0; item < std::min(language.Count(), 3); ++item) {
        language.SwitchLanguage(item);
        // Whatever the name, the file read is one of Lang/.
        if (QFileInfo(language.LanguageFilePath()).absolutePath() != QDir(folder).absolutePath())
            std::abort();
    }
    Write(folder + QStringLiteral("Language.ini"), "[1]\nName=Test\n");
    language.LoadLanguageList();
    language.SwitchLanguage(0);

    Catalogue fresh[] = {Catalogue(), Catalogue(Catalogue::Which::ReceivedMessageWindow),
                         Catalogue(Catalogue::Which::SendMessageWindow),
                         Catalogue(Catalogue::Which::ReceiveFileWindow)};
    const Catalogue* applied[] = {&main, &received, &sent, &file};
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < applied[c]->Size(); ++n) {
            const QString text = applied[c]->Text(n);
            if (text.isEmpty() || text.size() > IniDocument::kMaxValueChars ||
                Catalogue::Placeholders(text) != Catalogue::Placeholders(fresh[c].Text(n)))
                std::abort();
        }
    return 0;
}
