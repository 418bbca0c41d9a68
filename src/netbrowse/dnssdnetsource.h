#pragma once

#include "netbrowse/dnssdhosts.h"
#include "services/netsource.h"

#include <functional>

// Computers found through DNS-SD, shown the way the browse list shows them: their domain ("local") as the
// workgroup, each computer by its host name, and its shares as the SMB browser lists them at its address.
class DnsSdNetSource : public NetSource {
public:
    // The shares of a computer at an address (the SMB browser's ListShares).
    using ShareLister =
        std::function<Result(const QString& computer, const QString& address, std::vector<NetResource>& out)>;

    DnsSdNetSource(std::vector<DnsSdHosts::Host> hosts, ShareLister shares);

    Result List(const NetResource* container, std::vector<NetResource>& out) override;

private:
    std::vector<DnsSdHosts::Host> m_hosts;
    ShareLister m_shares;
};
