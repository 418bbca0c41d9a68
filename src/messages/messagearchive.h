#pragma once

#include "messages/archivewriter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <pugixml.hpp>

class Clock;
class Settings;

// The private message archive PrivateMessages.XML: one "message" element per message sent or received, kept
// in memory from start to exit. Written soon after every change (bursts coalesced) and at the end, so a
// program killed a second after a message still has it on disk.
class MessageArchive : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "PrivateMessages.XML";
    // A flooding peer must not grow memory and disk without end: past either bound the oldest records go.
    // 200 000 records are years of a busy user's messages (100 a day for five years); the byte budget keeps
    // a stream of long messages (a datagram can carry 64 KB) to a few tens of megabytes of memory.
    static constexpr int kMaxRecords = 200000;
    static constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;
    // A file within both bounds is well below this; a larger one is not read.
    static constexpr qint64 kMaxFileSize = 160 * 1024 * 1024;
    // How long after a change the file is written; later changes within it ride along.
    static constexpr int kSaveDelayMs = 500;

    // One record in the order of the document. The id stays the same while the record lives.
    struct Record {
        pugi::xml_node node;
        quint64 id = 0;
        qint64 dateKey = 0; // yyyyMMddhhmmss of the date attribute, 0 when it does not parse
        qint64 bytes = 0;
    };

    MessageArchive(Settings& settings, const Clock& clock, QObject* parent = nullptr);
    ~MessageArchive() override;

    // Reads path (missing: an empty archive, exactly "<VELKMsgArchive/>"). A file that does not parse
    // keeps the records the parser got to and is moved aside (path + ".damaged-<time>") so the next save
    // cannot destroy it; when it cannot be moved nothing is saved. Later saves go to path.
    void LoadArchive(const QString& path);
    // The same from bytes (fuzzing, tests); the path is left as it was. False when the bytes did not parse.
    bool LoadXml(const QByteArray& xml);
    QString FilePath() const { return m_path; }

    // Appends one record; nothing when Setings/Logs/CreateLog4 is off. direction is "in" or "out".
    void AddArchiveRecord(const QString& direction, const QString& nick, const QString& text,
                          const QString& address, const QString& computer);
    // Removes the record of that id; false when it is gone already.
    bool RemoveRecord(quint64 id);

    // Writes the document now and waits until it is on disk; false when it could not be written.
    bool SaveArchive();
    // The file as it would be written: UTF-8 without byte-order mark, indented, line breaks of texts as CR.
    QByteArray ToXml() const;
    // Whether a coalesced save is waiting to run.
    bool SavePending() const { return m_saveTimer.isActive(); }
    // Writes finished in the background so far (tests wait on it).
    quint64 WritesCompleted() const { return m_writer.Completed(); }

    const std::deque<Record>& Records() const { return m_records; }
    // The record of that id, nullptr when it is gone.
    const Record* Find(quint64 id) const;
    qint64 RecordBytes() const { return m_bytes; }
    // The time the records are dated by; the window's "today" follows it too.
    const Clock& clock() const { return m_clock; }

    // Reading a record's fields.
    static QString Attribute(const pugi::xml_node& node, const char* name);
    static QString Text(const pugi::xml_node& node);
    // The program's date-time text as a sortable number; 0 for a text that is not one.
    static qint64 DateKey(const char* text);

    // Line breaks of any kind become a single CR, as the file keeps them.
    static QString NormaliseBreaks(const QString& text);

Q_SIGNALS:
    void recordAdded(quint64 id);
    // Records left the archive to stay within its bounds (the oldest) or were deleted.
    void recordsRemoved();

private:
    void ResetToEmpty();
    void Adopt(const pugi::xml_document& parsed);
    Record& Append(pugi::xml_node node);
    void Trim();
    void ScheduleSave();
    void SaveInBackground();

    Settings& m_settings;
    const Clock& m_clock;
    QString m_path;
    pugi::xml_document m_doc;
    std::deque<Record> m_records;
    qint64 m_bytes = 0;
    quint64 m_nextId = 1;
    QTimer m_saveTimer;
    ArchiveWriter m_writer;
};
