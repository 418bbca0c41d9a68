#include "lang/language.h"

#include "files/safefilename.h"
#include "lang/catalogue.h"
#include "lang/inidocument.h"
#include "settings/settings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr int kCurentLanguage = 1000;

// The file of that name in the folder; a copy made on a system that ignores letter case may differ in it.
QString ExistingPath(const QString& folder, const QString& name) {
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return it.filePath();
    }
    // With no match the exact path goes back all the same; reading it then gives an empty
    // document.
    return exact;
}

QString FileNameOf(const QString& name) {
    // A name in Language.ini becomes part of a path: it stays a plain name of Lang/.
    const QString plain = SafeFileName::Plain(name, QString());
    return (plain.isEmpty() ? QLatin1String(Language::kBuiltInName) : plain) + QStringLiteral(".ini");
}

// The entry number n of a key written prefix + n, or -1. Case folding leaves digits as they are.
int EntryNumber(const QString& key, const QString& prefix) {
    if (!key.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QStringView digits = QStringView(key).mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 6 || (digits.size() > 1 && digits.front() == u'0'))
        return -1;
    int n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

Language::Language(Settings& settings, const QString& langDir, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_langDir(langDir.endsWith(QLatin1Char('/')) ? langDir : langDir + QLatin1Char('/')) {}

// Keeps the address of the catalogue, which must therefore outlive this object's use of it.
void Language::AddCatalogue(const QString& section, const QString& prefix, Catalogue& catalogue) {
    m_catalogues.append({section, prefix, &catalogue});
}

void Language::LoadLanguageList() {
    LoadLanguageList(IniDocument::FromFile(ExistingPath(m_langDir, QLatin1String(kListFileName))));
}

// Name and title are added together, so both lists have the same length and one number indexes
// both. A repeated section gives one more item with the first one's values, because Value finds
// the first.
void Language::LoadLanguageList(const IniDocument& list) {
    m_names.clear();
    m_titles.clear();
    const QString builtIn = QLatin1String(kBuiltInName);
    for (const QString& section : list.SectionNames()) {
        if (m_names.size() >= kMaxLanguages)
            break;
        m_names << list.Value(section, QStringLiteral("Name"), builtIn);
        m_titles << list.Value(section, QStringLiteral("Title"), builtIn);
    }
}

int Language::Current() const {
    return m_settings.GetInt(kCurentLanguage);
}

QString Language::LanguageFilePath() const {
    const int n = Current();
    const QString name = n >= 1 && n <= Count() ? FileNameOf(m_names.at(n - 1)) : FileNameOf(QString());
    return m_langDir + name;
}

bool Language::BuiltInSelected() const {
    // Compares the finished file name, not the number, so a number outside the list and a name
    // that comes out empty both count as the built-in language.
    return QFileInfo(LanguageFilePath())
               .fileName()
               .compare(QLatin1String(kBuiltInName) + QStringLiteral(".ini"), Qt::CaseInsensitive) == 0;
}

void Language::ApplyLanguage() {
    ApplyLanguage(IniDocument::FromFile(ExistingPath(m_langDir, QFileInfo(LanguageFilePath()).fileName())));
}

void Language::ApplyLanguage(const IniDocument& file) {
    // The reset comes before the overlay, so a file for the built-in language can still change the
    // texts. For other languages, what the file lacks stays from the language applied before.
    if (BuiltInSelected()) {
        m_windowTexts.clear();
        for (const Bound& bound : m_catalogues)
            bound.catalogue->Reset();
    }
    Overlay(file);
    Q_EMIT languageChanged();
}

void Language::Overlay(const IniDocument& file) {
    QSet<QString> seen;
    for (const QString& section : file.SectionNames()) {
        const QString folded = IniDocument::Fold(section);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        const QList<IniDocument::Entry> entries = file.Entries(section);
        if (entries.isEmpty())
            continue;
        QHash<QString, QString>& texts = m_windowTexts[folded];
        // An empty value would blank a caption: it keeps the text in force, as it does for the catalogues.
        for (const IniDocument::Entry& entry : entries)
            if (!entry.second.isEmpty())
                texts.insert(IniDocument::Fold(entry.first), entry.second);
    }
    // Walks the section's own keys rather than looking up every entry number: a number is read only as
    // prefix + n written plainly (no sign, no leading zero), the form the entry's own key takes.
    for (const Bound& bound : m_catalogues)
        for (const IniDocument::Entry& entry : file.Entries(bound.section)) {
            const int n = EntryNumber(entry.first, bound.prefix);
            if (n >= 0 && n < bound.catalogue->Size())
                bound.catalogue->Replace(n, entry.second);
        }
}

void Language::SwitchLanguage(int item) {
    if (item < 0 || item >= Count())
        return;
    // Stored before applying, because ApplyLanguage finds its file through the stored number.
    m_settings.SetSetting(kCurentLanguage, item + 1);
    ApplyLanguage();
}

std::optional<QString> Language::WindowText(const QString& section, const QString& key) const {
    const auto found = m_windowTexts.constFind(IniDocument::Fold(section));
    if (found == m_windowTexts.constEnd())
        return std::nullopt;
    const auto text = found->constFind(IniDocument::Fold(key));
    if (text == found->constEnd())
        return std::nullopt;
    return *text;
}

QString Language::WindowText(const QString& section, const QString& key, const QString& fallback) const {
    return WindowText(section, key).value_or(fallback);
}

// Splits the menu into two halves, the first taking the odd item: with 21 items half is 11, and
// item 11 starts the second column since 12 % 11 is 1. Up to 20 items stay in one column, as the
// break would fall at item 10 or earlier.
bool Language::StartsMenuColumn(int item, int count) {
    const int half = (count + 1) / 2;
    return item > 10 && half > 0 && (item + 1) % half == 1;
}

QString Language::ButtonCaption(const QString& title, int spacesPerTab) {
    return QString(title).replace(QLatin1Char('\t'), QString(spacesPerTab, QLatin1Char(' ')));
}

QString Language::CurrentTitle() const {
    const int n = Current();
    return n >= 1 && n <= Count() ? m_titles.at(n - 1) : QString();
}
