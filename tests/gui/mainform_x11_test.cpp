#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/velkmainform.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

// The tests below need QT_QPA_PLATFORM=xcb and an X server (tests/gui/x11_xvfb.sh); elsewhere they skip.

namespace {

// The window's state as another X client reads it.
QString NetWmState(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE")});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

struct MainFormX11 : ::testing::Test {
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    }
};

TEST_F(MainFormX11, TheWindowHasATaskbarButtonOnlyWhenTheSettingSaysSo) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    ASSERT_FALSE(core.settings().GetBool(SettingId::ShowInTaskbar)); // the default
    TVELKMainForm form(core);
    form.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(NetWmState(form).contains("_NET_WM_STATE_SKIP_TASKBAR")) << NetWmState(form).toStdString();

    // Shown again after the option changed: the button is back, and goes again with the option.
    for (const bool shown : {true, false}) {
        core.settings().SetSetting(SettingId::ShowInTaskbar, shown);
        form.hide();
        form.ApplyWindowSettings();
        form.ShowMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(NetWmState(form).contains("_NET_WM_STATE_SKIP_TASKBAR"), !shown)
            << shown << " " << NetWmState(form).toStdString();
    }
}

} // namespace
