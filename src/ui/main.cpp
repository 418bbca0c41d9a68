#include "app/chatcore.h"
#include "app/clock.h"
#include "app/instancelock.h"
#include "app/programfolder.h"
#include "app/signalrelay.h"
#include "app/stallmeter.h"
#include "app/startup.h"
#include "app/version.h"
#include "services/netbrowseprocess.h"
#include "settings/settingids.h"
#include "ui/desktoplauncher.h"
#include "ui/desktopsound.h"
#include "ui/desktopuiport.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // The folder of the executable in a build tree or a portable copy, a per-user folder for an installed
    // copy. The lock is taken before the application object exists, so a second copy leaves without
    // touching the display.
    const ProgramFolder::Place place = ProgramFolder::Decide(ProgramFolder::ThisProcess(std::nullopt));
    if (QString error; !ProgramFolder::Prepare(place, &error)) {
        std::fprintf(stderr, "velkchat: %s\n", qPrintable(error));
        // Started from a menu nobody reads standard error; without a display there is nothing to show on.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return 1;
        QApplication app(argc, argv);
        error[0] = error[0].toUpper();
        QMessageBox::critical(nullptr, QLatin1String(Version::kDialogTitle), error);
        return 1;
    }
    const QString folder = place.folder;
    Startup::BootstrapSettingsFile(folder);
    InstanceLock lock;
    if (!lock.TryAcquire(Startup::InstanceLockName(Startup::ReadPortPair(folder))))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelkChat"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Lets the desktop match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkchat.VelkChat"));

    // The sound and the launcher outlive the core, whose beep and launcher threads use them to the end.
    DesktopSound sound;
    DesktopLauncher launcher(folder);
    SystemClock clock;
    ChatCore core(folder, clock);
    const NetBrowseProcess browser(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                   QLatin1String(NetBrowseProcess::kHelperName));
    core.neighbourhood().SetPass([browser](const std::atomic<bool>& stop) { return browser.Run(stop); });
    core.notifier().SetSoundPort(&sound);
    core.notifier().SetLauncherPort(&launcher);
    TVELKMainForm mainForm(core);
    DesktopUiPort uiPort(&mainForm);
    core.SetUiPort(&uiPort);

    QObject::connect(&core, &ChatCore::networkStartFailed, &app, [&](const QString& message) {
        QMessageBox::critical(nullptr, QLatin1String(Version::kDialogTitle), message);
        QCoreApplication::exit(1);
    });

    // End of the desktop session and termination signals take the same road as Exit.
    SignalRelay signalRelay({SIGINT, SIGTERM, SIGHUP});
    // The flood tests ask how long the event loop was held at most (see StallMeter).
    std::unique_ptr<StallMeter> stallMeter;
    if (StallMeter::Wanted()) {
        stallMeter = std::make_unique<StallMeter>();
        QObject::connect(&signalRelay, &SignalRelay::received, stallMeter.get(), &StallMeter::Stop);
    }
    QObject::connect(&signalRelay, &SignalRelay::received, &core, [&core](int) { core.ExitChat(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &core,
                     [&core](QSessionManager&) { core.ExitChat(); });

    core.FormCreate();
    if (!core.NetworkStarted())
        return 1;
    if (core.settings().GetBool(SettingId::OpenChat))
        mainForm.ShowMainWindow();
    // Told once, without holding up the start: the box closes itself when dismissed.
    if (const QString notice = core.StartupNotice(); !notice.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QLatin1String(Version::kDialogTitle), notice);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    return app.exec();
}
