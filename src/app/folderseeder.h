#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Copies shipped files into a per-user program folder and keeps them current across updates without ever
// touching what the user changed. ".seeded" in the folder records the size and SHA-256 of every file as it
// was copied: a file that still matches is untouched and follows the shipped one (replaced, or removed when
// no longer shipped); a changed file stays as it is; a deleted one stays deleted.
//
// The shipped side is read without following links and takes regular files only: links, pipes, devices,
// unreadable or oversized files, hidden names and names with control characters are left out, and the walk
// is bounded in depth and count. On the folder's side a link or a non-folder in a subfolder's place takes
// its subtree out of the seeding, and files are written atomically.
class FolderSeeder {
public:
    static constexpr auto kRecordName = ".seeded";
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    static constexpr qint64 kMaxTotalSize = 512 * 1024 * 1024;
    static constexpr int kMaxFiles = 4096;
    static constexpr int kMaxDepth = 8;

    struct Report {
        int copied = 0;  // new in the folder
        int updated = 0; // untouched copies replaced by a newer shipped file
        int removed = 0; // untouched copies of files no longer shipped
        int kept = 0;    // changed or deleted by the user, left alone
        int skipped = 0; // shipped entries left out (see above) or not writable here
    };

    explicit FolderSeeder(QString programFolder);

    // Every regular file below sourceFolder, as targetPrefix + its path there. With names, only those
    // top-level entries; with suffix, only the files directly in sourceFolder ending in it.
    void AddTree(const QString& sourceFolder, const QString& targetPrefix, const QStringList& names = {},
                 const QString& suffix = {});

    Report Run();

private:
    struct Seeded {
        QByteArray sha256; // hex
        qint64 size = 0;
    };

    void Walk(int folderFd, const QString& source, const QString& relative, int depth,
              const QStringList& names, const QString& suffix);
    QHash<QString, Seeded> ReadRecord() const;
    bool WriteRecord(const QHash<QString, Seeded>& record) const;
    bool TargetFolderUsable(const QString& relativeFile, bool create) const;
    bool Write(const QString& path, const QByteArray& bytes);

    QString m_folder;
    QHash<QString, QString> m_shipped; // source file by path relative to the program folder
    QSet<QString> m_written;           // folders that got new files, flushed before the record is written
    Report m_report;
    int m_walked = 0;
    bool m_complete = true; // every shipped folder was listed to its end
};
