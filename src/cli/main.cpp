/*
 * Starts one chat peer on a Qt event loop without a window and maps startup failures to exit
 * codes. The order matters: the options choose the folder, the folder gives the settings, the
 * settings give the port pair, and the port pair names the lock that must be held before the core
 * exists. Signal handlers, the terminal peer and standard input are then wired to the core before
 * FormCreate runs, so that nothing it emits is missed. After that the event loop drives everything
 * until the core asks to exit or its network start fails.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "app/instancelock.h"
#include "app/programfolder.h"
#include "app/signalrelay.h"
#include "app/stallmeter.h"
#include "app/startup.h"
#include "app/version.h"
#include "cli/clipeer.h"
#include "services/netbrowseprocess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const char* const kHelp = R"(Runs a VelkChat peer in the terminal.

Its program folder holds everything the peer keeps (VELKOptions.xml, Inbox/, Logs/, ...). It is the folder
given with --home (created when missing), else the desktop program's: the folder of the program in a build
tree or a portable copy, and $XDG_DATA_HOME/VelkChat/ (~/.local/share/VelkChat/) for an installed copy.
One peer runs per UDP/TCP port pair on a machine.

The peer runs until standard input ends or it receives SIGINT or SIGTERM; then it leaves the network and
writes its settings, as the desktop program does on Exit.

)";

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velkchat-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(Version::kMainCaption));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kHelp + CliPeer::HelpText()));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption homeOption(QStringLiteral("home"),
                                  QStringLiteral("Program folder of this peer (see above)."),
                                  QStringLiteral("DIR"));
    parser.addOption(homeOption);
    QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Print every datagram received: \"recv IP REPLY nick/computer/logon "
                       "PAYLOAD\"."));
    parser.addOption(traceOption);
    QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral("Print one JSON object per line: page lines, user list changes "
                       "(and datagrams with --trace)."));
    parser.addOption(jsonOption);
    QCommandLineOption answerOption(
        QStringLiteral("answer"),
        QStringLiteral("Answer to the next question of the peer (a channel password, "
                       "...); may be given several times, used in order."),
        QStringLiteral("TEXT"));
    parser.addOption(answerOption);
    QCommandLineOption downloadDirOption(
        QStringLiteral("download-dir"),
        QStringLiteral("Folder ::get downloads into when no path is given (default: the inbox folder)."),
        QStringLiteral("DIR"));
    parser.addOption(downloadDirOption);
    // Ends the process by itself for --help, --version and unknown options, so none of these
    // creates a folder or takes the lock.
    parser.process(app);

    // An absent --home and an empty one stay distinct: the first passes nullopt, the second an
    // empty string.
    const ProgramFolder::Place place = ProgramFolder::Decide(ProgramFolder::ThisProcess(
        parser.isSet(homeOption) ? std::optional<QString>(parser.value(homeOption)) : std::nullopt));
    if (QString error; !ProgramFolder::Prepare(place, &error)) {
        std::fprintf(stderr, "velkchat-cli: %s\n", qPrintable(error));
        // An empty --home is a usage error, like any bad option.
        return place.kind == ProgramFolder::Kind::Refused && parser.isSet(homeOption) ? 2 : 1;
    }
    const QString folder = place.folder;
    // Has to come before ReadPortPair, which reads from this folder.
    if (!Startup::BootstrapSettingsFile(folder)) {
        std::fprintf(stderr, "velkchat-cli: cannot create %s%s\n", qPrintable(folder),
                     Startup::kSettingsFileName);
        return 1;
    }
    const QString portPair = Startup::ReadPortPair(folder);
    InstanceLock lock;
    // The lock's name comes from the port pair, not from the folder, so two folders set to the
    // same ports exclude each other while peers on different ports run side by side. The lock
    // lives until main returns and, being declared before the core, is released after the core is
    // destroyed. Exit code 3 lets a caller tell this case from other failures.
    if (!lock.TryAcquire(Startup::InstanceLockName(portPair))) {
        std::fprintf(stderr, "velkchat-cli: another VelkChat already runs on ports %s\n",
                     qPrintable(portPair));
        return 3;
    }

    SystemClock clock;
    ChatCore core(folder, clock);
    // The browsing helper sits beside the program, in a build tree as in an installed bin/.
    const NetBrowseProcess browser(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                   QLatin1String(NetBrowseProcess::kHelperName));
    // The lambda holds its own copy of the browser, so the pass doesn't depend on the local
    // variable.
    core.neighbourhood().SetPass([browser](const std::atomic<bool>& stop) { return browser.Run(stop); });
    // FormClose may decide against closing; the event loop then simply goes on.
    QObject::connect(&core, &ChatCore::exitRequested, &app, [&] {
        if (core.FormClose(false) == ChatCore::CloseAction::Close)
            QCoreApplication::quit();
    });
    // Carriage returns become line feeds, since on a terminal they would make one part of the
    // message overwrite another. The code given to exit is what app.exec() returns, but it takes
    // effect only while the loop runs; a failure inside FormCreate is caught by the NetworkStarted
    // check below.
    QObject::connect(&core, &ChatCore::networkStartFailed, &app, [&](const QString& message) {
        QString text = message;
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "velkchat-cli: %s\n", qPrintable(text));
        QCoreApplication::exit(1);
    });

    SignalRelay signalRelay({SIGINT, SIGTERM, SIGHUP});
    // The flood tests ask how long the event loop was held at most (see StallMeter).
    std::unique_ptr<StallMeter> stallMeter;
    if (StallMeter::Wanted()) {
        stallMeter = std::make_unique<StallMeter>();
        // Connected before ExitChat, and Qt calls slots in the order of connection, so the
        // measurement stops before the work of leaving can count as a stall.
        QObject::connect(&signalRelay, &SignalRelay::received, stallMeter.get(), &StallMeter::Stop);
    }
    // Goes through the core instead of calling quit here, so that the core gets its chance to shut
    // down before the loop ends.
    QObject::connect(&signalRelay, &SignalRelay::received, &core, [&core](int) { core.ExitChat(); });

    CliPeer peer(core, {.json = parser.isSet(jsonOption),
                        .trace = parser.isSet(traceOption),
                        .answers = parser.values(answerOption),
                        .downloadDir = parser.value(downloadDirOption)});
    // Set before FormCreate so that the core already has its user interface while it starts up.
    core.SetUiPort(&peer);
    // End of input also counts as readable. Without disabling the notifier at that point it would
    // fire again and again and keep the loop busy.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &core, [&] {
        peer.ReadInput(STDIN_FILENO);
        if (peer.InputEnded())
            input.setEnabled(false);
    });

    // Everything above must be connected by now.
    core.FormCreate();
    // Status goes to standard error so standard output carries only page lines (or JSON).
    if (const QString notice = core.StartupNotice(); !notice.isEmpty())
        std::fprintf(stderr, "velkchat-cli: %s\n", qPrintable(notice));
    // Returning here is needed because an exit requested before exec() has no effect, and the loop
    // would otherwise run without a network.
    if (!core.NetworkStarted())
        return 1;
    std::fprintf(stderr, "%s running in %s\n", Version::kMainCaption, qPrintable(folder));
    return app.exec();
}
