#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class Clock;

// Keeps the chat logs of one log folder (its files and those of its month folders) under a total size.
// The total is counted once, when the folder is first used, and then kept up to date by the writes, so a
// line costs no look at the folder. Only when the total would pass the bound is the folder counted again
// (files may have gone by hand) and the oldest logs deleted: rotated files first, then the files of pages no
// longer open (earlier months, closed chats). The files of open pages are never deleted; when they alone
// fill the bound, writes are refused and the folder is looked at again only a minute later.
class LogQuota {
public:
    // Files are counted by whole blocks, so a crowd of tiny logs is charged for the disk it really takes.
    static constexpr qint64 kBlock = 4096;
    // A trim frees a tenth of the bound beyond what is needed, so trims stay rare under a steady flow.
    static constexpr int kSlackPercent = 10;
    static constexpr qint64 kRetryMs = 60 * 1000;

    explicit LogQuota(const Clock& clock) : m_clock(clock) {}

    // May a file of sizeBefore bytes in folder (ending with "/") grow by bytes without the logs passing
    // maxBytes? Makes room when needed; openFiles names the files of the open pages, which are kept.
    bool MakeRoom(const QString& folder, qint64 maxBytes, qint64 sizeBefore, qint64 bytes,
                  const std::function<QSet<QString>()>& openFiles);
    // A file grew from sizeBefore to sizeAfter bytes.
    void Grew(qint64 sizeBefore, qint64 sizeAfter);

    qint64 Total() const { return m_total; }
    // Counts the trims that deleted files: rotation numbers may be free again.
    quint64 Trims() const { return m_trims; }
    // "X.Log.html" and the rotated "X.Log(n).html".
    static bool IsLogName(const QString& name);
    static bool IsRotatedName(const QString& name);
    static qint64 Charge(qint64 size) { return (size + kBlock - 1) / kBlock * kBlock; }

private:
    struct Entry {
        QString path;
        qint64 charge = 0;
        qint64 modified = 0; // nanoseconds
        bool rotated = false;
    };
    std::vector<Entry> Scan(const QString& folder);
    void Trim(std::vector<Entry> entries, qint64 target, const QSet<QString>& keep);

    const Clock& m_clock;
    QString m_folder; // counted folder; empty before the first count
    qint64 m_total = 0;
    quint64 m_trims = 0;
    QDateTime m_retryAfter; // set while only open pages' files are left and they fill the bound
};
