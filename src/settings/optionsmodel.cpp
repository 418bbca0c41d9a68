/*
 * Keeps an editable copy of the settings between showing and storing them. Read fills m_values
 * with checked or repaired text and m_lists from the owners of the lists, then copies m_values to
 * m_read as the baseline; SetValue edits m_values only. Apply compares the two maps to find the
 * effects, writes values and lists, saves, and makes the written values the new baseline, so Read
 * has to come first. A pending connection reset is kept in m_resetNeeded, which outlives a new
 * Read until ResetConnection clears it.
 */
#include "settings/optionsmodel.h"

#include "app/autostart.h"
#include "app/chatcore.h"
#include "settings/settingids.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <exception>

Q_LOGGING_CATEGORY(lcOptions, "velk.options")

namespace {

// Modes 1 to 3 are stored under this id + mode - 1, with the message's index as parameter.
constexpr int kModeMessagesFirst = SettingId::ModeMessagesHere;
constexpr int kPrivateMessagePlace = 1410;
// Events count from 1, so these bases lie one below the first id of their run: event 1 uses 2119 +
// 1 = 2120.
constexpr int kSoundEnabled = 2119; // + event
constexpr int kSoundWave = 2139;
constexpr int kSoundBeepHz = 2159;
constexpr int kSoundBeepMs = 2179;
// The keys whose change needs the transport reopened.
constexpr int kConnectionKeys[] = {SettingId::UdpPort, SettingId::TcpPort, SettingId::Binding,
                                   SettingId::ConnectionType};

bool IsListKey(int id) {
    const OptionRules::Rule* rule = OptionRules::Find(id);
    return rule && rule->form == OptionRules::Form::List;
}

} // namespace

// The core is held by reference and must outlive the model. The default programFile asks for the
// path only when Apply needs it.
OptionsModel::OptionsModel(ChatCore& core, QObject* parent) : QObject(parent), m_core(core) {
    programFile = [] { return QCoreApplication::applicationFilePath(); };
}

void OptionsModel::Read() {
    m_values.clear();
    m_repaired.clear();
    m_failed.clear();
    for (int g = 0; g < int(OptionGroup::Count); ++g) {
        const auto group = OptionGroup(g);
        // One guard per group, so an exception leaves the other groups readable. Values inserted
        // before it stay; keys not reached are absent from m_values, and Value gives them as
        // empty, Int as 0.
        try {
            ReadGroup(group);
            ReadLists(group);
        } catch (const std::exception& e) {
            qCWarning(lcOptions) << "reading options group" << g << "failed:" << e.what();
            m_failed.insert(g);
        } catch (...) {
            qCWarning(lcOptions) << "reading options group" << g << "failed";
            m_failed.insert(g);
        }
    }
    m_runAtStart = Autostart::IsEnabled();
    // Taken after the repairs, so a repaired value does not count as changed, yet Apply writes it
    // with the rest of m_values.
    m_read = m_values;
}

void OptionsModel::ReadGroup(OptionGroup group) {
    Settings& settings = m_core.settings();
    for (const int id : OptionRules::Ids(group)) {
        // Mode messages need an index as parameter, so ReadLists fetches them along with the
        // lists.
        if (IsListKey(id) || group == OptionGroup::ModeMessages)
            continue;
        const QString stored = settings.GetSetting(id);
        const OptionRules::Result checked = OptionRules::Check(id, stored);
        if (checked.ok) {
            m_values.insert(id, checked.value);
            continue;
        }
        m_values.insert(id, OptionRules::Repair(id, stored));
        // Only a value that fails Check is marked; one merely rewritten, such as "true" to "True",
        // is not.
        m_repaired.insert(id);
    }
}

void OptionsModel::ReadLists(OptionGroup group) {
    Settings& settings = m_core.settings();
    switch (group) {
    case OptionGroup::System:
        m_lists.SetNicks(m_core.localUser().NickList());
        break;
    case OptionGroup::Filters: {
        const MessageFilter& filter = m_core.network().filter();
        m_lists.SetFilterList(OptionLists::FilterUsers, filter.Users);
        m_lists.SetFilterList(OptionLists::FilterIps, filter.IpAddresses);
        m_lists.SetFilterList(OptionLists::FilterWords, filter.Words);
        break;
    }
    case OptionGroup::Alerts: {
        OnlineAlerts& alerts = m_core.notifier().alerts();
        // Turns rows into columns: columns[c] collects field c of each alert, so position i
        // belongs to the same alert in all of them.
        std::array<QStringList, OptionLists::kAlertColumns> columns;
        for (int c = 0; c < OptionLists::kAlertColumns; ++c)
            for (int i = 0; i < alerts.Count(); ++i)
                columns[size_t(c)] << alerts.Item(i, OnlineAlerts::Column(c));
        m_lists.SetAlerts(columns);
        break;
    }
    case OptionGroup::Channels:
        m_lists.SetFavourites(m_core.favourites().Entries, m_core.favourites().Passwords);
        break;
    case OptionGroup::Connection:
        m_lists.SetBroadcast(m_core.network().transport().BroadcastList());
        break;
    case OptionGroup::ModeMessages:
        for (int mode = 1; mode <= 3; ++mode)
            for (int i = 0; i < OptionLists::kModeMessages; ++i)
                m_lists.SetModeMessage(
                    mode, i, settings.GetSetting(kModeMessagesFirst + mode - 1, QString::number(i)));
        break;
    default:
        break;
    }
}

