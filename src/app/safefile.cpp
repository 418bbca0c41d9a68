#include "app/safefile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

int OpenRetrying(const QByteArray& path, int flags, mode_t mode) {
    int fd;
    do
        fd = ::open(path.constData(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

constexpr char kTemporaryTag[] = ".tmp-";

// A temporary name beside the target: hidden, and unlikely to meet anything already there.
QString TemporaryName(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(kTemporaryTag) +
           QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
}

// Whether a file name is one TemporaryName makes.
bool IsTemporaryName(const QString& name) {
    const qsizetype tag = name.lastIndexOf(QLatin1String(kTemporaryTag));
    if (!name.startsWith(u'.') || tag < 2 || tag + qsizetype(sizeof kTemporaryTag) - 1 >= name.size())
        return false;
    for (qsizetype i = tag + qsizetype(sizeof kTemporaryTag) - 1; i < name.size(); ++i)
        if (!name[i].isDigit() && !(name[i] >= u'a' && name[i] <= u'z'))
            return false;
    return true;
}

} // namespace

// The rename itself must reach the disk too, or a crash could bring the old name back.
void SyncFolder(const QString& path) {
    const QByteArray folder = Native(QFileInfo(path).path());
    const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAtomically(const QString& path, const QByteArray& bytes, bool syncFolder) {
    if (path.isEmpty())
        return false;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = Native(TemporaryName(path));
        // O_EXCL never follows a link: a link planted under the temporary name makes this attempt fail.
        fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat old {};
    const QByteArray target = Native(path);
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename replaces whatever has the name, a link included, and never writes through it.
    if (ok && ::rename(temporary.constData(), target.constData()) == 0) {
        if (syncFolder)
            SyncFolder(path);
        return true;
    }
    ::unlink(temporary.constData());
    return false;
}

int RemoveLeftovers(const QString& folder) {
    int removed = 0;
    const time_t before = ::time(nullptr) - kLeftoverSeconds;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!IsTemporaryName(entries.fileName()))
            continue;
        struct stat st {};
        // A link under such a name goes too: unlink never follows it.
        if (::lstat(Native(path).constData(), &st) == 0 && st.st_mtime < before &&
            ::unlink(Native(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

bool CreateNew(const QString& path, const QByteArray& bytes) {
    const int fd = OpenRetrying(Native(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool OpenForAppend(QFile& file, const QString& path) {
    // Non-blocking so that a pipe without a reader fails at once instead of waiting; on the regular file
    // that is all this accepts, the flag changes nothing.
    const int fd =
        OpenRetrying(Native(path), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

ReadResult ReadRegular(const QString& path, qint64 maxSize) {
    ReadResult result;
    const int fd = OpenRetrying(Native(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::NotRegular;
        return result;
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        result.status = ReadStatus::TooLarge;
        return result;
    }
    // The size can change while reading (or be wrong, as in /proc): read at most one byte past the limit.
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype got = 0;
    while (true) {
        if (got == data.size()) {
            if (data.size() > maxSize)
                break;
            data.resize(std::min<qsizetype>(data.size() * 2, static_cast<qsizetype>(maxSize) + 1));
        }
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    data.truncate(got);
    if (got > maxSize) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    result.status = ReadStatus::Ok;
    result.data = std::move(data);
    return result;
}

bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on any existing name, then the old name goes.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

QString MoveAside(const QString& path, const QString& tag) {
    const QString base = path + QLatin1Char('.') + tag;
    for (int n = 1; n <= 1000; ++n) {
        const QString target = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (RenameNoReplace(path, target))
            return target;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

} // namespace SafeFile
