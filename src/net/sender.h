#pragma once

#include <QString>

// Who sent a datagram, as the receive path hands it to every handler.
struct Sender {
    QString nick; // cleaned
    QString computer;
    QString logon;
    QString sourceIp;     // source address of the datagram
    QString replyAddress; // where answers go: the source IP, or the multicast identity
};

// The sending side's own identity, written into every frame.
struct LocalIdentity {
    QString nick;
    QString computer;
    QString logon;
};
