#pragma once

#include "chat/logquota.h"
#include "chat/tchanneldata.h"

#include <QHash>
#include <QObject>
#include <QString>

class Catalogue;
class ChatPages;
class Clock;
class QFile;
class Settings;

// Copies every page line into an HTML file per page name, in a folder per month, rotated past a size limit.
// All logs of the log folder together stay under Setings/Logs/MaxTotalSize: the oldest go first.
class ChatLog : public QObject {
    Q_OBJECT
public:
    // A line is logged whole up to this size; past it, it is cut (at a character and tag boundary).
    static constexpr qsizetype kMaxFragmentBytes = 64 * 1024;
    // A file name may have 255 bytes; the longest rotated name adds ".Log(99999).html".
    static constexpr qsizetype kMaxNameBytes = 255 - 16;

    ChatLog(Settings& settings, const Clock& clock, const Catalogue& catalogue, ChatPages& pages,
            QObject* parent = nullptr);

    // Appends a fragment to the page's log when that page is logged. File errors, a link in the file's
    // place and a full quota lose the fragment quietly.
    void WriteLog(const QString& html, int pageIndex);
    void WriteOpened(int pageIndex);
    void WriteClosed(int pageIndex);

    // The file the lines of a page with this caption and kind go to now.
    QString LogPath(const QString& caption, int kind = TChannelData::OpenChannel) const;
    // The file name of a page's log without its ending. A private chat is named by its partner, who may
    // call himself "#Main": its name never equals a channel's.
    static QString LogName(const QString& caption, int kind);
    // A page caption comes from peers (a private chat is named by the partner): only a plain file name may
    // reach the disk, cut by bytes to fit the file system.
    static QString SafeFileName(const QString& caption);
    // The fragment's UTF-8 bytes, cut to kMaxFragmentBytes.
    static QByteArray CapFragment(QByteArray bytes);

    const LogQuota& quota() const { return m_quota; }

private:
    bool Logged(int pageIndex) const;
    QString LogFolder() const;
    bool OpenForAppend(QFile& file, const QString& path);
    void Rotate(const QString& path);
    QSet<QString> OpenPageFiles() const;

    Settings& m_settings;
    const Clock& m_clock;
    const Catalogue& m_catalogue;
    ChatPages& m_pages;
    QString m_madeFolder;
    LogQuota m_quota;
    // Per log: the first rotation number that may be free, so a rotation does not try every taken one.
    QHash<QString, int> m_nextRotation;
    quint64 m_trimsSeen = 0;
};
