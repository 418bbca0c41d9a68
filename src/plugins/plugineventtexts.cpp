/*
 * Fixes how many texts each event code carries and supplies those of senders and users in the same
 * order. PluginList::Broadcast asks LayoutOf how to divide its list of texts, so whoever raises an
 * event must pass as many as its layout says, with the data text last.
 */
#include "plugins/plugineventtexts.h"

#include "net/sender.h"
#include "presence/tbasicuserdata.h"

#include <velk_plugin.h>

std::optional<PluginEventTexts::Layout> PluginEventTexts::LayoutOf(int code) {
    switch (code) {
    case VELK_EVENT_DISABLED:
    case VELK_EVENT_CONFIGURE:
    case VELK_EVENT_ABOUT:
    case VELK_EVENT_LOADED:
        return Layout{Argument::None, 0, false};
    case VELK_EVENT_CHANNEL_CLOSED:
        return Layout{Argument::Text, 1, false};
    case VELK_EVENT_PRIVATE_CLOSED:
        return Layout{Argument::Text, 2, false};
    case VELK_EVENT_USER_ENTERED:
    case VELK_EVENT_MODE_CHANGED:
        // Six fields, the number OfUserWithMode supplies.
        return Layout{Argument::Record, 6, false};
    case VELK_EVENT_NICK_CHANGED:
    case VELK_EVENT_CHAT_LINE:
        // The data text follows six fields, so it is the seventh text, at index 6.
        return Layout{Argument::Record, 6, true};
    case VELK_EVENT_USER_LEFT:
    case VELK_EVENT_PRIVATE_OPEN:
    case VELK_EVENT_PRIVATE_CLOSE:
    case VELK_EVENT_USER_DROPPED:
    case VELK_EVENT_BEEP:
        return Layout{Argument::Record, 4, false};
    case VELK_EVENT_CHANNEL_JOIN:
    case VELK_EVENT_CHANNEL_LEAVE:
    case VELK_EVENT_FILE_OFFERED:
    case VELK_EVENT_FILE_ARRIVED:
    case VELK_EVENT_FILE_NOT_TAKEN:
    case VELK_EVENT_FILE_REFUSED:
    case VELK_EVENT_FILE_RECEIVED:
    case VELK_EVENT_MESSAGE:
    case VELK_EVENT_MESSAGE_SENDING:
    case VELK_EVENT_BOARD_MESSAGE:
    case VELK_EVENT_BOARD_TRANSFER:
        // With four fields the data text is at index 4.
        return Layout{Argument::Record, 4, true};
    default:
        return std::nullopt;
    }
}

QStringList PluginEventTexts::OfSender(const Sender& sender) {
    // Broadcast fills the record by position, and all fields are strings, so a changed order here
    // would compile and reach plugins under the wrong names.
    return {sender.nick, sender.computer, sender.sourceIp, sender.logon};
}

QStringList PluginEventTexts::OfUser(const TBasicUserData& user) {
    return {user.nick, user.computer, user.ip, user.logon};
}

QStringList PluginEventTexts::OfUserWithMode(const TBasicUserData& user) {
    return OfUser(user) << user.mode << user.modeMessage;
}

QStringList PluginEventTexts::OfDroppedUser(const TBasicUserData& user) {
    return {user.nick, user.computer, user.replyAddress, user.logon};
}
