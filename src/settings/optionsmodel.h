#pragma once

#include "settings/optionlists.h"
#include "settings/optionrules.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <vector>

class ChatCore;

// What the options window holds between showing and Apply: every key it edits, read when it is shown
// (values that do not convert or lie outside their range are shown repaired and stored back on Apply), the
// in-memory lists, and the run-at-start entry. Apply writes them, hands the lists to their owners, renames,
// saves the settings and says which effects the windows must show.
class OptionsModel : public QObject {
    Q_OBJECT
public:
    enum Effect : unsigned {
        Snapping = 1u << 0,
        TaskbarButton = 1u << 1, // only when the option changed: it may hide the main window
        HotKey = 1u << 2,
        Rename = 1u << 3,
        Translucency = 1u << 4,
        Fonts = 1u << 5,
        SmileyAnimation = 1u << 6,
        TrayIcon = 1u << 7,
        Layout = 1u << 8,   // toolbar, tabs and user list positions changed
        MainPage = 1u << 9, // #Main as system page, the network tab
        Avatars = 1u << 10,
        ReconnectNeeded = 1u << 11, // a connection key changed: the reset button comes on
    };
    using Effects = unsigned;

    // The first entry of the interface choice; stands for every interface.
    static constexpr auto kAutoSelection = "Auto selection";
    static constexpr auto kAnyAddress = "0.0.0.0";

    explicit OptionsModel(ChatCore& core, QObject* parent = nullptr);

    // Reads every group, each guarded on its own.
    void Read();
    // Groups whose reading failed (their values stay at the defaults) and keys shown repaired.
    bool Failed(OptionGroup group) const { return m_failed.contains(int(group)); }
    const QSet<int>& Repaired() const { return m_repaired; }

    QString Value(int id) const;
    int Int(int id) const;
    bool Bool(int id) const;
    // Checked against the key's rule; a refused value leaves the old one.
    OptionRules::Result SetValue(int id, const QString& text);
    bool SetInt(int id, int value) { return SetValue(id, QString::number(value)).ok; }
    bool SetBool(int id, bool value);

    ChatCore& core() const { return m_core; }
    OptionLists& lists() { return m_lists; }
    const OptionLists& lists() const { return m_lists; }

    // The desktop session's autostart entry; no setting.
    bool RunAtStart() const { return m_runAtStart; }
    void SetRunAtStart(bool on) { m_runAtStart = on; }
    // The program file the autostart entry starts.
    std::function<QString()> programFile;

    // The name the chosen source gives (computer, logon, or the chosen nick of the list).
    QString ChosenNick() const;

    // Writes everything, hands the lists to their owners, performs the rename, saves the settings and
    // emits applied. Returns the effects.
    Effects Apply();
    // The connection keys changed since the transport opened: the reset button is on until it is used.
    bool ResetNeeded() const { return m_resetNeeded; }
    // Reopens the transport with the applied keys.
    bool ResetConnection();

    // Plays an event's sound as the page now chooses it, ignoring mute and modes.
    void TestSound(int event);

    // "Auto selection" first, then the local IPv4 addresses; a stored binding that is not among them stays
    // listed so it can still be seen.
    static QStringList InterfaceChoices(const QString& binding);

Q_SIGNALS:
    void applied(unsigned effects);
    void resetNeededChanged(bool needed);

private:
    void ReadGroup(OptionGroup group);
    void ReadLists(OptionGroup group);
    void WriteLists();
    Effects ChangedEffects() const;
    bool Changed(int id) const;
    bool ChangedAny(int first, int count) const;

    ChatCore& m_core;
    QHash<int, QString> m_values;
    QHash<int, QString> m_read; // as shown when read, for what changed
    QSet<int> m_repaired;
    QSet<int> m_failed; // OptionGroup values
    OptionLists m_lists;
    bool m_runAtStart = false;
    bool m_resetNeeded = false;
};
