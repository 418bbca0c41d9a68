/*
 * Turns an event into sound, alerts, window changes and a tray animation, reading the settings at
 * the moment it happens. Notify drops ignored senders, plays the sound, runs the online alerts for
 * arrivals and departures, and then decides on bringing the window to front and on the tray. The
 * work goes through ports that fall back to silent ones, so the port pointers are never null. A
 * tray alert runs until it is stopped or the main window is activated, and balloons are hidden
 * through a hook in the main timer.
 */
#include "services/notifier.h"

#include "app/clock.h"
#include "app/maintimer.h"
#include "lang/catalogue.h"
#include "messages/privatemessages.h"
#include "messages/receivedmessage.h"
#include "net/events.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QFileInfo>
#include <algorithm>

namespace {

namespace Key {
constexpr int BringChatToFront1 = 1406; // normal messages; 1407 private, 1408 system, 1409 beeps
constexpr int ModeOption1 = 1800;       // + 10 * mode + option - 1
constexpr int SoundsOnlyInBack = 2100;
constexpr int SoundToOwnMsg = 2101;
// Events count from 1, so the 17 events use 2120 to 2136 here; the wave, beep and tray blocks are
// indexed the same way.
constexpr int SoundEnabled = 2119; // + event
constexpr int SoundWave = 2139;
constexpr int SoundBeepHz = 2159;
constexpr int SoundBeepMs = 2179;
constexpr int TrayOnlyInBack = 2201;
constexpr int TrayIcon = 2202;
constexpr int TrayFlashWindow = 2203;
constexpr int TrayOption = 2209; // + event
} // namespace Key

constexpr int kCatalogueEnteredNetwork = 44;
constexpr int kCatalogueLeftNetwork = 45;

// The limit counts UTF-8 bytes, not characters: 63 bytes hold 63 ASCII letters but only 31
// two-byte ones.
QString Cut(const QString& text, int maxBytes) {
    return QString::fromUtf8(VelkUtils::CutUtf8(text.toUtf8(), maxBytes));
}

} // namespace

