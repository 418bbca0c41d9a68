/*
 * Turns the names of pictures into pixmaps in two steps, each done by a background reader: a key
 * is resolved to a real file, then the file is decoded. Find starts the first step and Resolved
 * goes on to the second through Fetch; Decoded stores the outcome and tells every key listed as
 * waiting. Jobs pass to the readers through Shared under its mutex, and results come back as
 * queued calls on the cache's own thread. The maps are therefore used on that thread alone and
 * need no lock. Failures are remembered like successes, so a bad name is not tried again while its
 * entry lasts.
 */
#include "ui/picturecache.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// File systems whose files are the kernel talking: sizes lie, reads block or have effects.
bool KernelFileSystem(long type) {
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

bool UnderKernelFolder(const QString& file) {
    for (const QLatin1String root : {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (file == root || file.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

bool OrdinaryRegularFile(const struct stat& status, const struct statfs& fileSystem, qint64 fileBytes) {
    return S_ISREG(status.st_mode) && status.st_size <= fileBytes &&
           !KernelFileSystem(long(fileSystem.f_type));
}

} // namespace

// Owned jointly by the cache and its detached readers, so it outlives the cache while a reader
// still runs. The mutex guards every field; a null owner tells readers to end.
struct PictureCache::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    int readers = 0; // threads alive
    int idle = 0;    // of them, waiting for a job
    PictureCache* owner = nullptr;
};

PictureCache::PictureCache(const Limits& limits, QObject* parent)
    : QObject(parent), m_limits(limits), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
}

PictureCache::~PictureCache() {
    // Readers finish their current file on their own and find nobody to tell.
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->jobs.clear();
    // Idle readers wake at once, see no owner and end, instead of sleeping out their ten seconds.
    m_shared->wake.notify_all();
}

QString PictureCache::KeyOf(const QUrl& source) {
    const QString scheme = source.scheme();
    if (scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        const QString host = source.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {};
    } else if (!scheme.isEmpty()) {
        return {};
    }
    const QString path = source.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return {};
    QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    steps.removeAll(QStringLiteral("."));
    return QLatin1Char('/') + steps.join(QLatin1Char('/'));
}

std::optional<QByteArray> PictureCache::ReadAtMost(int fd, qint64 limit) {
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        // Checked before appending, so the buffer never outgrows the limit. With a limit of 100, a
        // file of exactly 100 bytes passes and the byte after it fails the whole read.
        if (bytes.size() + got > limit)
            return std::nullopt;
        bytes.append(chunk, got);
    }
}

// Different keys that lead to one file return the same canonical path, which is what lets them
// share a picture. A name that does not exist gives an empty path.
QString PictureCache::ResolveFile(const QString& key, const Limits& limits) {
    // Links followed: what counts is where the name leads.
    const QString file = QFileInfo(key).canonicalFilePath();
    if (file.isEmpty() || UnderKernelFolder(file))
        return {};
    const QByteArray native = QFile::encodeName(file);
    struct statfs fileSystem {};
    struct stat status {};
    if (::statfs(native.constData(), &fileSystem) != 0 || ::stat(native.constData(), &status) != 0 ||
        !OrdinaryRegularFile(status, fileSystem, limits.fileBytes))
        return {};
    return file;
}

QImage PictureCache::Decode(const QString& file, const Limits& limits) {
    // Not blocking on open (a FIFO put in its place since) and no link put in its place.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct statfs fileSystem {};
    struct stat status {};
    std::optional<QByteArray> bytes;
    // Repeats the checks of ResolveFile on the open descriptor, as the name may lead to another
    // file by now.
    if (::fstatfs(fd, &fileSystem) == 0 && ::fstat(fd, &status) == 0 &&
        OrdinaryRegularFile(status, fileSystem, limits.fileBytes))
        bytes = ReadAtMost(fd, limits.fileBytes);
    ::close(fd);
    if (!bytes || bytes->isEmpty())
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader counts in MiB, so the bound is rounded up: 16 MiB stays 16 and one byte more
    // gives 17. Rounding down could reach 0, which turns the reader's limit off.
    reader.setAllocationLimit(int((limits.pictureBytes + (1 << 20) - 1) >> 20));
    // Refuses by the announced size before any pixels are unpacked: 5000 x 1000 needs 20,000,000
    // bytes, over the default 16,777,216. A format that announces no size is caught by the check
    // after reading.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limits.pictureBytes)
        return {};
    const QImage picture = reader.read();
    if (picture.isNull() || picture.sizeInBytes() > limits.pictureBytes)
        return {};
    return picture;
}

// Runs on a reader thread without the mutex, so it works from its arguments alone and touches no
// member of the cache.
PictureCache::Result PictureCache::Run(const Job& job, const Limits& limits) {
    Result result;
    result.decode = job.decode;
    result.path = job.path;
    if (job.decode)
        result.picture = Decode(job.path, limits);
    else
        result.file = ResolveFile(job.path, limits);
    return result;
}

void PictureCache::Reader(std::shared_ptr<Shared> shared, Limits limits) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        // False after ten seconds without a job: the reader then ends, and Queue starts another
        // when one is needed. The mutex is released while waiting and held again on return.
        const bool work = shared->wake.wait_for(lock, std::chrono::seconds(10),
                                                [&] { return !shared->jobs.empty() || !shared->owner; });
        --shared->idle;
        if (!work || !shared->owner)
            break;
        const Job job = shared->jobs.front();
        shared->jobs.pop_front();
        // Files are read unlocked, so a slow one holds up neither the other readers nor Queue nor
        // the destructor.
        lock.unlock();
        const Result result = Run(job, limits);
        lock.lock();
        if (!shared->owner)
            break;
        PictureCache* owner = shared->owner;
        // Posted while the owner cannot go away; an owner deleted before delivery takes the event along.
        QMetaObject::invokeMethod(
            owner, [owner, result] { owner->Done(result); }, Qt::QueuedConnection);
    }
    // Every way out of the loop holds the mutex, as this count requires.
    --shared->readers;
}

