/*
 * Opens programs, files and addresses on a worker thread, so the caller of Add never waits for the
 * desktop. Add queues an entry under the mutex and wakes Run, which takes entries in order, hands
 * each to Launch and reports the result through the launched signal. The destructor drops what is
 * still queued and waits for a launch in progress.
 */
#include "ui/desktoplauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

DesktopLauncher::DesktopLauncher(const QString& baseFolder, QObject* parent)
    : QObject(parent), m_baseFolder(baseFolder) {
    m_thread = QThread::create([this] { Run(); });
    m_thread->setObjectName(QStringLiteral("DesktopLauncher"));
    m_thread->start(QThread::LowPriority);
}

DesktopLauncher::~DesktopLauncher() {
    {
        QMutexLocker lock(&m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.wakeAll();
    m_thread->wait();
    delete m_thread;
}

bool DesktopLauncher::Add(const QString& program, const QString& parameters) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || static_cast<int>(m_queue.size()) >= MaxQueued)
            return false;
        m_queue.emplace_back(program, parameters);
    }
    m_wake.wakeOne();
    return true;
}

void DesktopLauncher::Run() {
    for (;;) {
        std::pair<QString, QString> entry;
        {
            QMutexLocker lock(&m_mutex);
            // A loop, as a wait may end with the queue still empty.
            while (m_queue.empty() && !m_stopping)
                m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
            entry = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The mutex is released by now, so a slow launch does not hold up Add.
        const bool ok = Launch(entry.first, entry.second);
        Q_EMIT launched(entry.first, ok);
    }
}

QString DesktopLauncher::NetworkNameToUrl(const QString& text) {
    const QString name = text.trimmed();
    if (!name.startsWith(QLatin1String("\\\\")))
        return {};
    QStringList parts = name.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(parts.takeFirst());
    if (url.host().isEmpty())
        return {};
    url.setPath(QLatin1Char('/') + parts.join(QLatin1Char('/')));
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

bool DesktopLauncher::Launch(const QString& rawProgram, const QString& parameters) const {
    const QString program = rawProgram.trimmed();
    if (program.isEmpty())
        return false;

    // Tested before backslashes are turned into slashes below, as the network form is recognised
    // by them.
    const QString network = NetworkNameToUrl(program);
    if (!network.isEmpty())
        return QDesktopServices::openUrl(QUrl(network, QUrl::StrictMode));

    // An address with a scheme ("https://", "mailto:"); one letter would be a drive name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // At least two characters must precede the colon, so C:/x goes on as a path.
    if (scheme.match(program).hasMatch()) {
        const QUrl url(program);
        return url.isValid() && QDesktopServices::openUrl(url);
    }

    QString path = program;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList arguments = QProcess::splitCommand(parameters);
    if (!path.contains(QLatin1Char('/'))) {
        // A bare name: a program on the search path before a file in the base folder.
        const QString found = QStandardPaths::findExecutable(path);
        if (!found.isEmpty())
            return QProcess::startDetached(found, arguments, QDir::homePath());
    }
    // An absolute path, or any path when the base folder is empty, stays as it is.
    if (QFileInfo(path).isRelative() && !m_baseFolder.isEmpty())
        path = QDir(m_baseFolder).filePath(path);
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), arguments, QDir::homePath());
    // Folders and files that are not executable go to the desktop's handler; the parameters are
    // not used for them.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
