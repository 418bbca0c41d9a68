#include "app/chatcore.h"
#include "app/clock.h"
#include "services/launcherport.h"
#include "services/shellport.h"
#include "services/soundport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Ports that only count, so the figure is the notifier's own decisions.
struct CountingSound : SoundPort {
    std::atomic<int> waves{0}, tones{0};
    void PlayWave(const QString&) override { ++waves; }
    void PlayTone(int, int) override { ++tones; }
};

struct CountingShell : ShellPort {
    int trayStarts = 0;
    bool ApplicationActive() const override { return false; }
    bool MainWindowInBack() const override { return true; }
    void BringMainWindowToFront() override {}
    void StartTrayAnimation(int) override { ++trayStarts; }
    void StopTrayAnimation(int) override {}
    void FlashMainWindow(bool) override {}
    void ShowBalloon(const QString&, const QString&, BalloonIcon, int) override {}
    void HideBalloon() override {}
    void OpenAlertWindow(const ReceivedMessage&) override {}
};

// A chat line's notification with its wave file and beep on (Enabled 3) and the tray animation on, from a
// peer that is not ignored; an unstarted core supplies the settings and the rest.
void BM_NotifyChatLine(benchmark::State& state) {
    QTemporaryDir dir;
    ManualClock clock;
    CountingSound sound;
    CountingShell shell;
    {
        ChatCore core(dir.path(), clock);
        QDir().mkpath(dir.filePath(QStringLiteral("Sounds")));
        QFile wave(dir.filePath(QStringLiteral("Sounds/line.wav")));
        wave.open(QIODevice::WriteOnly);
        wave.write("RIFF");
        wave.close();
        core.settings().SetSetting(2120, QStringLiteral("3"));
        core.settings().SetSetting(2140, QStringLiteral("line.wav"));
        Notifier& notifier = core.notifier();
        notifier.SetSoundPort(&sound);
        notifier.SetShellPort(&shell);
        const Sender sender{QStringLiteral("ana"), QStringLiteral("PC-ANA"), QStringLiteral("ana.l"),
                            QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.7")};
        for (auto _ : state)
            notifier.Notify(1, sender, false);
        notifier.StopWorkers();
        notifier.SetShellPort(nullptr);
        notifier.SetSoundPort(nullptr);
    }
    state.counters["waves"] = double(sound.waves);
    state.counters["trayStarts"] = shell.trayStarts;
}
BENCHMARK(BM_NotifyChatLine);

} // namespace
