#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The pictures that chat text names, shared by every page. A peer chooses the names, so:
// - a picture is keyed by the file it names: many spellings of one file are read and decoded once;
// - only regular files on ordinary file systems are read, never more bytes than the bound, whatever size the
//   file claims, and never on the window's thread: a stuck read blocks one reader, not the window or the
//   exit;
// - what is kept is bounded by count and by decoded bytes, least recently used out.
class PictureCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // 64 pictures and 64 MiB: a page shows a few dozen pictures at most, and eight full-screen photos
        // (1920 x 1080, 8 MiB each) fit. Icons are small; the count bounds them.
        int entries = 64;
        qint64 bytes = qint64(64) << 20;
        // Larger files are not pictures one shares in a chat line.
        qint64 fileBytes = qint64(4) << 20;
        // A small file may unpack to a huge picture; 16 MiB is 2048 x 2048 at four bytes a pixel.
        qint64 pictureBytes = qint64(16) << 20;
        // Spellings remembered with the file they name (or that they name nothing we read).
        int spellings = 1024;
        // Reading threads at once; one stuck on a dead share leaves the others.
        int readers = 4;
        // Requests waiting for a reader; beyond that a picture is not shown.
        int queued = 256;
    };

    explicit PictureCache(QObject* parent = nullptr) : PictureCache(Limits(), parent) {}
    explicit PictureCache(const Limits& limits, QObject* parent = nullptr);
    // Never waits for a reader.
    ~PictureCache() override;

    const Limits& limits() const { return m_limits; }

    // The local file a picture source names, spelled one way: without the scheme, a "localhost" host, the
    // query and the fragment, with repeated slashes and "." steps dropped. Empty when it names no local path.
    static QString KeyOf(const QUrl& source);

    // The picture when it is at hand (it becomes the most recently used). Otherwise a null pixmap; the file
    // is looked up and read off this thread, and ready or refused follows.
    QPixmap Find(const QString& key);
    // The same without starting anything.
    QPixmap Peek(const QString& key) const;
    // Looked up and read at once on this thread: only for the program's own small files.
    QPixmap LoadNow(const QString& key);

    int Count() const { return int(m_pictures.size()); }
    qint64 Bytes() const { return m_bytes; }
    // Files decoded so far.
    int Decoded() const { return m_decoded; }
    int Pending() const { return int(m_resolving.size() + m_decoding.size()); }

    // At most limit bytes from the descriptor, whatever the file claims to hold; none when it holds more or
    // cannot be read.
    static std::optional<QByteArray> ReadAtMost(int fd, qint64 limit);

Q_SIGNALS:
    // Find now has the picture for this key.
    void ready(const QString& key);
    // The key names nothing that is shown.
    void refused(const QString& key);
    // A picture left the cache (QPixmap::cacheKey): whoever still shows it lets it go.
    void dropped(qint64 pixmapKey);

private:
    struct Shared;
    struct Job {
        bool decode = false; // else: find the file a spelling names
        QString path;
    };
    struct Result {
        bool decode = false;
        QString path;
        QString file;   // the file found (empty: refused)
        QImage picture; // decoded (null: refused)
    };
    struct Spelling {
        QString file; // empty: names nothing we read
        quint64 used = 0;
    };
    struct Picture {
        QPixmap pixmap; // null: the file is no picture we show
        qint64 bytes = 0;
        quint64 used = 0;
    };

    static Result Run(const Job& job, const Limits& limits);
    static QString ResolveFile(const QString& key, const Limits& limits);
    static QImage Decode(const QString& file, const Limits& limits);
    static void Reader(std::shared_ptr<Shared> shared, Limits limits);

    bool Queue(const Job& job);
    void Done(const Result& result);
    void Resolved(const QString& key, const QString& file);
    void Decoded(const QString& file, const QImage& picture);
    void Remember(const QString& key, const QString& file);
    void Keep(const QString& file, const QImage& picture);
    // The picture of a known file, or the request to read it.
    QPixmap Fetch(const QString& key, const QString& file);

    Limits m_limits;
    std::shared_ptr<Shared> m_shared;
    QHash<QString, Spelling> m_spellings;   // by key
    QHash<QString, Picture> m_pictures;     // by file
    QSet<QString> m_resolving;              // keys being looked up
    QHash<QString, QStringList> m_decoding; // files being read, with the keys waiting for them
    qint64 m_bytes = 0;
    quint64 m_clock = 0; // use stamps
    int m_decoded = 0;
};
