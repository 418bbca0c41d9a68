#pragma once

#include "services/shellport.h"
#include "ui/desktopnotifier.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>

class ChatCore;
class PrivateMessageWindows;
class QSystemTrayIcon;
class TVELKMainForm;

// What the notifications do on the desktop: the main window, the tray icon's animation and balloons, the
// taskbar flash and the alert windows. Installs itself into the core's notifier for its lifetime.
class DesktopShell : public QObject, public ShellPort {
    Q_OBJECT
public:
    static constexpr int kFrameInterval = 200;

    DesktopShell(ChatCore& core, TVELKMainForm& form, QSystemTrayIcon& trayIcon,
                 PrivateMessageWindows& windows);
    ~DesktopShell() override;

    bool ApplicationActive() const override;
    bool MainWindowInBack() const override;
    void BringMainWindowToFront() override;
    void StartTrayAnimation(int iconSet) override;
    void StopTrayAnimation(int iconSet) override;
    void FlashMainWindow(bool on) override;
    void ShowBalloon(const QString& title, const QString& text, BalloonIcon icon, int timeoutMs) override;
    void HideBalloon() override;
    void OpenAlertWindow(const ReceivedMessage& message) override;

    bool Animating() const { return m_frameTimer.isActive(); }
    int Frame() const { return m_frame; }
    DesktopNotifier& Balloons() { return m_balloons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextFrame();
    void ApplyVisibility();

    ChatCore& m_core;
    TVELKMainForm& m_form;
    QSystemTrayIcon& m_trayIcon;
    PrivateMessageWindows& m_windows;
    DesktopNotifier m_balloons;
    QTimer m_frameTimer;
    QList<QIcon> m_frames;
    int m_frame = 0;
};
