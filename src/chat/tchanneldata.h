#pragma once

#include <QString>

// One chat page of the page list.
struct TChannelData {
    enum Kind { OpenChannel = 0, PrivateChat = 1, PasswordChannel = 2, Board = 3 };

    QString caption;  // tab text: channel name, or the partner's display name
    QString key;      // channel name, the partner's reply address, "#Main", or empty for the board
    QString password; // password channels only
    int kind = OpenChannel;
    int tabTag = 0; // private chat: 1 while the partner is in the chat
    int tabImage = 0;
    bool activity = false; // something new arrived while the page was not active
};