QString OptionsModel::Value(int id) const {
    return m_values.value(id);
}

int OptionsModel::Int(int id) const {
    return m_values.value(id).toInt();
}

bool OptionsModel::Bool(int id) const {
    // An exact comparison is enough, because Check turns flags into "True" or "False" before they
    // are stored here.
    return m_values.value(id) == QLatin1String("True");
}

bool OptionsModel::SetBool(int id, bool value) {
    return SetValue(id, value ? QStringLiteral("True") : QStringLiteral("False")).ok;
}

OptionRules::Result OptionsModel::SetValue(int id, const QString& text) {
    // Owned must be tested first, since Find gives null for a foreign id and is dereferenced at
    // the end. Lists and mode messages live in m_lists and are edited there.
    if (!OptionRules::Owned(id) || IsListKey(id) || OptionRules::Find(id)->group == OptionGroup::ModeMessages)
        return {false, QString(), QStringLiteral("not edited here")};
    const OptionRules::Result checked = OptionRules::Check(id, text);
    if (checked.ok)
        m_values.insert(id, checked.value);
    return checked;
}

QString OptionsModel::ChosenNick() const {
    const LocalIdentity& local = m_core.network().Local();
    const int source = Int(SettingId::NickOptions);
    const int index = Int(SettingId::DefaultNick);
    // An index outside the list falls through to the computer name, as the source is then not
    // FromLogon.
    if (source == LocalUser::FromList && index >= 0 && index < m_lists.Nicks().size())
        return m_lists.Nicks().at(index);
    return source == LocalUser::FromLogon ? local.logon : local.computer;
}

bool OptionsModel::Changed(int id) const {
    return m_values.value(id) != m_read.value(id);
}

bool OptionsModel::ChangedAny(int first, int count) const {
    for (int id = first; id < first + count; ++id)
        if (Changed(id))
            return true;
    return false;
}

OptionsModel::Effects OptionsModel::ChangedEffects() const {
    // Applied every time: cheap, and the window may have drifted (a toggle, another window).
    Effects effects = Snapping | HotKey | Translucency | Fonts | SmileyAnimation | TrayIcon;
    if (Changed(SettingId::ShowInTaskbar))
        effects |= TaskbarButton;
    if (ChangedAny(SettingId::ToolbarPosition, 3))
        effects |= Layout;
    if (Changed(SettingId::DisableMain) || Changed(SettingId::DisableNet))
        effects |= MainPage;
    if (ChangedAny(SettingId::AvatarShowInTooltip, 8))
        effects |= Avatars;
    return effects;
}

