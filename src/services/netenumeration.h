#pragma once

#include "services/netsource.h"

#include <QStringList>
#include <functional>

// One pass over the network browser: workgroups, their computers and the computers' shares, as an ordered
// list of texts, each the entry's display digit followed by its remote name. Printers never enter it.
// What a browser reports is bounded here, whatever it sends.
class NetEnumeration {
public:
    static constexpr int kMaxEntries = 4096;      // in the whole list
    static constexpr int kMaxPerContainer = 1024; // taken from one listing
    static constexpr int kMaxNameLength = 256;    // characters of a remote name; longer ones are skipped
    static constexpr int kMaxDepth = 4;           // containers below the root that are still listed

    struct Hooks {
        // Asked before every listing: true ends the pass with what it has (shutdown, time is up).
        std::function<bool()> stop;
        // Browsing switched off: the list is emptied and the pass ends.
        std::function<bool()> disabled;
    };

    explicit NetEnumeration(NetSource& source, Hooks hooks = {});

    // Enumerates from the network root.
    QStringList Run();
    // False when the last pass ended early (stopped, an error, a limit): its list holds what came before.
    bool Complete() const { return m_complete; }

    // Whether the browser's text may stand in the list: not empty, not too long, no control characters.
    static bool AcceptableName(const QString& name);

private:
    // False when the whole pass ends.
    bool EnumerateLevel(const NetResource* container, int depth);
    bool Stopping() const;

    NetSource& m_source;
    Hooks m_hooks;
    QStringList m_list;
    bool m_complete = true;
};
