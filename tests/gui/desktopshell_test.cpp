/*
 * Checks that a tray alert started and stopped on the core's notifier drives the main window's
 * tray icon, that activating the window ends the alert, and that an alert rule opens a receive
 * window. The tests act on the core and read the outcome from the shell, the tray icon and the
 * message windows, which are all reached through the form.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "support/waitfor.h"
#include "ui/desktopshell.h"
#include "ui/mainformtray.h"
#include "ui/privatemessagewindows.h"
#include "ui/tformmesajprimit.h"
#include "ui/velkicons.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kTrayIconSet = 2202;

// QIcon has no equality operator, so icons are compared as images rendered at one fixed size.
QImage Pixels(const QIcon& icon) {
    return icon.pixmap(22, 22).toImage();
}

// An unstarted core under a main window: the notifier talks to the desktop shell.
struct DesktopShellTest : ::testing::Test {
    // The member order matters: the core needs the directory and the clock, the form needs the
    // core, and the two references point into the form.
    QTemporaryDir dir;
    ManualClock clock;
    ChatCore core{dir.path(), clock};
    TVELKMainForm form{core};
    DesktopShell& shell = *form.Shell();
    QSystemTrayIcon& tray = *form.Tray()->TrayIcon();
};

TEST_F(DesktopShellTest, TrayAnimatesTheChosenSetAndStopsOnItsStaticIcon) {
    for (int set = 0; set < 5; ++set) {
        core.settings().SetSetting(kTrayIconSet, set);
        const QList<QIcon> frames = VelkIcons::TrayFrames(set);
        ASSERT_EQ(frames.size(), 4);
        core.notifier().StartTrayAlert();
        ASSERT_TRUE(shell.Animating());
        EXPECT_EQ(Pixels(tray.icon()), Pixels(frames[0])) << set;
        // The frames follow each other every 200 ms and start over.
        for (int step = 1; step <= 4; ++step) {
            // Steps 1, 2 and 3 wait for frames 1, 2 and 3; step 4 gives 4 % 4 = 0, the first frame
            // again.
            ASSERT_TRUE(WaitFor([&] { return shell.Frame() == step % 4; }, 2000)) << set << step;
            EXPECT_EQ(Pixels(tray.icon()), Pixels(frames[step % 4])) << set << step;
        }
        core.notifier().StopTrayAlert();
        EXPECT_FALSE(shell.Animating());
        EXPECT_EQ(Pixels(tray.icon()), Pixels(VelkIcons::TrayIcon(set))) << set;
    }
    // Every set is its own picture.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_NE(Pixels(VelkIcons::TrayIcon(a)), Pixels(VelkIcons::TrayIcon(b))) << a << b;
}

TEST_F(DesktopShellTest, ActivatingTheMainWindowEndsTheTrayAlert) {
    core.notifier().StartTrayAlert();
    ASSERT_TRUE(core.notifier().TrayAlertRunning());
    form.show();
    form.activateWindow();
    // activateWindow() is only a request to the window system, so the event is also sent directly
    // to make the activation certain.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    EXPECT_FALSE(core.notifier().TrayAlertRunning());
    EXPECT_FALSE(shell.Animating());
}

TEST_F(DesktopShellTest, AlertWindowIsAReceiveWindowFromTheWatchedUser) {
    QStringList alert(OnlineAlerts::ColumnCount, QStringLiteral("0"));
    alert[OnlineAlerts::User] = QStringLiteral("*");
    alert[OnlineAlerts::ArrivalWindow] = QStringLiteral("1");
    alert[OnlineAlerts::EveryTime] = QStringLiteral("1");
    alert[OnlineAlerts::Enabled] = QStringLiteral("1");
    // The alerts are held by column, so a one-element list in each column makes a table with
    // exactly this one rule.
    for (int c = 0; c < OnlineAlerts::ColumnCount; ++c)
        core.notifier().alerts().columns()[size_t(c)] = QStringList{alert[c]};
    const Sender ana{QStringLiteral("ana<b>"), QStringLiteral("PC-ANA"), QStringLiteral("ana.l"),
                     QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.9")};
    core.notifier().Notify(4, ana, false);
    const QList<TFormMesajPrimit*> windows = form.MessageWindows()->ReceiveWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->windowTitle().contains(QStringLiteral("PC-ANA")));
    qDeleteAll(windows);
}

} // namespace
