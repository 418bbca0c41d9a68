/*
 * Carries out the notifier's requests on the main window, the tray icon and the message windows,
 * and reports back when the main window is activated. The constructor registers the object as the
 * notifier's shell port and the destructor withdraws it, so the core has to outlive it. A timer
 * steps through the tray frames between StartTrayAnimation() and StopTrayAnimation(), while
 * balloons are passed to a DesktopNotifier.
 */
#include "ui/desktopshell.h"

#include "app/chatcore.h"
#include "ui/privatemessagewindows.h"
#include "ui/velkicons.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>

namespace {
constexpr int kHideTrayIcon = 2200;
}

DesktopShell::DesktopShell(ChatCore& core, TVELKMainForm& form, QSystemTrayIcon& trayIcon,
                           PrivateMessageWindows& windows)
    : QObject(&form), m_core(core), m_form(form), m_trayIcon(trayIcon), m_windows(windows),
      m_balloons(&trayIcon) {
    m_balloons.SetApplicationName(QStringLiteral("VelkChat"));
    m_frameTimer.setInterval(kFrameInterval);
    connect(&m_frameTimer, &QTimer::timeout, this, &DesktopShell::NextFrame);
    m_form.installEventFilter(this);
    connect(&m_core, &ChatCore::windowSettingsLoaded, this, &DesktopShell::ApplyVisibility);
    ApplyVisibility();
    m_core.notifier().SetShellPort(this);
    m_core.notifier().StopTrayAlert();
}

DesktopShell::~DesktopShell() {
    m_core.notifier().SetShellPort(nullptr);
}

void DesktopShell::ApplyVisibility() {
    // The setting says "hide", so it is negated; this runs at start and again whenever the window
    // settings are loaded.
    m_trayIcon.setVisible(!m_core.settings().GetBool(kHideTrayIcon));
}

bool DesktopShell::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class returns false, so the form still receives it.
    if (watched == &m_form && event->type() == QEvent::WindowActivate)
        m_core.notifier().MainWindowActivated();
    return QObject::eventFilter(watched, event);
}

bool DesktopShell::ApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool DesktopShell::MainWindowInBack() const {
    return !m_form.isVisible() || m_form.isMinimized() || !m_form.isActiveWindow();
}

void DesktopShell::BringMainWindowToFront() {
    m_form.ShowMainWindow();
}

void DesktopShell::StartTrayAnimation(int iconSet) {
    m_frames = VelkIcons::TrayFrames(iconSet);
    // A running animation keeps its position and timer and only gets the new frames. A fresh one
    // starts at -1, so that NextFrame() shows frame 0 at once rather than after the first
    // interval.
    if (!m_frameTimer.isActive()) {
        m_frame = -1;
        NextFrame();
        m_frameTimer.start();
    }
}

void DesktopShell::NextFrame() {
    // An empty list would make the modulo below divide by zero. With 3 frames the index runs 0, 1,
    // 2, 0.
    if (m_frames.isEmpty())
        return;
    m_frame = (m_frame + 1) % int(m_frames.size());
    m_trayIcon.setIcon(m_frames[m_frame]);
}

void DesktopShell::StopTrayAnimation(int iconSet) {
    m_frameTimer.stop();
    m_frame = 0;
    m_trayIcon.setIcon(VelkIcons::TrayIcon(iconSet));
}

void DesktopShell::FlashMainWindow(bool on) {
    // The taskbar entry asks for attention until the window is next activated, which is also when the
    // tray alert ends; nothing is left to restore by hand.
    if (on)
        QApplication::alert(&m_form, 0);
}

void DesktopShell::ShowBalloon(const QString& title, const QString& text, BalloonIcon icon, int timeoutMs) {
    // Anything other than a warning is shown as information.
    m_balloons.Show(title, text,
                    icon == BalloonIcon::Warning ? DesktopNotifier::Icon::Warning
                                                 : DesktopNotifier::Icon::Information,
                    timeoutMs);
}

void DesktopShell::HideBalloon() {
    m_balloons.Hide();
}

void DesktopShell::OpenAlertWindow(const ReceivedMessage& message) {
    m_windows.ShowReceivedMessage(message);
}
