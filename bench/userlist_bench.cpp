#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/messagefilter.h"
#include "presence/unituserlist.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Peer {
    QString nick, computer, ip;
};

// Distinct peers in an order that is not the sorted one, so every arrival lands somewhere in the middle.
std::vector<Peer> MakePeers(int count) {
    std::vector<Peer> peers;
    peers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int scrambled = (i * 7919) % count;
        peers.push_back({QStringLiteral("user%1").arg(scrambled), QStringLiteral("PC-%1").arg(scrambled),
                         QStringLiteral("10.0.%1.%2").arg(scrambled / 250).arg(scrambled % 250 + 1)});
    }
    return peers;
}

struct Registry {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    UnitUserList list{settings, catalogue, filter};

    void AddAll(const std::vector<Peer>& peers) {
        for (const Peer& peer : peers)
            list.AddUser(peer.nick, peer.computer, "0", "1", peer.ip, peer.ip, "Salut!", "logon");
    }
};

// A whole network announcing itself to a peer that just started, with the default sort (display name).
void BM_AddDistinctUsers(benchmark::State& state) {
    const std::vector<Peer> peers = MakePeers(static_cast<int>(state.range(0)));
    Registry registry;
    for (auto _ : state) {
        state.PauseTiming();
        registry.list.Clear();
        state.ResumeTiming();
        registry.AddAll(peers);
    }
    if (registry.list.UserCount() != static_cast<int>(peers.size()))
        state.SkipWithError("not every user was added");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddDistinctUsers)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The lookup of every MODE, ZZZZ, RENAME and DECNCT0: computer name and reply address, the user last in
// order.
void BM_FindUserLast(benchmark::State& state) {
    const std::vector<Peer> peers = MakePeers(1000);
    Registry registry;
    registry.AddAll(peers);
    const TBasicUserData* last = registry.list.AllUsers().back();
    const QString computer = last->computer;
    const std::optional<QString> reply = last->replyAddress;
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.list.FindUser(computer, reply));
    if (registry.list.FindUser(computer, reply) != last)
        state.SkipWithError("lookup found another user");
}
BENCHMARK(BM_FindUserLast);

} // namespace
