#pragma once

#include "settings/settingkeytable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <pugixml.hpp>

class Clock;

// The settings document VELKOptions.xml, held in memory from start to exit. Every setting is read and written
// through GetSetting / SetSetting; only SaveSettings touches the disk.
class Settings {
public:
    // A settings file is a few kilobytes; anything far larger is not one and is not read into memory.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    explicit Settings(const Clock& clock);

    // Loads the document. A missing, empty or unreadable file leaves an empty document (every setting then
    // reads as its default) and returns false. An unreadable file (malformed, too large, too deep, not a
    // regular file) is first moved aside under a dated name of its own, so the next save cannot destroy it;
    // when it cannot be moved, the saves to it are refused instead.
    bool Load(const QString& filePath);
    // Same, from the bytes of a document; the file path is left as it was (tests, fuzzing).
    bool LoadXml(const QByteArray& xml);
    QString FilePath() const { return m_filePath; }
    // The last Load met a file it could not read; where that file went (empty when it could not be moved).
    bool LoadedDamagedFile() const { return m_damaged; }
    QString MovedAsidePath() const { return m_movedAside; }

    // The value as text; never fails. A missing element is created with the default, an empty one reads as
    // the default. The multi-line key returns its line breaks as CR LF.
    QString GetSetting(int id, const QString& parameter = {});
    // The same without creating a missing element: for keys named by what peers send (their names), so a
    // stream of strangers cannot grow the document.
    QString PeekSetting(int id, const QString& parameter = {});
    bool PeekBool(int id, const QString& parameter = {});
    // Typed reads; a value that does not convert reads as the key's default.
    int GetInt(int id, const QString& parameter = {});
    bool GetBool(int id, const QString& parameter = {});
    QStringList GetList(int id, const QString& parameter = {});

    void SetSetting(int id, const QString& value, const QString& parameter = {});
    void SetSetting(int id, const char* value, const QString& parameter = {});
    void SetSetting(int id, int value, const QString& parameter = {});
    void SetSetting(int id, bool value, const QString& parameter = {});
    void SetList(int id, const QStringList& items, const QString& parameter = {});

    // The element at path below the root, creating missing steps; a newly created last element gets the
    // default text. Existing elements are returned unchanged.
    pugi::xml_node FindOrCreateNode(const QString& path, const QString& defaultText);

    // The state kept outside the document is gathered into its keys before writing, in this order. Each
    // subsystem installs its own step; a throwing step skips the remaining gathering, never the write.
    enum class GatherStep {
        WindowGeometry,
        Splitters,
        LinksList,
        Channels,
        Filters,
        OnlineAlerts,
        BroadcastAndNicks,
        Outbox,
        Count
    };
    void SetGatherer(GatherStep step, std::function<void(Settings&)> gatherer);

    // Gathers, tidies and writes the file atomically (temporary file in the same folder, flushed, renamed).
    // Returns false when the file could not be written; the old file is then left untouched. Written one
    // node per line without indentation.
    bool SaveSettings();
    bool SaveSettings(const QString& filePath);

    // Provider of the current mode's message (default of id 1011); set by the presence code.
    void SetModeMessageProvider(std::function<QString()> provider);

    // The whole document as the file would hold it (for tests and diagnostics).
    QByteArray ToXml() const;

    static QStringList SplitBelList(const QString& text);
    static QString JoinBelList(const QStringList& items);

private:
    pugi::xml_node Root();
    QString Read(int id, const QString& parameter, bool create);
    void ResetToEmpty();
    void SetAsideDamagedFile();
    QString ResolveDefault(const SettingKey& key);
    // Formatting whitespace between elements is dropped on load, except under xml:space="preserve".
    void DropFormattingWhitespace();
    // Last tidy before writing: whitespace-only text directly below the root goes.
    void RemoveRootWhitespace();

    const Clock& m_clock;
    QString m_filePath;
    bool m_damaged = false;
    QString m_movedAside;
    pugi::xml_document m_doc;
    std::array<std::function<void(Settings&)>, static_cast<size_t>(GatherStep::Count)> m_gatherers;
    std::function<QString()> m_modeMessage;
};
