#include "app/folderseeder.h"

#include "app/safefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxRecordSize = 1024 * 1024;

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray Sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A name that may become part of a path here: UTF-8, not hidden, no separators or control characters.
bool PlainName(const QByteArray& raw) {
    if (raw.isEmpty() || raw.startsWith('.') || raw.contains('/'))
        return false;
    if (std::any_of(raw.begin(), raw.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    return QString::fromUtf8(raw).toUtf8() == raw;
}

// A path of the record, which the user can edit: only plain names below the folder.
bool PlainRelative(const QString& relative) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return PlainName(part.toUtf8()); });
}

// The whole of a regular file, never through a link at its own name; nothing for anything else.
std::optional<QByteArray> ReadNoFollow(const QString& path, qint64 maxSize) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxSize) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // Grew while read: not the file that was measured.
    if (got > st.st_size)
        return std::nullopt;
    data.truncate(got);
    return data;
}

// Two copies starting at once seed one after the other; one that never lets go does not stop the start.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        for (int i = 0; m_fd >= 0 && i < 100; ++i) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
                return;
            QThread::msleep(20);
        }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

FolderSeeder::FolderSeeder(QString programFolder) : m_folder(std::move(programFolder)) {
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

void FolderSeeder::AddTree(const QString& sourceFolder, const QString& targetPrefix, const QStringList& names,
                           const QString& suffix) {
    if (sourceFolder.isEmpty())
        return;
    const int fd = ::open(Native(sourceFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing shipped there at all is not a partial listing.
        if (errno != ENOENT)
            m_complete = false;
        return;
    }
    Walk(fd, sourceFolder.endsWith(QLatin1Char('/')) ? sourceFolder : sourceFolder + QLatin1Char('/'),
         targetPrefix, 0, names, suffix);
}

void FolderSeeder::Walk(int folderFd, const QString& source, const QString& relative, int depth,
                        const QStringList& names, const QString& suffix) {
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        m_complete = false;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QString::fromUtf8(raw);
        if (!PlainName(raw) || (depth == 0 && !names.isEmpty() && !names.contains(name))) {
            ++m_report.skipped;
            continue;
        }
        if (++m_walked > kMaxFiles) {
            m_complete = false;
            break;
        }
        struct stat st {};
        if (::fstatat(folderFd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++m_report.skipped;
            m_complete = false;
            continue;
        }
        if (S_ISDIR(st.st_mode) && suffix.isEmpty() && depth + 1 < kMaxDepth) {
            const int child =
                ::openat(folderFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                ++m_report.skipped;
                m_complete = false;
                continue;
            }
            Walk(child, source + name + QLatin1Char('/'), relative + name + QLatin1Char('/'), depth + 1, {},
                 suffix);
        } else if (S_ISREG(st.st_mode) && name.endsWith(suffix) && st.st_size <= kMaxFileSize) {
            m_shipped.insert(relative + name, source + name);
        } else {
            // Links, pipes, devices, oversized files: never followed, read or copied.
            ++m_report.skipped;
        }
    }
    ::closedir(dir);
}

QHash<QString, FolderSeeder::Seeded> FolderSeeder::ReadRecord() const {
    QHash<QString, Seeded> record;
    const SafeFile::ReadResult read =
        SafeFile::ReadRegular(m_folder + QLatin1String(kRecordName), kMaxRecordSize);
    if (read.status != SafeFile::ReadStatus::Ok)
        return record;
    for (const QByteArray& line : read.data.split('\n')) {
        // "SHA256 SIZE PATH"; the path last, as it may hold blanks.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (first != 64 || second < 0)
            continue;
        bool ok = false;
        const qint64 size = line.mid(first + 1, second - first - 1).toLongLong(&ok);
        const QString relative = QString::fromUtf8(line.mid(second + 1));
        if (ok && size >= 0 && PlainRelative(relative))
            record.insert(relative, {line.left(first).toLower(), size});
    }
    return record;
}

bool FolderSeeder::WriteRecord(const QHash<QString, Seeded>& record) const {
    QStringList paths = record.keys();
    paths.sort();
    QByteArray text;
    for (const QString& path : paths) {
        const Seeded& seeded = record[path];
        text += seeded.sha256 + ' ' + QByteArray::number(seeded.size) + ' ' + path.toUtf8() + '\n';
    }
    return SafeFile::WriteAtomically(m_folder + QLatin1String(kRecordName), text);
}

// Every folder on the way to a file is a real folder inside the program folder; a link or a file in a
// folder's place is the user's, and what would go below it is not written.
bool FolderSeeder::TargetFolderUsable(const QString& relativeFile, bool create) const {
    const QStringList parts = relativeFile.split(QLatin1Char('/'));
    QString path = m_folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        const QByteArray native = Native(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT || !create || ::mkdir(native.constData(), 0777) != 0)
                return false;
        } else if (!S_ISDIR(st.st_mode)) {
            return false;
        }
        path += QLatin1Char('/');
    }
    return true;
}

