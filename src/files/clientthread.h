#pragma once

#include "files/transferprogress.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// How a download connects, waits and paces itself.
struct ClientThreadOptions {
    QHostAddress local;                // the address to connect from; any when null
    int answerTimeoutMs = 30000;       // connecting and waiting for "OKFILE"
    int stallTimeoutMs = 30000;        // waiting for the next block
    std::function<void(int ms)> delay; // replaces the speed-limit pause (tests count it); may be empty
    std::function<qint64()> nowMs;     // monotonic milliseconds for the progress refresh; may be empty
    TransferTexts texts;
};

// Downloads one offered file: connects to the offering peer's file server, asks for the path, and writes
// the answer's bytes to the local file in blocks of up to 64 KiB on its own thread. It can be slowed down
// (a pause of (limit - 1) x 20 ms before every block), paused, resumed and cancelled (the partial file
// stays). Progress and the outcome arrive as signals on the owner's thread.
//
// Never more than the offered size is written: a server that sends more cannot fill the disk, and the
// download is complete as soon as the offered size is in. The local file is created without execute
// permission, and a link in its place is replaced, never written through.
class ClientThread : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Complete,    // the offered size arrived
        EndedShort,  // the connection closed or stalled before that; the partial file stays
        Unavailable, // the server answered "NOFILE", something else, or nothing in time
        Cancelled,   // stopped by Cancel; the partial file stays
        Failed       // no connection, or the local file could not be written
    };
    Q_ENUM(Result)

    static constexpr int kBlockBytes = 65536;
    static constexpr int kMinLimit = 1;
    static constexpr int kMaxLimit = 13;

    using Options = ClientThreadOptions;

    ClientThread(QString remotePath, QHostAddress host, quint16 port, QString localPath, qint64 expectedSize,
                 int speedLimit, Options options = {}, QObject* parent = nullptr);
    // Cancels a running download and waits until its thread made its last access.
    ~ClientThread() override;

    void Start();
    void SetSpeedLimit(int limit);
    int SpeedLimit() const { return m_limit.load(); }
    void Pause();
    void Resume();
    bool IsPaused() const;
    // True while the thread sits in a pause, reading nothing.
    bool IsHeld() const { return m_held.load(); }
    void Cancel();
    qint64 Received() const { return m_received.load(); }
    bool IsRunning() const { return m_running.load(); }
    // Blocks until the thread ended (for callers without an event loop); false on timeout.
    bool Wait(int timeoutMs);

    static int DelayMs(int limit) { return (std::clamp(limit, kMinLimit, kMaxLimit) - 1) * 20; }

Q_SIGNALS:
    void progress(const QString& caption, int percent, const QString& speed, const QString& remaining);
    void finished(ClientThread::Result result);

private:
    Result Run();
    Result Receive(int socket, int file);
    bool Hold();        // waits out a pause; false when cancelled
    bool Sleep(int ms); // false when cancelled
    // Waits until fd is readable; false on timeout, cancel or error.
    bool WaitReadable(int fd, int timeoutMs);
    int Connect();
    qint64 Now() const;

    const QString m_remotePath;
    const QHostAddress m_host;
    const quint16 m_port;
    const QString m_localPath;
    const qint64 m_expected;
    const Options m_options;

    std::atomic<int> m_limit;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_received{0};
    bool m_paused = false;
    bool m_ended = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_wakeFd = -1;
    std::thread m_thread;
};