Notifier::Notifier(Settings& settings, const Catalogue& catalogue, const Clock& clock, MainTimer& mainTimer,
                   PrivateMessages& privateMessages, const QString& programFolder, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_mainTimer(mainTimer),
      m_privateMessages(privateMessages), m_soundsDir(programFolder + QStringLiteral("Sounds/")),
      m_alerts(settings) {
    // The hook reads m_shell when it is called, so a port installed later is the one that hides
    // the balloon.
    m_mainTimer.tasks.hideBalloon = [this] { m_shell->HideBalloon(); };
}

Notifier::~Notifier() {
    // The hook holds this notifier's address, so it must be gone before the main timer could call
    // it again. The timer therefore has to outlive the notifier.
    m_mainTimer.tasks.hideBalloon = nullptr;
    StopWorkers();
}

void Notifier::SetSoundPort(SoundPort* port) {
    m_sound = port ? port : &m_silentSound;
    // Waves go through m_sound while the beep player keeps a port of its own, so both are switched
    // together.
    m_beeps.SetPort(*m_sound);
}

void Notifier::SetLauncherPort(LauncherPort* port) {
    m_launcher.SetPort(port ? *port : m_silentLauncher);
}

void Notifier::SetShellPort(ShellPort* port) {
    m_shell = port ? port : &m_silentShell;
}

void Notifier::StopWorkers() {
    m_beeps.Stop();
    m_launcher.Stop();
}

bool Notifier::ModeOption(int k) {
    int mode = m_settings.GetSetting(SettingId::OldMode).trimmed().toInt();
    // Text that is not a number reads as 0 and so falls back to mode 1, like any other value
    // outside 1 to 3. For mode 2, option 3 the key is 1800 + 20 + 3 - 1 = 1822.
    if (mode < 1 || mode > 3)
        mode = 1;
    return m_settings.GetBool(Key::ModeOption1 + 10 * mode + k - 1);
}

bool Notifier::InBack() const {
    return m_shell->MainWindowInBack();
}

void Notifier::Notify(int event, const Sender& sender, bool own) {
    if (event < 1 || event > kEventCount)
        return;
    // Nick, computer and logon form one key, so the same nick on another computer is not ignored
    // with it.
    const QString ignoreKey =
        sender.nick + QLatin1Char('_') + sender.computer + QLatin1Char('_') + sender.logon;
    // Peeked: a stream of strangers must not grow the settings document.
    if (m_settings.PeekBool(SettingId::IgnoreAll, ignoreKey))
        return;

    PlayEventSound(event, own);

    int front = Key::BringChatToFront1 + 2; // every system event
    if (event == NotificationEvent::ChatLine)
        front = Key::BringChatToFront1;
    else if (event == NotificationEvent::PrivateMessage)
        front = Key::BringChatToFront1 + 1;
    else if (event == NotificationEvent::Beep)
        front = Key::BringChatToFront1 + 3;

    if (event == NotificationEvent::UserEntered || event == NotificationEvent::UserLeft)
        RunAlerts(event, sender);

    if (m_settings.GetBool(front) && !ModeOption(4) && !m_shell->ApplicationActive())
        m_shell->BringMainWindowToFront();

    if (m_settings.GetBool(Key::TrayOption + event) && !ModeOption(3) && !own &&
        (!m_settings.GetBool(Key::TrayOnlyInBack) || InBack()))
        StartTrayAlert();
}

void Notifier::PlayEventSound(int event, bool own) {
    // Checked again because this method can be called without Notify, and an event out of range
    // would read a setting of another block.
    if (event < 1 || event > kEventCount)
        return;
    if (own && !m_settings.GetBool(Key::SoundToOwnMsg))
        return;
    // The sound is held back only when the window is not in back and the application is active;
    // either one failing lets it play.
    if (m_settings.GetBool(Key::SoundsOnlyInBack) && !InBack() && m_shell->ApplicationActive())
        return;
    if (m_settings.GetBool(SettingId::MuteSound) || ModeOption(1))
        return;
    const int enabled = m_settings.GetInt(Key::SoundEnabled + event);
    // The value holds two switches: 1 plays the wave, 2 the beep, 3 both. With 2, the remainder
    // here is 0 and the halved value below is odd, so only the beep sounds.
    if (enabled % 2 == 1) {
        const QString wave = m_settings.GetSetting(Key::SoundWave + event);
        const QString inSoundsFolder = m_soundsDir + wave;
        // A plain file name is looked up in the sounds folder first; otherwise the setting is
        // taken as a path, and PlayWave ignores it when no such file exists.
        PlayWave(QFileInfo(inSoundsFolder).isFile() ? inSoundsFolder : wave);
    }
    if ((enabled / 2) % 2 == 1)
        QueueBeep(m_settings.GetInt(Key::SoundBeepHz + event), m_settings.GetInt(Key::SoundBeepMs + event));
}

void Notifier::PlayWave(const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_sound->PlayWave(path);
}

void Notifier::StartTrayAlert() {
    m_trayAlert = true;
    m_shell->StartTrayAnimation(std::clamp(m_settings.GetInt(Key::TrayIcon), 0, kIconSets - 1));
    if (m_settings.GetBool(Key::TrayFlashWindow))
        m_shell->FlashMainWindow(true);
}

void Notifier::StopTrayAlert() {
    m_trayAlert = false;
    m_shell->StopTrayAnimation(std::clamp(m_settings.GetInt(Key::TrayIcon), 0, kIconSets - 1));
    if (m_settings.GetBool(Key::TrayFlashWindow))
        m_shell->FlashMainWindow(false);
}

void Notifier::MainWindowActivated() {
    if (m_trayAlert)
        StopTrayAlert();
}

void Notifier::ShowSystemBalloon(const QString& title, const QString& text) {
    if (m_settings.GetBool(SettingId::EnableBalloons))
        ShowBalloon(title, text, ShellPort::BalloonIcon::Warning);
}

void Notifier::ShowBalloon(const QString& title, const QString& text, ShellPort::BalloonIcon icon,
                           int maxSeconds) {
    m_shell->HideBalloon();
    m_mainTimer.BalloonShown();
    // Desktop notifications cannot always be taken back: the platform is told to drop the balloon by itself
    // at the tick that hides it here.
    int timeoutMs = qMax(1, m_settings.GetInt(SettingId::BalloonTime)) * 1000 + MainTimer::kInterval;
    // The caller's limit can only shorten the time: with a balloon time of 10 seconds, 3 gives
    // 3000 ms and 60 changes nothing. The product is formed in 64 bits so that a large limit
    // cannot overflow.
    if (maxSeconds > 0)
        timeoutMs = int(qMin<qint64>(timeoutMs, qint64(maxSeconds) * 1000));
    m_shell->ShowBalloon(Cut(title, kBalloonTitleLength), Cut(text, kBalloonTextLength), icon, timeoutMs);
}

void Notifier::HideBalloon() {
    m_mainTimer.BalloonCounter = 0;
    m_shell->HideBalloon();
}

bool Notifier::AddToAlerts(const QString& name) {
    const bool added = m_alerts.Add(name);
    // Emitted even when nothing was added, so the user still gets to the alerts when one already
    // watches the name.
    Q_EMIT alertsEditRequested();
    return added;
}

void Notifier::AlertWindow(const Sender& sender, int catalogueEntry) {
    const QDateTime now = m_clock.Now();
    // Gives "ann[PC1]", the catalogue text and "14:05:09" joined without spaces, so any spacing
    // has to come from the catalogue entry.
    const QString text = sender.nick + QLatin1Char('[') + sender.computer + QLatin1Char(']') +
                         m_catalogue(catalogueEntry) + now.toString(QStringLiteral("hh:mm:ss"));
    m_shell->OpenAlertWindow(
        m_privateMessages.BuildReceivedMessage(sender, text, now, ReceivedMessage::Alert));
}

void Notifier::AlertSpeaker(const QString& value) {
    // Frequency, "#", duration.
    const qsizetype hash = value.indexOf(QLatin1Char('#'));
    // "880#200" gives 880 and 200. Without "#" the whole value is the frequency and the duration
    // is 0; a part that is not a number also becomes 0.
    const int frequency = value.left(hash < 0 ? value.size() : hash).trimmed().toInt();
    const int duration = hash < 0 ? 0 : value.mid(hash + 1).trimmed().toInt();
    QueueBeep(frequency, duration);
}

void Notifier::RunAlerts(int event, const Sender& sender) {
    using C = OnlineAlerts::Column;
    const bool arrival = event == NotificationEvent::UserEntered;
    const C window = arrival ? C::ArrivalWindow : C::DepartureWindow;
    const C sound = arrival ? C::ArrivalSound : C::DepartureSound;
    const C speaker = arrival ? C::ArrivalSpeaker : C::DepartureSpeaker;
    const C program = arrival ? C::ArrivalProgram : C::DepartureProgram;
    // Every matching alert runs, not just the first, so two rows for the same user can open two
    // windows.
    for (int i = 0; i < m_alerts.Count(); ++i) {
        if (!m_alerts.Matches(i, sender.nick, sender.computer))
            continue;
        if (m_alerts.Item(i, window) == QLatin1String("1"))
            AlertWindow(sender, arrival ? kCatalogueEnteredNetwork : kCatalogueLeftNetwork);
        if (arrival && m_alerts.Item(i, C::ArrivalFront) == QLatin1String("1") && !ModeOption(4))
            m_shell->BringMainWindowToFront();
        if (m_alerts.On(i, sound) && !ModeOption(1))
            PlayWave(m_alerts.Value(i, sound));
        if (m_alerts.On(i, speaker) && !ModeOption(1))
            AlertSpeaker(m_alerts.Value(i, speaker));
        // An item of a single character starts nothing, even when its switch is on.
        if (m_alerts.On(i, program) && m_alerts.Item(i, program).size() > 1)
            AddFile(m_alerts.Value(i, program));
        if (arrival && m_alerts.On(i, C::ArrivalMessage) && m_alerts.Item(i, C::ArrivalMessage).size() > 1)
            m_privateMessages.SendPrivateMessage(sender.replyAddress, "MSEG",
                                                 m_alerts.Value(i, C::ArrivalMessage));
        // A one-time alert is switched off after its first match but stays in the list. Only an
        // exact "0" does this; an empty column leaves the alert enabled.
        if (m_alerts.Item(i, C::EveryTime) == QLatin1String("0"))
            m_alerts.SetItem(i, C::Enabled, QStringLiteral("0"));
    }
}
