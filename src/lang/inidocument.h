#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// A profile file ("[section]" lines, "key=value" lines) read into memory. Section and key names compare
// without regard to letter case, and the first of two sections or keys of the same name is the one read,
// as the system's profile functions do. Anyone can drop a file into Lang/, so reading is bounded: only the
// first kMaxFileBytes are read, and names and values are cut, so no file can stall or swell the start.
class IniDocument {
public:
    static constexpr qsizetype kMaxFileBytes = 1024 * 1024;
    // The longest value the profile functions hand back through their usual buffer.
    static constexpr int kMaxValueChars = 2047;
    static constexpr int kMaxNameChars = 255;
    static constexpr int kMaxSections = 4096;
    static constexpr int kMaxKeys = 65536;

    using Entry = QPair<QString, QString>;

    // UTF-8 with or without a byte-order mark; UTF-16 when a UTF-16 byte-order mark says so.
    static IniDocument FromBytes(const QByteArray& bytes);
    // A missing or unreadable file reads as an empty document.
    static IniDocument FromFile(const QString& path);

    // Every section header in file order, as written (a repeated name is listed again).
    QStringList SectionNames() const { return m_sectionNames; }
    bool HasSection(const QString& section) const;
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& fallback) const;
    // The keys of the section in file order with their values (a repeated key only once, the first).
    QList<Entry> Entries(const QString& section) const;
    // Folded form of a section or key name, the form lookups compare.
    static QString Fold(const QString& name) { return name.toCaseFolded(); }

private:
    struct Section {
        QList<Entry> entries;
        QHash<QString, int> index; // folded key -> entries
    };
    void AddLine(QStringView line, Section*& current, int& keys);

    QStringList m_sectionNames;
    QList<Section> m_sections;
    QHash<QString, int> m_index; // folded section name -> m_sections
};
