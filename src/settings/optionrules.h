#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The pages of the options window, in the order of its tabs.
enum class OptionPage {
    General,
    Interface,
    Messages,
    Modes,
    Alerts,
    Download,
    Sounds,
    Tray,
    Channels,
    Connection,
    Plugins
};

// The units the options window reads together; a value that cannot be read spoils only its own group.
enum class OptionGroup {
    System,
    MainWindow,
    UserList,
    ChatElements,
    Fonts,
    Avatars,
    MessageOptions,
    SystemMessages,
    Filters,
    Logs,
    ModeOptions,
    ModeMessages,
    Alerts,
    Download,
    Sounds,
    Tray,
    Channels,
    Connection,
    Count
};

// What the options window allows for each key it edits: kind, range and the form of texts. Shared by the
// window and the terminal's ::set, so both refuse the same values.
class OptionRules {
public:
    enum class Form {
        Bool,
        Int,
        Colour,         // any 32-bit value; negative names a system colour
        Text,           // one line
        FontName,       // goes into an HTML attribute: no quotes or markup
        Path,           // a file or folder
        Ipv4,           // dotted IPv4 address
        MulticastGroup, // IPv4 address whose first number is 224 to 239
        List,           // BEL list, kept in memory by its owner
    };

    struct Rule {
        int firstId = 0;
        int count = 1;
        OptionGroup group = OptionGroup::System;
        Form form = Form::Bool;
        int min = 0;
        int max = 0;
        int step = 1;
    };

    struct Result {
        bool ok = false;
        QString value; // normalised: "True"/"False", decimal, trimmed address
        QString error;
    };

    // The rule of a key the options window edits; null for any other id.
    static const Rule* Find(int id);
    static bool Owned(int id) { return Find(id) != nullptr; }
    static OptionPage PageOf(OptionGroup group);
    // Every id the window edits in that group, in table order.
    static std::vector<int> Ids(OptionGroup group);

    // Checks a value for the key: kind, range, form. Keys the window does not edit are checked by kind only.
    static Result Check(int id, const QString& text);
    // What the window shows (and stores back on Apply) for a stored value: the value when it passes,
    // clamped into range when it is a number outside it, else the key's default.
    static QString Repair(int id, const QString& stored);
    // True when Repair changed the value.
    static bool NeedsRepair(int id, const QString& stored) { return Repair(id, stored) != stored; }

    static bool IsIpv4(const QString& text);
    static bool IsMulticastGroup(const QString& text);

    // A key as the terminal names it: the id ("2400", "#2400"), or its path ("Setings/Connection/UDPPort",
    // dots allowed for slashes), keyed families with their parameter ("2500[name.so]" or the full path
    // with the predicate).
    struct KeyRef {
        int id = 0;
        QString parameter;
    };
    static std::optional<KeyRef> ResolveKey(const QString& text);

    // Longest text the window stores in one key; a longer one is cut.
    static constexpr int kMaxText = 1024;
    static constexpr int kMaxPath = 4096;
};
