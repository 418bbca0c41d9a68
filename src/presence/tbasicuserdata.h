#pragma once

#include <QString>

// One row of the user list: a user, or a group heading its users.
struct TBasicUserData {
    QString displayName; // nick, or nick + "_" + computer while the nick is shared; group name for a group
    QString computer;
    QString logon;
    QString mode; // "1" Here, "2" Busy, "3" Away
    QString modeMessage;
    QString nick;
    QString ip;           // source address of the last announcement or PONG
    QString replyAddress; // IP in broadcast mode, multicast identity in multicast mode
    int imageState = -1;  // (mode - 1) + 3 * ZZZZ digit; 3 to 5: not looking; -1 for a group
    int ignoreState = -1; // -1 none, 0 private messages ignored, 1 all messages ignored
    bool isGroup = false;
    bool unconfirmed = false; // a refresh ping is waiting for this user's PONG
    bool checked = false;     // check box of the list
};
