#pragma once

#include "chat/smilerow.h"
#include "chat/tsmilecategory.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

class Settings;
class SmileyCodes;

// The smiley catalogue Smile/VELKSmile.xml: codes, pictures, sounds, visibility and categories. Holds the
// document from start to exit, fills the renderer's code list, and builds what the smiley window and the
// editor show.
class SmileyCatalogue : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "VELKSmile.xml";
    // A catalogue is a few kilobytes; a file past this is not one and is not read.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    // Entries past this are ignored, which bounds the code list and the window's HTML.
    static constexpr int kMaxEntries = 10000;
    // Drop-down lists stop at this many file names.
    static constexpr int kMaxChoices = 10000;

    // programFolder holds Smile/ (catalogue and pictures) and Sounds/. codes is the list the renderer reads.
    SmileyCatalogue(Settings& settings, SmileyCodes& codes, const QString& programFolder,
                    QObject* parent = nullptr);

    // The code list the renderer uses; empty means the smiley window has nothing to show.
    const SmileyCodes& Codes() const { return m_codes; }

    QString SmileyFolder() const { return m_smileyFolder; }
    QString SoundFolder() const { return m_soundFolder; }
    QString FilePath() const;

    // Reads the catalogue and rebuilds the code list. A missing, unreadable, oversized or malformed file
    // leaves an empty document with the root only; nothing is written.
    void LoadSmileys();
    // Writes the document atomically with line-feed line breaks; failures leave the old file and are ignored.
    void SaveSmileys();
    // The toolbar button's hint: ":)  [" + number of codes + "]".
    QString ToolSmilesHint() const;

    // The smiley window's categories in document order; hidden entries are drawn only when showHidden.
    QList<TSmileCategory> SmileCategories(bool showHidden) const;
    // The HTML document of a category's view.
    static QString CategoryDocument(const TSmileCategory& category);
    // The text beside a category's name: shown + " / " + total + " ".
    static QString CategoryCaption(const TSmileCategory& category);
    // Whether the window starts the category collapsed (the default), and storing the user's choice.
    bool CategoryCollapsed(const QString& name) const;
    void SetCategoryCollapsed(const QString& name, bool collapsed);

    // The editor: one row per entry in document order.
    QList<SmileRow> Rows() const;
    // The preview tab's document for the rows being edited.
    QString PreviewHtml(const QList<SmileRow>& rows, bool showHidden) const;
    // Replaces every entry by a "smile" element per row, rebuilds the code list from the rows without
    // looking for the pictures, and saves.
    void Apply(const QList<SmileRow>& rows);
    // The drop-down of the "File" column: current, "|", then the picture files of the smiley folder, sorted.
    QStringList PictureChoices(const QString& current) const;
    // The drop-down of the "Sound" column: current, then the wav files of the sound folder, sorted.
    QStringList SoundChoices(const QString& current) const;

    // A file or sound name from the catalogue may only name a file directly inside its folder.
    static bool IsSafeFileName(const QString& name);

Q_SIGNALS:
    // The code list was loaded or applied: the toolbar hint is due for a refresh.
    void smileysChanged();

private:
    pugi::xml_node Root() const;
    void ResetToEmpty();
    void BuildCodes();
    QString PictureSource(const QString& file) const;

    Settings& m_settings;
    SmileyCodes& m_codes;
    QString m_smileyFolder;
    QString m_soundFolder;
    pugi::xml_document m_doc;
};
