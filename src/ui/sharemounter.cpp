/*
 * Runs gio's mount command for a share and tells the outcome through finished; when there is no
 * gio or the mount fails, the core opens the address instead. Each call has its own process and
 * timer, so several mounts can run side by side.
 */
#include "ui/sharemounter.h"

#include "app/chatcore.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

ShareMounter::ShareMounter(ChatCore& core, QObject* parent) : QObject(parent), m_core(core) {
    gioPath = [] { return QStandardPaths::findExecutable(QStringLiteral("gio")); };
}

void ShareMounter::Mount(const QString& url) {
    const QString gio = gioPath ? gioPath() : QString();
    if (gio.isEmpty()) {
        m_core.OpenDocument(url);
        Q_EMIT finished(url, false);
        return;
    }
    auto* process = new QProcess(this);
    // A question on the terminal (a password) gets no answer: the desktop's handler asks instead.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    // A killed process ends with a crash status, so a timeout takes the failure path through done.
    // The timer is the process's child and goes with it.
    connect(timer, &QTimer::timeout, process, &QProcess::kill);
    const auto done = [this, process, url](bool mounted) {
        process->disconnect(this);
        process->deleteLater();
        if (!mounted)
            m_core.OpenDocument(url);
        Q_EMIT finished(url, mounted);
    };
    connect(process, &QProcess::finished, this, [done](int code, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit && code == 0);
    });
    // A process that never started sends no finished signal, so that case is reported here. Other
    // errors are left alone: a crash is followed by finished, and handling both would report
    // twice.
    connect(process, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
    timer->start(kTimeoutMs);
    process->start(gio, {QStringLiteral("mount"), url});
}
