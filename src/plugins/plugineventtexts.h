#pragma once

#include <QStringList>
#include <optional>

struct Sender;
struct TBasicUserData;

// The texts of a plugin event as the core raises it: the record's fields in their order (nick, computer,
// IP, logon, then mode and mode message where the event carries them), followed by the data text when the
// event has one. Events without a record carry their one or two texts as they are.
class PluginEventTexts {
public:
    enum class Argument { None, Record, Text };
    struct Layout {
        Argument argument = Argument::None;
        int fields = 0;    // record fields (4 or 6), or texts of a text event (1 or 2)
        bool data = false; // a data text follows the record
    };

    // The layout of an event code; nullopt for codes that are not events.
    static std::optional<Layout> LayoutOf(int code);

    // The sender of the message being handled.
    static QStringList OfSender(const Sender& sender);
    // A user of the list, without and with its mode.
    static QStringList OfUser(const TBasicUserData& user);
    static QStringList OfUserWithMode(const TBasicUserData& user);
    // A user the list dropped: its reply address stands where the IP goes.
    static QStringList OfDroppedUser(const TBasicUserData& user);
};
