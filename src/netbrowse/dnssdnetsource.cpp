/*
 * Answers a browse tree of three levels from a host list fixed at construction: no container gives
 * the domains, a domain its hosts, a host its shares through the lister it was given. A container
 * is found again by comparing names, so the "\\" put before a host name when servers are listed
 * must match the one used when shares are asked for.
 */
#include "netbrowse/dnssdnetsource.h"

DnsSdNetSource::DnsSdNetSource(std::vector<DnsSdHosts::Host> hosts, ShareLister shares)
    : m_hosts(std::move(hosts)), m_shares(std::move(shares)) {}

NetSource::Result DnsSdNetSource::List(const NetResource* container, std::vector<NetResource>& out) {
    if (!container) {
        for (const DnsSdHosts::Host& host : m_hosts) {
            // Looks through out itself, so two hosts in "local" give one entry.
            bool listed = false;
            for (const NetResource& domain : out)
                listed = listed || domain.remoteName == host.domain;
            if (!listed)
                out.push_back({NetResource::Domain, NetResource::Any, host.domain, true});
        }
        return Result::Done;
    }
    if (container->display == NetResource::Domain) {
        for (const DnsSdHosts::Host& host : m_hosts)
            if (host.domain == container->remoteName)
                out.push_back(
                    {NetResource::Server, NetResource::Any, QStringLiteral("\\\\") + host.hostName, true});
        return Result::Done;
    }
    if (container->display == NetResource::Server && m_shares) {
        for (const DnsSdHosts::Host& host : m_hosts)
            if (QStringLiteral("\\\\") + host.hostName == container->remoteName)
                return m_shares(host.hostName, host.address, out);
    }
    // Also the answer for a server name no host matches, or when no lister was given.
    return Result::OpenFailed;
}
