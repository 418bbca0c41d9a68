#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "net/network.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

namespace {

// One chat line from the wire to its handler: open, unscramble, parse, duplicate filter, dispatch.
void BM_ReceiveTextToDispatch(benchmark::State& state) {
    ManualClock clock;
    Settings settings(clock);
    Catalogue catalogue;
    Network network(settings, catalogue, "0123456789ABC");
    network.Local() = {"me", "MYPC", "mylogon"};
    network.filter().Words = {"spam", "scam"};
    int handled = 0;
    network.dispatcher().SetTextHandler([&](const Sender&, const QByteArray&) {
        ++handled;
        return 0;
    });
    const QByteArray text(120, 'x');
    // Two different sends alternate, so the duplicate filter lets every one through.
    const QByteArray frame = Scramble(BuildFrame({"ana", "PC7", "ana", "TEXT0" + text}));
    const QByteArray wire[2] = {SealEnvelope(frame, "KLUDpine"), SealEnvelope(frame, "KLUDpine")};
    int i = 0;
    for (auto _ : state) {
        network.link().ReceiveDatagram(wire[i], QStringLiteral("127.0.0.9"));
        i ^= 1;
    }
    if (handled != state.iterations())
        state.SkipWithError("not every datagram reached the handler");
}
BENCHMARK(BM_ReceiveTextToDispatch);

} // namespace
