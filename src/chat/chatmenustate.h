#pragma once

#include <QString>

// Which items of a chat page's context menu show when it opens, and its title.
struct ChatMenuState {
    QString title; // the active page's caption
    bool copy = false;
    bool copyEnabled = false;
    bool selectAll = false;
    bool find = false;
    bool openLog = false;
    bool addLine = false;
    bool whoIsOnline = false;
    bool boardItems = false;             // delete, copy and the sort submenu of board entries
    bool ownBoardMessageEnabled = false; // delete and copy: the own message is not blank
    bool boardSortEnabled = false;       // more than one entry to sort
    bool close = false;
};
