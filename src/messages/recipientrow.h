#pragma once

#include <QString>

// One row of the send window's recipient list: a user of the user list.
struct RecipientRow {
    QString caption; // display name
    QString nick;
    QString computer;
    QString logon;
    QString address; // IP address, or the multicast identity in multicast mode
    bool checked = false;
};