// Each file reaches the disk before its rename; the folders' renames once at the end, before the record
// that counts on them.
bool FolderSeeder::Write(const QString& path, const QByteArray& bytes) {
    if (!SafeFile::WriteAtomically(path, bytes, false))
        return false;
    m_written.insert(QFileInfo(path).path());
    return true;
}

FolderSeeder::Report FolderSeeder::Run() {
    // Nothing found to ship (the shipped folder missing or unreadable): the folder stays exactly as it is.
    if (m_shipped.isEmpty())
        return m_report;
    const FolderLock lock(m_folder);
    QHash<QString, Seeded> record = ReadRecord();
    bool recordChanged = false;
    qint64 total = 0;

    QStringList paths = m_shipped.keys();
    paths.sort();
    for (const QString& relative : paths) {
        const std::optional<QByteArray> shipped = ReadNoFollow(m_shipped[relative], kMaxFileSize);
        if (!shipped || (total += shipped->size()) > kMaxTotalSize || !TargetFolderUsable(relative, true)) {
            ++m_report.skipped;
            continue;
        }
        const Seeded now{Sha256(*shipped), shipped->size()};
        const QString target = m_folder + relative;
        const auto seeded = record.constFind(relative);
        struct stat st {};
        if (::lstat(Native(target).constData(), &st) != 0) {
            if (errno != ENOENT) {
                ++m_report.skipped;
            } else if (seeded != record.cend()) {
                ++m_report.kept; // deleted by the user
            } else if (Write(target, *shipped)) {
                ++m_report.copied;
                record.insert(relative, now);
                recordChanged = true;
            } else {
                ++m_report.skipped;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            ++m_report.kept;
            continue;
        }
        if (seeded == record.cend()) {
            // There before any seeding: taken over when it is the shipped file, the user's otherwise.
            const std::optional<QByteArray> present = ReadNoFollow(target, kMaxFileSize);
            if (present && Sha256(*present) == now.sha256) {
                record.insert(relative, now);
                recordChanged = true;
            } else {
                ++m_report.kept;
            }
            continue;
        }
        if (seeded->sha256 == now.sha256)
            continue; // shipped file unchanged: whatever the copy is, nothing to do
        const std::optional<QByteArray> present =
            st.st_size == seeded->size ? ReadNoFollow(target, kMaxFileSize) : std::nullopt;
        if (!present || Sha256(*present) != seeded->sha256) {
            ++m_report.kept; // changed by the user
        } else if (Write(target, *shipped)) {
            ++m_report.updated;
            record.insert(relative, now);
            recordChanged = true;
        } else {
            ++m_report.skipped;
        }
    }

    // Files an update stopped shipping: untouched copies go. Only when the listing was whole, so an
    // unreadable shipped folder never looks like files that were dropped.
    if (m_complete) {
        for (auto it = record.begin(); it != record.end();) {
            if (m_shipped.contains(it.key())) {
                ++it;
                continue;
            }
            const QString target = m_folder + it.key();
            struct stat st {};
            if (TargetFolderUsable(it.key(), false) && ::lstat(Native(target).constData(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_size == it->size) {
                const std::optional<QByteArray> present = ReadNoFollow(target, kMaxFileSize);
                if (present && Sha256(*present) == it->sha256 && ::unlink(Native(target).constData()) == 0)
                    ++m_report.removed;
            }
            it = record.erase(it);
            recordChanged = true;
        }
    }
    for (const QString& folder : std::as_const(m_written))
        SafeFile::SyncFolder(folder + QLatin1Char('/'));
    if (recordChanged)
        WriteRecord(record);
    return m_report;
}
