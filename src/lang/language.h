#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class Catalogue;
class IniDocument;
class Settings;

// The languages of Lang/Language.ini and the one in use. Applying a language file overlays its texts on
// the ones in force: the catalogues take its numbered entries and the windows find their texts here by
// section and "component.property" key. A text the file lacks stays as it was, except for the built-in
// language, whose texts are the program's own: choosing it puts every text back first.
class Language : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLanguages = 200;
    static constexpr const char* kListFileName = "Language.ini";
    static constexpr const char* kBuiltInName = "Romana";

    Language(Settings& settings, const QString& langDir, QObject* parent = nullptr);

    // A catalogue filled from the key prefix + entry number in that section ("100" + n in "Resource").
    void AddCatalogue(const QString& section, const QString& prefix, Catalogue& catalogue);

    // The sections of Language.ini in order: each one's Name and Title (both "Romana" when missing).
    void LoadLanguageList();
    void LoadLanguageList(const IniDocument& list);
    QStringList Names() const { return m_names; }
    QStringList Titles() const { return m_titles; }
    int Count() const { return int(m_names.size()); }
    // Setings/CurentLanguage: 1-based into the list; anything else means the built-in language.
    int Current() const;
    // Lang/ + the current name + ".ini", or Lang/Romana.ini when the number is outside the list.
    QString LanguageFilePath() const;
    bool BuiltInSelected() const;

    // Reads the current language file into the catalogues and the window texts, then tells the windows.
    void ApplyLanguage();
    // The same with the file's contents already read.
    void ApplyLanguage(const IniDocument& file);
    // The language menu's item (0-based): stored at once, applied and every open window relabelled.
    void SwitchLanguage(int item);

    // A window's text for "component.property" in its section; nothing when no applied file gave one.
    std::optional<QString> WindowText(const QString& section, const QString& key) const;
    QString WindowText(const QString& section, const QString& key, const QString& fallback) const;

    // The language menu: item i starts a new column (the menu would be too tall otherwise).
    static bool StartsMenuColumn(int item, int count);
    // A title on the language button: each tab becomes that many spaces.
    static QString ButtonCaption(const QString& title, int spacesPerTab);
    // The current language's title, or empty while the number is outside the list.
    QString CurrentTitle() const;

Q_SIGNALS:
    // A language was applied: every open window reads its texts again.
    void languageChanged();

private:
    struct Bound {
        QString section;
        QString prefix;
        Catalogue* catalogue;
    };
    void Overlay(const IniDocument& file);

    Settings& m_settings;
    QString m_langDir;
    QStringList m_names;
    QStringList m_titles;
    QList<Bound> m_catalogues;
    // folded section -> folded key -> text
    QHash<QString, QHash<QString, QString>> m_windowTexts;
};
