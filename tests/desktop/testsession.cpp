/*
 * Launches a private dbus-daemon and PulseAudio server whose sockets live in one temporary
 * directory, and points this process at them through environment variables. Start sets up the bus
 * first and the audio second. Each step keeps its process handle only after the daemon's socket
 * file has appeared, so a null handle with a reason string beside it tells a test to skip. The
 * variables are process-wide, so they must be set before client code reads them.
 */
#include "testsession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Daemons die with the test process even when it crashes.
std::unique_ptr<QProcess> Daemon() {
    auto process = std::make_unique<QProcess>();
    // The modifier runs in the child between fork and exec, where a bare system call is fine but
    // allocation is not. On Linux the death signal is tied to the thread that forked, so Start
    // belongs on a thread that lives as long as the session.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

bool WaitForFile(const QString& path, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The file is looked for before the deadline is checked, so one that already exists succeeds
    // even with a timeout of 0.
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TestSession& TestSession::Get() {
    // Built on the first call and destroyed at normal exit, which is when the daemons are stopped.
    static TestSession session;
    return session;
}

TestSession::~TestSession() {
    // Members are destroyed after this body, so the temporary directory goes only after both
    // daemons were killed and waited for, up to 3 s each. A daemon that never came up is null here
    // and skipped.
    for (auto* process : {m_audio.get(), m_bus.get()}) {
        if (process) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

void TestSession::Start() {
    StartBus();
    StartAudio();
}

void TestSession::StartBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_whyNoBus = QStringLiteral("dbus-daemon is not installed");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        return;
    }
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    const QString address = QStringLiteral("unix:path=") + socket;
    auto bus = Daemon();
    bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address});
    // waitForStarted only proves that the program was launched; the socket file shows that it has
    // got as far as listening. On the early return the local QProcess is destroyed, which also
    // kills the child.
    if (!bus->waitForStarted(5000) || !WaitForFile(socket, 5000)) {
        m_whyNoBus = QStringLiteral("the private session bus did not start");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    m_bus = std::move(bus);
}

void TestSession::StartAudio() {
    // Never the user's own sound server, and no server started behind our back.
    const QString nowhere = QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("no-audio"));
    // Set before any early return, so each failure below leaves the client pointed at a socket
    // path that nobody serves.
    qputenv("PULSE_SERVER", nowhere.toUtf8());
    qputenv("PULSE_CLIENTCONFIG", "/dev/null");
    if (qgetenv("VELK_TEST_AUDIO") == "none") {
        m_audioDisabled = true;
        m_whyNoAudio = QStringLiteral("VELK_TEST_AUDIO=none");
        return;
    }
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulse.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        m_whyNoAudio = QStringLiteral("pulseaudio or parec is not installed");
        return;
    }
    const QString home = m_dir.filePath(QStringLiteral("pulse"));
    QDir().mkpath(home);
    const QString socket = home + QStringLiteral("/native");
    QFile script(home + QStringLiteral("/default.pa"));
    if (!script.open(QIODevice::WriteOnly)) {
        m_whyNoAudio = QStringLiteral("cannot write the sound server's start script");
        return;
    }
    // Both occurrences of %1 are replaced by the first arg call. The sink is mono at SinkRate, the
    // format in which the recorder's frames are counted.
    script.write(QStringLiteral("load-module module-null-sink sink_name=%1 rate=%2 channels=1\n"
                                "set-default-sink %1\n"
                                "load-module module-native-protocol-unix auth-anonymous=1 socket=%3\n")
                     .arg(QLatin1String(SinkName))
                     .arg(SinkRate)
                     .arg(socket)
                     .toUtf8());
    script.close();

    auto audio = Daemon();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All four point into the temporary directory, so the server's state and runtime files stay
    // out of the user's home.
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(QString::fromLatin1(name), home);
    // The copied environment holds the dead-end PULSE_SERVER set above and the bus address from
    // StartBus; the server is started without either.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    audio->setProcessEnvironment(env);
    audio->setStandardOutputFile(home + QStringLiteral("/log"));
    audio->setStandardErrorFile(home + QStringLiteral("/log"));
    // With -n the default script is skipped and -F loads the one just written. The idle time of -1
    // keeps the server running between tests, when no client is connected.
    audio->start(pulse, {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("-F"),
                         script.fileName(), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no")});
    if (!audio->waitForStarted(5000) || !WaitForFile(socket, 10000)) {
        QFile log(home + QStringLiteral("/log"));
        log.open(QIODevice::ReadOnly);
        m_whyNoAudio = QStringLiteral("the sound server did not start: ") + QString::fromUtf8(log.readAll());
        return;
    }
    m_pulseServer = QStringLiteral("unix:") + socket;
    // Replaces the dead-end address only now that the socket exists.
    qputenv("PULSE_SERVER", m_pulseServer.toUtf8());
    m_audio = std::move(audio);
}