OptionsModel::Effects OptionsModel::Apply() {
    // The connection keys must be compared before the loop below overwrites the stored values, and
    // the effects worked out before m_read is renewed. The stored side goes through Repair, so a
    // mere difference in spelling asks for no reset. Apply raises the flag but never lowers it:
    // changing a port back in a second Apply leaves it on.
    Settings& settings = m_core.settings();
    // Compared with what is stored, not with what the window was shown: a reset is needed until it is done.
    for (const int id : kConnectionKeys)
        if (m_values.contains(id) && OptionRules::Repair(id, settings.GetSetting(id)) != m_values.value(id))
            m_resetNeeded = true;
    Effects effects = ChangedEffects();

    // The nick source without a nick to take falls back to the computer name, as at start.
    if (Int(SettingId::NickOptions) == LocalUser::FromList &&
        (Int(SettingId::DefaultNick) < 0 || Int(SettingId::DefaultNick) >= m_lists.Nicks().size())) {
        // Set before the write loop, so the stored source and index agree with what ChosenNick
        // returns further down. With two nicks, index 2 is already outside.
        m_values.insert(SettingId::NickOptions, QString::number(LocalUser::FromComputer));
        m_values.insert(SettingId::DefaultNick, QStringLiteral("0"));
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // A copy, so the replacement below reaches the settings while m_values keeps its "0".
        QString value = it.value();
        // Nowhere chosen means the line on #Main.
        if (it.key() == kPrivateMessagePlace && value == QLatin1String("0"))
            value = QStringLiteral("4");
        settings.SetSetting(it.key(), value);
    }
    // Has to precede SaveSettings, so that the lists put into the settings are saved with them.
    WriteLists();

    LocalUser& local = m_core.localUser();
    local.SetNickList(m_lists.Nicks());
    const QString chosen = ChosenNick();
    if (chosen != local.Nick()) {
        local.SetNick(Int(SettingId::NickOptions), chosen);
        effects |= Rename;
    }

    if (m_runAtStart != Autostart::IsEnabled()) {
        const bool done =
            m_runAtStart ? Autostart::Enable(programFile ? programFile() : QString()) : Autostart::Disable();
        if (!done)
            qCWarning(lcOptions) << "could not change the autostart entry" << Autostart::EntryPath();
        // Read back so that the flag shows the real state even when the change failed.
        m_runAtStart = Autostart::IsEnabled();
    }

    if (!settings.SaveSettings())
        qCWarning(lcOptions) << "could not write" << settings.FilePath();
    m_read = m_values;
    if (m_resetNeeded)
        effects |= ReconnectNeeded;
    Q_EMIT applied(effects);
    // Sent on each Apply while a reset is pending, not just on the first.
    if (m_resetNeeded)
        Q_EMIT resetNeededChanged(true);
    return effects;
}

void OptionsModel::WriteLists() {
    Settings& settings = m_core.settings();
    Network& network = m_core.network();
    network.transport().SetBroadcastList(m_lists.Broadcast());
    settings.SetList(SettingId::BroadcastList, m_lists.Broadcast());
    settings.SetList(SettingId::NickList, m_lists.Nicks());

    MessageFilter& filter = network.filter();
    filter.Users = m_lists.FilterList(OptionLists::FilterUsers);
    filter.IpAddresses = m_lists.FilterList(OptionLists::FilterIps);
    filter.Words = m_lists.FilterList(OptionLists::FilterWords);
    filter.Store();

    OnlineAlerts& alerts = m_core.notifier().alerts();
    for (int c = 0; c < OptionLists::kAlertColumns; ++c)
        alerts.columns()[size_t(c)] = m_lists.Alerts()[size_t(c)];
    alerts.Store();

    Favourites& favourites = m_core.favourites();
    favourites.Entries = m_lists.Favourites();
    favourites.Passwords = m_lists.FavouritePasswords();
    favourites.Store();

    for (int mode = 1; mode <= 3; ++mode) {
        const QStringList& messages = m_lists.ModeMessages(mode);
        // value(i) gives an empty string past the end of the list, so each slot is written and a
        // removed message leaves no old text behind.
        for (int i = 0; i < OptionLists::kModeMessages; ++i)
            settings.SetSetting(kModeMessagesFirst + mode - 1, messages.value(i), QString::number(i));
    }
}

bool OptionsModel::ResetConnection() {
    const bool started = m_core.network().ResetConnection();
    m_resetNeeded = false;
    Q_EMIT resetNeededChanged(false);
    return started;
}

void OptionsModel::TestSound(int event) {
    if (event < 1 || event > Notifier::kEventCount)
        return;
    // Wave counts 1 and beep counts 2: a value of 2 gives the beep alone (2 % 2 = 0, 2 / 2 = 1),
    // and 3 gives both.
    const int enabled = Int(kSoundEnabled + event);
    // Nothing chosen: both are tried, so the test is never silent.
    const bool wave = enabled % 2 == 1 || enabled == 0;
    const bool beep = (enabled / 2) % 2 == 1 || enabled == 0;
    Notifier& notifier = m_core.notifier();
    if (wave) {
        const QString file = Value(kSoundWave + event);
        const QString inSounds = m_core.SoundsDir() + file;
        // The name is looked for in the sounds folder first; if no file is found there, as with a
        // full path, the text is passed on as it stands.
        notifier.PlayWave(!file.isEmpty() && QFileInfo(inSounds).isFile() ? inSounds : file);
    }
    if (beep)
        notifier.QueueBeep(Int(kSoundBeepHz + event), Int(kSoundBeepMs + event));
}

QStringList OptionsModel::InterfaceChoices(const QString& binding) {
    QStringList choices{QLatin1String(kAutoSelection)};
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !choices.contains(address.toString()))
            choices << address.toString();
    // The any-address is not added here because the first entry stands for it, and text that is no
    // IPv4 address adds nothing.
    if (OptionRules::IsIpv4(binding) && binding.trimmed() != QLatin1String(kAnyAddress) &&
        !choices.contains(binding.trimmed()))
        choices << binding.trimmed();
    return choices;
}
