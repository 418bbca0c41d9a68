#pragma once

#include <QString>
#include <vector>

// One entry a network browser reports below a container: a workgroup or domain, a computer or a share.
struct NetResource {
    // How the browser shows the entry; only these three enter the network list.
    enum Display { Generic = 0, Domain = 1, Server = 2, Share = 3 };
    enum Type { Any = 0, Disk = 1, Printer = 2 };

    int display = Generic;
    int type = Any;
    // The workgroup's name, "\\computer" or "\\computer\share".
    QString remoteName;
    // Whether listing the entry may yield more entries.
    bool container = false;
};

// A network browser, asked one container at a time. Runs on the enumeration's own thread (or process).
class NetSource {
public:
    enum class Result {
        Done,       // out holds every entry, in the browser's order
        OpenFailed, // this container cannot be listed; the rest of the pass goes on
        Failed,     // the pass ends here
    };

    virtual ~NetSource() = default;
    // The entries right below container, or below the network root when container is null.
    virtual Result List(const NetResource* container, std::vector<NetResource>& out) = 0;
};
