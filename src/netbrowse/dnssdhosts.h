#pragma once

#include <QString>
#include <vector>

// The computers that announce SMB file sharing ("_smb._tcp") through DNS-SD, asked of the system's Avahi
// daemon with its client library: it already keeps what the network announced, so a short look is
// enough, and nothing of the multicast traffic is parsed here. Without a running daemon there are none.
class DnsSdHosts {
public:
    static constexpr int kMaxHosts = 256;
    static constexpr int kBrowseMs = 3000;

    struct Host {
        QString hostName; // "nas.local"
        QString domain;   // "local"
        QString address;  // IPv4
    };

    // Browses for at most kBrowseMs; hosts in the order they were resolved, each host name once.
    static std::vector<Host> Find();
};