// False when the queue is full; callers then must not mark the request as pending, or it would
// never be asked for again.
bool PictureCache::Queue(const Job& job) {
    std::lock_guard lock(m_shared->mutex);
    if (int(m_shared->jobs.size()) >= m_limits.queued)
        return false;
    m_shared->jobs.push_back(job);
    // A woken reader counts as idle until it takes its job, so waiting jobs are compared with idle
    // readers: with one idle reader, a second quick job makes 2 > 1 and starts another thread.
    if (int(m_shared->jobs.size()) > m_shared->idle && m_shared->readers < m_limits.readers) {
        try {
            // Detached: nobody ever waits for a reader, at exit least of all.
            std::thread(&PictureCache::Reader, m_shared, m_limits).detach();
            // Counted only once the thread exists, so a failed start leaves the number right. The
            // new reader cannot get ahead of this, as it first needs the mutex held here.
            ++m_shared->readers;
        } catch (const std::system_error&) {
            // The idle readers, if any, take it.
        }
    }
    m_shared->wake.notify_one();
    return true;
}

void PictureCache::Done(const Result& result) {
    if (result.decode)
        Decoded(result.path, result.picture);
    else
        Resolved(result.path, result.file);
}

QPixmap PictureCache::Find(const QString& key) {
    if (key.isEmpty())
        return {};
    const auto spelling = m_spellings.find(key);
    if (spelling != m_spellings.end()) {
        spelling->used = ++m_clock;
        return spelling->file.isEmpty() ? QPixmap() : Fetch(key, spelling->file);
    }
    // Marked only if queued. While the mark stands, further calls for this key queue nothing.
    if (!m_resolving.contains(key) && Queue({false, key}))
        m_resolving.insert(key);
    return {};
}

// Leaves the use stamps alone, so peeking does not keep a picture in the cache longer.
QPixmap PictureCache::Peek(const QString& key) const {
    const auto spelling = m_spellings.constFind(key);
    if (spelling == m_spellings.constEnd())
        return {};
    const auto picture = m_pictures.constFind(spelling->file);
    return picture == m_pictures.constEnd() ? QPixmap() : picture->pixmap;
}

QPixmap PictureCache::LoadNow(const QString& key) {
    if (key.isEmpty())
        return {};
    QString file;
    const auto spelling = m_spellings.find(key);
    if (spelling != m_spellings.end()) {
        spelling->used = ++m_clock;
        file = spelling->file;
    } else {
        // Shares the maps with the background path, so a later Find for this key starts from the
        // remembered result.
        file = ResolveFile(key, m_limits);
        Remember(key, file);
    }
    if (file.isEmpty())
        return {};
    const auto picture = m_pictures.find(file);
    if (picture != m_pictures.end()) {
        picture->used = ++m_clock;
        return picture->pixmap;
    }
    if (m_decoding.contains(file))
        return Fetch(key, file); // a reader has it: ready follows
    ++m_decoded;
    Keep(file, Decode(file, m_limits));
    return m_pictures.value(file).pixmap;
}

