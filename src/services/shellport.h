#pragma once

#include <QString>

class ReceivedMessage;

// What the notifications ask of the desktop around the chat: whether the person is looking, the main
// window, the tray icon, balloons and the alert window. The core decides when; the shell only does it.
class ShellPort {
public:
    enum class BalloonIcon { Information, Warning };

    virtual ~ShellPort() = default;
    virtual bool ApplicationActive() const = 0;
    // The main window is hidden, minimised or not the active window.
    virtual bool MainWindowInBack() const = 0;
    // Shows the main window in its normal state and brings the program to front.
    virtual void BringMainWindowToFront() = 0;
    // Tray icon set 0 to 4: cycle its animation frames, or show its static icon.
    virtual void StartTrayAnimation(int iconSet) = 0;
    virtual void StopTrayAnimation(int iconSet) = 0;
    // on: draw attention to the main window's taskbar entry once; off: back to its normal state.
    virtual void FlashMainWindow(bool on) = 0;
    // Replaces any balloon up; timeoutMs is the platform's own limit, the core hides it sooner.
    virtual void ShowBalloon(const QString& title, const QString& text, BalloonIcon icon, int timeoutMs) = 0;
    virtual void HideBalloon() = 0;
    // A received-message window for an online alert.
    virtual void OpenAlertWindow(const ReceivedMessage& message) = 0;
};
