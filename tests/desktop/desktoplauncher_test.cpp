/*
 * Checks how DesktopLauncher::Add turns a target and optional parameters into a started program or
 * an opened address, by watching real effects. Programs are seen through a helper executable that
 * writes its arguments to a file, addresses through handlers registered with QDesktopServices for
 * a scheme. The launching happens on a worker thread, so the tests wait for output files, launched
 * signals or recorded addresses before they compare. Handlers are process-wide, so they are built
 * before the launcher and stay registered while it is destroyed.
 */
#include "ui/desktoplauncher.h"

#include "support/waitfor.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's handler of a scheme; called on whatever thread opens the address.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(const QStringList& schemes) : m_schemes(schemes) {
        // Qt finds the slot by this name at run time, so renaming open() would still compile but
        // the addresses would no longer arrive.
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Returns a copy made under the lock, because the worker may be appending while the test
    // thread polls.
    QStringList Urls() {
        QMutexLocker lock(&m_mutex);
        return m_urls;
    }
    bool AllOffTheMainThread() {
        QMutexLocker lock(&m_mutex);
        return m_offMain;
    }

public Q_SLOTS:
    void open(const QUrl& url) {
        QMutexLocker lock(&m_mutex);
        m_urls.append(url.toString());
        // The flag can only go from true to false, so one call on the main thread is remembered.
        // It is also true when nothing was opened, so it means something only together with a
        // check of Urls().
        if (QThread::currentThread() == qApp->thread())
            m_offMain = false;
    }

private:
    QStringList m_schemes;
    QMutex m_mutex;
    QStringList m_urls;
    bool m_offMain = true;
};

// Holds the worker inside the handler until released.
class BlockingHandler : public QObject {
    Q_OBJECT

public:
    BlockingHandler() { QDesktopServices::setUrlHandler(QStringLiteral("velkslow"), this, "open"); }
    ~BlockingHandler() override { QDesktopServices::unsetUrlHandler(QStringLiteral("velkslow")); }
    // Each open() uses up one permit; the large number lets the entries still queued pass through
    // without another release.
    void Release() { m_release.release(1000000); }
    QSemaphore entered;

public Q_SLOTS:
    void open(const QUrl&) {
        // Signalled before blocking, so a test that acquires it knows the worker is held inside
        // the handler.
        entered.release();
        m_release.acquire();
    }

private:
    QSemaphore m_release;
};

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Drops the newline that ends the last line, so "a\nb\n" gives two entries and not a third,
    // empty one. An empty file still gives a list holding one empty string, since split never
    // returns an empty list here.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

const QString Recorder = QStringLiteral(VELK_ARG_RECORDER);

} // namespace

// The parameters carry shell syntax that would create the file x if a shell ran them. Two things
// are checked: the helper receives the characters literally, and x does not exist at the end.
TEST(DesktopLauncher, ParametersBecomeArgumentsAndNothingInThemReachesAShell) {
    QTemporaryDir dir;
    const QString x = dir.filePath(QStringLiteral("x"));
    struct Case {
        QString parameters;
        QStringList arguments;
    };
    // Double quotes group words, and a tripled quote stands for a literal one: """quoted"""
    // arrives as "quoted" with its quotes kept. Blank parameters give no arguments.
    const Case cases[] = {
        {QStringLiteral("; touch ") + x, {QStringLiteral(";"), QStringLiteral("touch"), x}},
        {QStringLiteral("&& touch ") + x + QStringLiteral(" | cat"),
         {QStringLiteral("&&"), QStringLiteral("touch"), x, QStringLiteral("|"), QStringLiteral("cat")}},
        {QStringLiteral("$(touch ") + x + QStringLiteral(")"),
         {QStringLiteral("$(touch"), x + QStringLiteral(")")}},
        {QStringLiteral("`touch ") + x + QStringLiteral("` $HOME *"),
         {QStringLiteral("`touch"), x + QStringLiteral("`"), QStringLiteral("$HOME"), QStringLiteral("*")}},
        {QStringLiteral("\"two words\" plain \"\"\"quoted\"\"\""),
         {QStringLiteral("two words"), QStringLiteral("plain"), QStringLiteral("\"quoted\"")}},
        {QStringLiteral("  "), {}},
    };
    DesktopLauncher launcher;
    int n = 0;
    for (const Case& c : cases) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(n++));
        SCOPED_TRACE(c.parameters.toStdString());
        // The output path goes first because the helper takes its first argument as the file to
        // write; the rest is what gets compared.
        ASSERT_TRUE(launcher.Add(Recorder, out + QLatin1Char(' ') + c.parameters));
        // The helper renames its finished file into place, so once the name exists the content is
        // complete.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(out); }));
        QStringList got = ReadLines(out);
        // With no arguments the helper writes an empty file, which ReadLines returns as one empty
        // string; this maps it back to an empty list.
        if (got == QStringList{QString()})
            got.clear();
        EXPECT_EQ(got, c.arguments);
    }
    EXPECT_FALSE(QFileInfo::exists(x));
}

