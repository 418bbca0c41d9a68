/*
 * Drives prepared board datagrams through a ChatCore's link and counts the entries its board ends
 * up with. Sealed datagrams and their source addresses sit in two parallel vectors, built before
 * timing starts, so the loop measures clearing the board and receiving, not sealing. The entry
 * count is checked after the last iteration, so a run that loses or duplicates entries is reported
 * as an error instead of a fast result.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "messages/boardpayload.h"
#include "net/envelope.h"
#include "net/frame.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPeers = 1000;
constexpr int kEntriesPerPeer = 5;

// A newcomer storm: every one of 1 000 peers relays 5 entries of offline authors to the newcomer, 5 000
// "BORD/TRSF" datagrams from the wire (open, unscramble, frame, dispatch, filter) into the board.
// Arg 0: the peers relay 5 000 different authors; arg 1: they all relay the same 5.
void BM_BoardNewcomerStorm(benchmark::State& state) {
    const bool shared = state.range(0) == 1;
    QTemporaryDir folder;
    ManualClock clock;
    ChatCore core(folder.path(), clock);
    core.network().Local() = {"me", "MYPC", "mylogon"};
    std::vector<QByteArray> wire;
    std::vector<QString> sources;
    wire.reserve(kPeers * kEntriesPerPeer);
    for (int peer = 0; peer < kPeers; ++peer) {
        const QByteArray relay = "relay" + QByteArray::number(peer);
        for (int k = 0; k < kEntriesPerPeer; ++k) {
            // Peer 3 with k 2 gives author 17 when authors differ, but author 2 when shared.
            const int author = shared ? k : peer * kEntriesPerPeer + k;
            const QByteArray payload = BoardPayload::BuildTransfer(
                {"nick" + QByteArray::number(author), "PC" + QByteArray::number(author),
                 "01.04.2026 09:00:00",
                 "For sale: a bicycle, barely used, ask at desk " + QByteArray::number(author)});
            wire.push_back(SealEnvelope(Scramble(BuildFrame({relay, relay, relay, payload})), "KLUDpine"));
            // Keeps the last octet within 1 to 250: peer 999 becomes 10.0.3.250.
            sources.push_back(QStringLiteral("10.0.%1.%2").arg(peer / 250).arg(peer % 250 + 1));
        }
    }
    for (auto _ : state) {
        // Without this, later iterations would meet a board that already holds the entries.
        core.board().ClearBoard(false);
        for (size_t i = 0; i < wire.size(); ++i)
            core.network().link().ReceiveDatagram(wire[i], sources[i]);
    }
    const int expected = shared ? kEntriesPerPeer : kPeers * kEntriesPerPeer;
    state.counters["entries"] = core.board().Count();
    state.counters["datagrams/s"] =
        benchmark::Counter(double(wire.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    if (core.board().Count() != expected)
        state.SkipWithError("the board did not end with one entry per author");
}
BENCHMARK(BM_BoardNewcomerStorm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