// Three cases: the file is known, a reader is on it, or it has to be queued. A null pixmap may
// mean a known failure or a pending read; m_pictures.contains(file) tells them apart.
QPixmap PictureCache::Fetch(const QString& key, const QString& file) {
    const auto picture = m_pictures.find(file);
    if (picture != m_pictures.end()) {
        picture->used = ++m_clock;
        return picture->pixmap;
    }
    const auto waiting = m_decoding.find(file);
    if (waiting != m_decoding.end()) {
        if (waiting->size() < m_limits.spellings && !waiting->contains(key))
            waiting->append(key);
        return {};
    }
    if (Queue({true, file}))
        m_decoding.insert(file, {key});
    return {};
}

void PictureCache::Resolved(const QString& key, const QString& file) {
    m_resolving.remove(key);
    Remember(key, file);
    if (file.isEmpty()) {
        Q_EMIT refused(key);
        return;
    }
    // A null pixmap for a file not yet in m_pictures gets no signal here; if it is being read,
    // Decoded answers later.
    if (!Fetch(key, file).isNull())
        Q_EMIT ready(key);
    else if (m_pictures.contains(file))
        Q_EMIT refused(key); // known to be no picture
}

void PictureCache::Decoded(const QString& file, const QImage& picture) {
    // Taken out before the signals, so a slot that calls Find no longer meets this file as
    // pending.
    const QStringList keys = m_decoding.take(file);
    ++m_decoded;
    Keep(file, picture);
    // Asks what Keep stored rather than looking at the image, since Keep may turn down a picture
    // that decoded well.
    const bool shown = !m_pictures.value(file).pixmap.isNull();
    for (const QString& key : keys) {
        if (shown)
            Q_EMIT ready(key);
        else
            Q_EMIT refused(key);
    }
}

void PictureCache::Remember(const QString& key, const QString& file) {
    m_spellings.insert(key, {file, ++m_clock});
    // The entry just added has the newest stamp, so older ones go first. The search walks the
    // whole map, which the limit keeps small.
    while (m_spellings.size() > m_limits.spellings) {
        auto oldest = m_spellings.begin();
        for (auto it = m_spellings.begin(); it != m_spellings.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_spellings.erase(oldest);
    }
}

void PictureCache::Keep(const QString& file, const QImage& picture) {
    if (m_pictures.contains(file))
        return; // read twice (at once and by a reader): the first stays
    Picture entry;
    if (!picture.isNull()) {
        entry.pixmap = QPixmap::fromImage(picture);
        // At 32 bits, 1920 x 1080 counts as 8,294,400 bytes. Depths under 8 count as 8, so a
        // one-bit pixmap still costs a byte per pixel.
        entry.bytes =
            qint64(entry.pixmap.width()) * entry.pixmap.height() * std::max(entry.pixmap.depth(), 8) / 8;
        // A picture bigger than the whole cache is not kept, so it is not shown.
        if (entry.pixmap.isNull() || entry.bytes > m_limits.bytes)
            entry = Picture();
    }
    entry.used = ++m_clock;
    m_pictures.insert(file, entry);
    m_bytes += entry.bytes;
    // Failed files weigh no bytes but do count as entries. The new file is never the one to go, as
    // callers look it up right after; hence the minimum of one entry.
    while (m_pictures.size() > std::max(m_limits.entries, 1) || m_bytes > m_limits.bytes) {
        auto oldest = m_pictures.end();
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
            if (it.key() != file && (oldest == m_pictures.end() || it->used < oldest->used))
                oldest = it;
        if (oldest == m_pictures.end())
            break;
        m_bytes -= oldest->bytes;
        // The copy keeps the cacheKey available after the erase, so dropped is sent when the map
        // and m_bytes no longer include the picture.
        const QPixmap gone = oldest->pixmap;
        m_pictures.erase(oldest);
        if (!gone.isNull())
            Q_EMIT dropped(gone.cacheKey());
    }
}
