#pragma once

#include "net/sender.h"
#include "services/beepplayer.h"
#include "services/onlinealerts.h"
#include "services/programlauncher.h"
#include "services/shellport.h"
#include "services/silentlauncher.h"
#include "services/silentshell.h"
#include "services/silentsound.h"

#include <QObject>
#include <QString>

class Catalogue;
class Clock;
class MainTimer;
class PrivateMessages;
class Settings;

// What happens around an event besides its line: the event's sound and beep, bringing the chat to front,
// the tray animation, balloons and the online alerts. Decides everything from the settings and the current
// mode; the ports do it. Without installed ports everything goes to silent ones.
class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kEventCount = 17;
    static constexpr int kIconSets = 5;
    static constexpr int kBalloonTitleLength = 63;
    static constexpr int kBalloonTextLength = 255;

    Notifier(Settings& settings, const Catalogue& catalogue, const Clock& clock, MainTimer& mainTimer,
             PrivateMessages& privateMessages, const QString& programFolder, QObject* parent = nullptr);
    ~Notifier() override;

    // The back ends; nullptr puts back the silent one. Each must outlive the notifier or the next call.
    void SetSoundPort(SoundPort* port);
    void SetLauncherPort(LauncherPort* port);
    void SetShellPort(ShellPort* port);

    // Event 1 to 17 from a sender; own: the local user sent it. Senders whose messages are all ignored
    // raise nothing.
    void Notify(int event, const Sender& sender, bool own);
    // The event's wave file and beep, as its Sounds settings choose, unless muted.
    void PlayEventSound(int event, bool own);
    // Starts the wave file when it exists.
    void PlayWave(const QString& path);
    bool QueueBeep(int frequencyHz, int durationMs) { return m_beeps.QueueBeep(frequencyHz, durationMs); }
    bool AddFile(const QString& program, const QString& parameters = {}) {
        return m_launcher.AddFile(program, parameters);
    }

    void StartTrayAlert();
    void StopTrayAlert();
    bool TrayAlertRunning() const { return m_trayAlert; }
    // The main window became the active one: a running tray alert has been seen.
    void MainWindowActivated();

    // A system balloon, when balloons are on at all.
    void ShowSystemBalloon(const QString& title, const QString& text);
    // Any balloon up goes, this one shows until the main timer hides it. maxSeconds > 0 lets the platform
    // drop it sooner (a plugin's own time-out).
    void ShowBalloon(const QString& title, const QString& text, ShellPort::BalloonIcon icon,
                     int maxSeconds = 0);
    void HideBalloon();

    OnlineAlerts& alerts() { return m_alerts; }
    // The user list's add-to-alerts command: a new disabled alert for the name (unless one watches it),
    // then the alerts are offered for editing.
    bool AddToAlerts(const QString& name);

    // Ends the beep player and the launcher (at exit).
    void StopWorkers();
    BeepPlayer& beeps() { return m_beeps; }
    ProgramLauncher& launcher() { return m_launcher; }

    // Mode option k (1 to 4) of the current mode.
    bool ModeOption(int k);

Q_SIGNALS:
    // Where the options window's Online alerts page opens.
    void alertsEditRequested();

private:
    void RunAlerts(int event, const Sender& sender);
    void AlertWindow(const Sender& sender, int catalogueEntry);
    void AlertSpeaker(const QString& value);
    bool InBack() const;

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    MainTimer& m_mainTimer;
    PrivateMessages& m_privateMessages;
    QString m_soundsDir;
    SilentSound m_silentSound;
    SilentLauncher m_silentLauncher;
    SilentShell m_silentShell;
    SoundPort* m_sound = &m_silentSound;
    ShellPort* m_shell = &m_silentShell;
    OnlineAlerts m_alerts;
    BeepPlayer m_beeps{m_silentSound};
    ProgramLauncher m_launcher{m_silentLauncher};
    bool m_trayAlert = false;
};
