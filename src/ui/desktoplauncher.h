#pragma once

#include "services/launcherport.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <deque>
#include <utility>

class QThread;

// Opens files, folders and addresses with the desktop's handler and starts programs, one entry at a time
// in the order they were added, on a worker thread of its own so a slow start never holds the windows.
// Programs are started directly, never through a shell; failures are ignored.
class DesktopLauncher : public QObject, public LauncherPort {
    Q_OBJECT

public:
    static constexpr int MaxQueued = 1000;

    // Relative paths with a folder in them are taken from baseFolder (the program folder).
    explicit DesktopLauncher(const QString& baseFolder = QString(), QObject* parent = nullptr);
    ~DesktopLauncher() override;

    // Any thread. parameters are split into arguments the way a command line is (quotes group words);
    // nothing in them is interpreted further. False when the queue is full.
    bool Add(const QString& program, const QString& parameters = QString());
    // The notifications' launcher port: queued like Add.
    void Start(const QString& program, const QString& parameters) override { Add(program, parameters); }

    // The address a network name in "\\computer\share" form opens, or an empty address.
    static QString NetworkNameToUrl(const QString& text);

Q_SIGNALS:
    // From the worker thread, once per entry after it was handed on.
    void launched(const QString& program, bool ok);

private:
    void Run();
    bool Launch(const QString& program, const QString& parameters) const;

    QString m_baseFolder;
    QThread* m_thread = nullptr;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<std::pair<QString, QString>> m_queue;
    bool m_stopping = false;
};