TEST(DesktopLauncher, ManyEntriesStartInOrderOnTheWorkerAndAddNeverWaits) {
    QTemporaryDir dir;
    UrlRecorder handler({QStringLiteral("velktest")});
    DesktopLauncher launcher;
    QSignalSpy launched(&launcher, &DesktopLauncher::launched);
    constexpr int Count = 400;
    QStringList expected;
    QStringList outputs;
    for (int i = 0; i < Count; ++i) {
        // Entries 0, 40, up to 360 are programs, so 10 programs are mixed in among 390 addresses.
        if (i % 40 == 0) {
            outputs.append(dir.filePath(QStringLiteral("p%1").arg(i)));
            ASSERT_TRUE(launcher.Add(Recorder, outputs.last() + QStringLiteral(" %1").arg(i)));
        } else {
            expected.append(QStringLiteral("velktest:%1").arg(i));
            ASSERT_TRUE(launcher.Add(expected.last()));
        }
    }
    ASSERT_TRUE(WaitFor([&] { return launched.count() == Count; }, 20000));
    // List equality checks the order as well as the content, so an address overtaking another
    // fails here.
    EXPECT_EQ(handler.Urls(), expected);
    EXPECT_TRUE(handler.AllOffTheMainThread());
    // A launched signal does not mean the program has finished writing, so each output file gets
    // its own wait.
    for (const QString& out : outputs)
        EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(out); })) << out.toStdString();
    for (const QList<QVariant>& signal : launched)
        EXPECT_TRUE(signal.at(1).toBool()) << signal.at(0).toString().toStdString();
}

TEST(DesktopLauncher, NetworkNamesBecomeSmbAddresses) {
    // After C++ escaping the first name is \\computer. Surrounding blanks are dropped, the host is
    // lowered, and a bare host gets a trailing slash while a share path does not. A name without a
    // host, with a single backslash, with forward slashes or with blanks in the host gives an
    // empty string.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\\\\computer"), QStringLiteral("smb://computer/")},
        {QStringLiteral("  \\\\PC-2  "), QStringLiteral("smb://pc-2/")},
        {QStringLiteral("\\\\server\\share\\my dir"), QStringLiteral("smb://server/share/my%20dir")},
        {QStringLiteral("\\\\"), QString()},
        {QStringLiteral("\\\\\\"), QString()},
        {QStringLiteral("\\server"), QString()},
        {QStringLiteral("//server"), QString()},
        {QStringLiteral("\\\\bad host name"), QString()},
    };
    for (const auto& [text, url] : cases)
        EXPECT_EQ(DesktopLauncher::NetworkNameToUrl(text), url) << text.toStdString();

    // The same conversion seen through Add: the address has to reach the handler for smb.
    UrlRecorder handler({QStringLiteral("smb")});
    DesktopLauncher launcher;
    launcher.Add(QStringLiteral("\\\\computer"));
    ASSERT_TRUE(WaitFor([&] { return handler.Urls().size() == 1; }));
    EXPECT_EQ(handler.Urls().at(0), QStringLiteral("smb://computer/"));
}

TEST(DesktopLauncher, FilesAndFoldersOpenWithTheDesktopHandlerAndFailuresAreIgnored) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Tools/sub folder"));
    QFile document(dir.filePath(QStringLiteral("Tools/readme.txt")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    UrlRecorder handler({QStringLiteral("file"), QStringLiteral("https")});
    DesktopLauncher launcher(dir.path());
    QSignalSpy launched(&launcher, &DesktopLauncher::launched);
    // The backslash has to become a path separator too, as the expected address is that of the
    // folder made above.
    launcher.Add(QStringLiteral("Tools\\sub folder")); // relative to the program folder
    launcher.Add(dir.filePath(QStringLiteral("Tools/readme.txt")), QStringLiteral("ignored"));
    launcher.Add(QStringLiteral("https://example.invalid/a b"));
    launcher.Add(QStringLiteral("no-such-program-velk"), QStringLiteral("x"));
    launcher.Add(dir.filePath(QStringLiteral("missing")));
    // Even a blank entry reports back, so all six entries count towards the wait below.
    launcher.Add(QStringLiteral("   "));
    ASSERT_TRUE(WaitFor([&] { return launched.count() == 6; }));
    EXPECT_EQ(handler.Urls(),
              (QStringList{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Tools/sub folder"))).toString(),
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("Tools/readme.txt"))).toString(),
                           QStringLiteral("https://example.invalid/a b")}));
    // Results are matched by position, so this also relies on the signals coming in the order of
    // the Add calls. The first three reach a handler; the unknown program, the missing path and
    // the blank entry report false.
    const bool ok[] = {true, true, true, false, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(launched.at(i).at(1).toBool(), ok[i]) << i;
}

TEST(DesktopLauncher, TheQueueIsBoundedWhileAnEntryIsSlowToStart) {
    BlockingHandler slow;
    DesktopLauncher launcher;
    ASSERT_TRUE(launcher.Add(QStringLiteral("velkslow:first")));
    // Without this wait the first entry might still be in the queue and take one of the MaxQueued
    // places, and the loop below would be refused one entry early.
    ASSERT_TRUE(slow.entered.tryAcquire(1, 5000)); // the worker is inside the handler now
    for (int i = 0; i < DesktopLauncher::MaxQueued; ++i)
        ASSERT_TRUE(launcher.Add(QStringLiteral("velkslow:%1").arg(i))) << i;
    EXPECT_FALSE(launcher.Add(QStringLiteral("velkslow:one too many")));
    // Lets the worker out of acquire(); otherwise it would still be blocked there when the
    // launcher is destroyed.
    slow.Release();
}

#include "desktoplauncher_test.moc"
