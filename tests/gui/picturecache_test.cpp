/*
 * Exercises a cache that brings the spellings of a path to one key, reads and decodes files on
 * reader threads, and answers through the signals ready, refused and dropped. Find gives a null
 * pixmap for a picture not yet held and starts the read; the caller asks again after the signal.
 * The tests therefore attach a QSignalSpy before the first Find and let events run in WaitFor
 * until the answer is there. Real files in a temporary folder stand behind the keys, so links,
 * pipes and limits are tested on the file system itself.
 */
#include "support/waitfor.h"
#include "ui/picturecache.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SavePicture(const QString& path, int width, int height, QColor colour = Qt::red) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns one, so a
    // failed save is recorded and the test goes on.
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

// Waits until the cache answered for the key, one way or the other.
bool Answered(const QSignalSpy& spy, const QString& key) {
    // Scans the whole spy, because answers from several readers may arrive in another order than
    // the requests.
    for (const QList<QVariant>& call : spy)
        if (call.at(0).toString() == key)
            return true;
    return false;
}

// An empty key means that the address is refused.
struct KeyCase {
    const char* source;
    const char* key;
};

class PictureKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PictureKeyTest, OneSpellingPerPath) {
    EXPECT_EQ(PictureCache::KeyOf(QUrl(QString::fromUtf8(GetParam().source))),
              QString::fromUtf8(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, PictureKeyTest,
    ::testing::Values(KeyCase{"File:///pics/a.png", "/pics/a.png"},           // as the renderer writes it
                      KeyCase{"File:///pics/a.png?1", "/pics/a.png"},         // query
                      KeyCase{"File:///pics/a.png#top", "/pics/a.png"},       // fragment
                      KeyCase{"File:////pics//a.png", "/pics/a.png"},         // repeated slashes
                      KeyCase{"file:///pics/./a.png", "/pics/a.png"},         // "." steps
                      KeyCase{"FILE://localhost/pics/a.png", "/pics/a.png"},  // this host
                      KeyCase{"/pics/a.png?2", "/pics/a.png"},                // no scheme
                      KeyCase{"File:///pics/a%20b.png", "/pics/a b.png"},     // escapes
                      KeyCase{"File:///pics/../x/a.png", "/pics/../x/a.png"}, // ".." is for the file system
                      KeyCase{"File://server/pics/a.png", ""},                // another host
                      KeyCase{"http://server/a.png", ""},                     // the network
                      KeyCase{"a.png", ""},                                   // relative
                      KeyCase{"File:///pics/a%00.png", ""}));                 // a NUL

struct PictureCacheTest : ::testing::Test {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PictureCacheTest, OneFileUnderManySpellingsIsReadAndDecodedOnce) {
    const QString file = SavePicture(Path("pic.png"), 7, 5);
    // The folder must exist, because the file system walks through it to resolve "sub/../pic.png".
    ASSERT_TRUE(QDir().mkpath(Path("sub")));
    ASSERT_EQ(symlink(file.toLocal8Bit().constData(), Path("link.png").toLocal8Bit().constData()), 0);
    QStringList sources;
    // KeyOf drops the query, so these forty sources share one key.
    for (int i = 0; i < 40; ++i)
        sources << "File://" + file + "?" + QString::number(i);
    // The path through "sub/.." and the link keep keys of their own, so the cache can only join
    // them with the others by recognising the same file behind them.
    sources << "File:///" + file << "File://" + Path("sub/../pic.png") << "File://" + Path("link.png") << file
            << "File://" + Path(".//pic.png") + "#x";

    PictureCache cache;
    QSignalSpy ready(&cache, &PictureCache::ready);
    QStringList keys;
    for (const QString& source : sources) {
        keys << PictureCache::KeyOf(QUrl(source));
        // This holds for repeated keys as well: an answer is delivered through the event loop,
        // which does not run inside this loop.
        EXPECT_TRUE(cache.Find(keys.back()).isNull()); // never read on the caller's thread
    }
    ASSERT_TRUE(WaitFor([&] {
        for (const QString& key : keys)
            if (!Answered(ready, key))
                return false;
        return true;
    }));
    EXPECT_EQ(cache.Decoded(), 1);
    EXPECT_EQ(cache.Count(), 1);
    // 140 bytes, four for each pixel, counted once although several keys lead to the picture.
    EXPECT_EQ(cache.Bytes(), 7 * 5 * 4);
    for (const QString& key : keys) {
        const QPixmap picture = cache.Find(key);
        EXPECT_EQ(picture.size(), QSize(7, 5)) << key.toStdString();
        // Equal cache keys show that the spellings share one pixmap and do not hold equal copies.
        EXPECT_EQ(picture.cacheKey(), cache.Find(keys.front()).cacheKey());
    }
}

TEST_F(PictureCacheTest, KeepsTheMostRecentlyUsedWithinCountAndBytes) {
    PictureCache::Limits limits;
    limits.entries = 3;
    // The limit is 1600 bytes. Three small pictures take 1200, so the limit of three entries is
    // the first to be reached.
    limits.bytes = 4 * 10 * 10 * 4; // four 10 x 10 pictures
    PictureCache cache(limits);
    QSignalSpy ready(&cache, &PictureCache::ready);
    QSignalSpy dropped(&cache, &PictureCache::dropped);
    // Waits for each picture before returning, so the order of the calls is the order of use.
    const auto load = [&](const QString& name, int width, int height) {
        const QString key = SavePicture(Path(name), width, height);
        cache.Find(key);
        EXPECT_TRUE(WaitFor([&] { return Answered(ready, key); })) << name.toStdString();
        return key;
    };
    const QString a = load("a.png", 10, 10), b = load("b.png", 10, 10), c = load("c.png", 10, 10);
    // Peek does not count as use; otherwise this line would make b recent again. The pixmap's key
    // is taken now because dropped reports that key and not the path.
    const qint64 bPixmap = cache.Peek(b).cacheKey();
    cache.Find(a); // a is used again: b is now the oldest
    const QString d = load("d.png", 10, 10);
    EXPECT_EQ(cache.Count(), 3);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toLongLong(), bPixmap);
    EXPECT_TRUE(cache.Peek(b).isNull());
    EXPECT_FALSE(cache.Peek(a).isNull());
    EXPECT_FALSE(cache.Peek(d).isNull());

    // A picture of three times the size pushes out as many as its bytes need.
    load("wide.png", 30, 10);
    EXPECT_LE(cache.Bytes(), limits.bytes);
    // The wide picture needs 30 * 10 * 4 = 1200 bytes, which makes 2400 with a, c and d. The
    // oldest go first: without c it is 2000, without a 1600, which just fits, so d and the wide
    // one stay.
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_TRUE(cache.Peek(c).isNull() && cache.Peek(a).isNull());
    EXPECT_EQ(cache.Decoded(), 5);

    // A spelling used again after its picture left reads the file once more.
    cache.Find(b);
    // Polling with Peek starts no further reads and leaves the order of use alone.
    ASSERT_TRUE(WaitFor([&] { return !cache.Peek(b).isNull(); }));
    EXPECT_EQ(cache.Decoded(), 6);
}

// Everything that is no picture file of ours is refused on the reader, which stays free for the next one.
TEST_F(PictureCacheTest, RefusesWhatIsNoRegularPictureFileWithoutBlocking) {
    PictureCache::Limits limits;
    limits.readers = 1; // one stuck read would hold up the good picture at the end
    limits.fileBytes = 64 * 1024;
    PictureCache cache(limits);

    const QString fifo = Path("fifo.png");
    // A plain open for reading waits on a pipe that has no writer, which would hold the only
    // reader.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QFile big(Path("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit of 65536.
    big.write(QByteArray(int(limits.fileBytes) + 1, 'x'));
    big.close();
    // Small file, huge picture: 8000 x 8000 would need 256 MB.
    QImage huge(8000, 8000, QImage::Format_Mono);
    // A single colour compresses well, which keeps the file below the byte limit. The check that
    // follows makes sure that the refusal comes from the dimensions and not from the file's size.
    huge.fill(0);
    ASSERT_TRUE(huge.save(Path("huge.png"), "PNG"));
    ASSERT_LT(QFileInfo(Path("huge.png")).size(), limits.fileBytes);
    QFile text(Path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // The name looks like a picture in the folder, but the link leads to a file of the system, so
    // the name alone must not decide.
    ASSERT_EQ(symlink("/proc/self/environ", Path("environ.png").toLocal8Bit().constData()), 0);
    ASSERT_TRUE(QDir().mkpath(Path("folder.png")));

    const QStringList refused = {fifo,
                                 Path("big.png"),
                                 Path("huge.png"),
                                 Path("text.png"),
                                 Path("environ.png"),
                                 Path("folder.png"),
                                 Path("missing.png"),
                                 "/proc/self/environ",
                                 "/proc/kmsg",
                                 "/proc/self/fd/0",
                                 "/sys/kernel/notes",
                                 "/dev/zero",
                                 "/dev/stdin"};
    QSignalSpy refusedSpy(&cache, &PictureCache::refused);
    QSignalSpy ready(&cache, &PictureCache::ready);
    for (const QString& path : refused)
        EXPECT_TRUE(cache.Find(path).isNull());
    const QString good = SavePicture(Path("good.png"), 3, 3);
    // Asked for last, so with a single reader it is answered only if none of the paths before it
    // blocks.
    cache.Find(good);
    ASSERT_TRUE(WaitFor([&] { return Answered(ready, good); }));
    for (const QString& path : refused) {
        EXPECT_TRUE(WaitFor([&] { return Answered(refusedSpy, path); })) << path.toStdString();
        EXPECT_TRUE(cache.Find(path).isNull()) << path.toStdString();
    }
    // A refused path must not send ready as well.
    EXPECT_EQ(ready.size(), 1);
    EXPECT_EQ(cache.Count(), 3); // good, and the two files that turned out no pictures
}

// The bound holds when the size a file claims is false: a pipe claims 0.
TEST(PictureCacheRead, ReadsNoMoreThanTheBoundWhateverTheFileClaims) {
    // 1000 bytes just fit and are returned; 1001 give no result at all, not the first 1000.
    for (const int extra : {0, 1}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const QByteArray bytes(1000 + extra, 'x');
        ASSERT_EQ(write(ends[1], bytes.constData(), size_t(bytes.size())), bytes.size());
        // The write end is closed so that the reader meets the end of the data after the last byte
        // and does not wait for more.
        close(ends[1]);
        const std::optional<QByteArray> read = PictureCache::ReadAtMost(ends[0], 1000);
        close(ends[0]);
        EXPECT_EQ(read.has_value(), extra == 0);
    }
}

TEST_F(PictureCacheTest, ACacheDeletedWithReadsUnderWayWaitsForNothing) {
    const QString file = SavePicture(Path("pic.png"), 4, 4);
    auto cache = std::make_unique<PictureCache>();
    // Queues many requests and waits for none, so that reads are likely to be pending when the
    // cache is deleted.
    for (int i = 0; i < 50; ++i)
        cache->Find(file + "?" + QString::number(i));
    cache->Find(file);
    cache.reset();
    // Whatever the readers finish now has nobody to go to.
    PictureCache other;
    QSignalSpy ready(&other, &PictureCache::ready);
    other.Find(file);
    // A fresh cache still loads the same file, so the deletion has left nothing behind that holds
    // up later reads.
    ASSERT_TRUE(WaitFor([&] { return ready.size() == 1; }));
}

TEST_F(PictureCacheTest, LoadNowReadsOwnFilesAtOnceWithTheSameChecks) {
    PictureCache cache;
    const QString file = SavePicture(Path("smile.png"), 2, 2);
    EXPECT_EQ(cache.LoadNow(file).size(), QSize(2, 2));
    // With a slash at the end the path names a folder, so the file is not opened; a null pixmap
    // has the size 0 x 0.
    EXPECT_EQ(cache.LoadNow(file + "/").size(), QSize(0, 0));
    EXPECT_TRUE(cache.LoadNow("/proc/self/environ").isNull());
    // No wait is needed: LoadNow has put the picture where Find looks, and the count below stays
    // at one decoding.
    EXPECT_EQ(cache.Find(file).size(), QSize(2, 2)); // shared with the other spellings
    EXPECT_EQ(cache.Decoded(), 1);
}

} // namespace
