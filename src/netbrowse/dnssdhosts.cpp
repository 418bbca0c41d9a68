/*
 * Finds IPv4 hosts that announce SMB over DNS-SD, blocking the caller while it runs its own Avahi
 * poll loop. Browsed starts a resolver per accepted announcement, and Resolved turns the answers
 * into hosts. Both report through one Browse on Find's stack, which needs no lock because the
 * callbacks run on Find's own thread.
 */
#include "netbrowse/dnssdhosts.h"

#include "services/netenumeration.h"

#include <QElapsedTimer>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

namespace {

constexpr int kMaxPendingResolvers = 64;

struct Browse {
    AvahiClient* client = nullptr;
    std::vector<DnsSdHosts::Host> hosts;
    // Resolvers still to answer; Find may finish early only when this is back at 0.
    int pending = 0;
    // Never counted down, so it bounds the total work of one search, while pending bounds what
    // runs at once.
    int started = 0;
    bool allForNow = false;
    bool failed = false;
};

void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char*, const char*, const char* domain, const char* hostName, const AvahiAddress* address,
              uint16_t, AvahiStringList*, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    // Counted down for failures too; otherwise one unresolvable service would hold Find until its
    // time limit.
    --browse->pending;
    if (event == AVAHI_RESOLVER_FOUND && hostName && domain && address &&
        address->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        const QString name = QString::fromUtf8(hostName);
        // A host may answer on several interfaces; the first address found is kept and later ones
        // are dropped, whatever the case of the name.
        bool known = false;
        for (const DnsSdHosts::Host& host : browse->hosts)
            known = known || host.hostName.compare(name, Qt::CaseInsensitive) == 0;
        if (!known && browse->hosts.size() < size_t(DnsSdHosts::kMaxHosts) &&
            NetEnumeration::AcceptableName(name))
            browse->hosts.push_back({name, QString::fromUtf8(domain), QString::fromLatin1(text)});
    }
    avahi_service_resolver_free(resolver);
}

void Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
             const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // Every announcement costs a resolver: a flood of them is not followed.
        if (browse->pending >= kMaxPendingResolvers || browse->started >= DnsSdHosts::kMaxHosts * 2)
            return;
        // Null means no callback will follow, so only a created resolver is counted.
        if (avahi_service_resolver_new(browse->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_INET, AvahiLookupFlags(0), Resolved, browse)) {
            ++browse->pending;
            ++browse->started;
        }
        return;
    case AVAHI_BROWSER_ALL_FOR_NOW:
        browse->allForNow = true;
        return;
    case AVAHI_BROWSER_FAILURE:
        browse->failed = true;
        return;
    default:
        return;
    }
}

// Avahi can call this from inside avahi_client_new, before browse.client is set, so it relies on
// data alone.
void ClientState(AvahiClient*, AvahiClientState state, void* data) {
    if (state == AVAHI_CLIENT_FAILURE)
        static_cast<Browse*>(data)->failed = true;
}

} // namespace

std::vector<DnsSdHosts::Host> DnsSdHosts::Find() {
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (!poll)
        return {};
    Browse browse;
    int error = 0;
    browse.client =
        avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), ClientState, &browse, &error);
    if (browse.client) {
        AvahiServiceBrowser* browser =
            avahi_service_browser_new(browse.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, "_smb._tcp", nullptr,
                                      AvahiLookupFlags(0), Browsed, &browse);
        if (browser) {
            QElapsedTimer clock;
            clock.start();
            // Each iteration waits at most 100 ms, so the clock is checked even when the network
            // is silent. Running out of time is no error: the hosts found so far are returned.
            while (!browse.failed && !(browse.allForNow && browse.pending == 0) &&
                   clock.elapsed() < kBrowseMs)
                if (avahi_simple_poll_iterate(poll, 100) != 0)
                    break;
            avahi_service_browser_free(browser);
        }
        // Frees the resolvers still waiting too.
        avahi_client_free(browse.client);
    }
    // The client uses this poll object, so it is freed after the client.
    avahi_simple_poll_free(poll);
    return browse.hosts;
}
