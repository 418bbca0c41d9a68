#pragma once

#include "services/shellport.h"

// No windows and no tray: nobody is looking, so every "only in the background" rule lets its effect through
// (into nothing). The terminal peer and tests without a desktop use it.
class SilentShell final : public ShellPort {
public:
    bool ApplicationActive() const override { return false; }
    bool MainWindowInBack() const override { return true; }
    void BringMainWindowToFront() override {}
    void StartTrayAnimation(int) override {}
    void StopTrayAnimation(int) override {}
    void FlashMainWindow(bool) override {}
    void ShowBalloon(const QString&, const QString&, BalloonIcon, int) override {}
    void HideBalloon() override {}
    void OpenAlertWindow(const ReceivedMessage&) override {}
};
