/*
 * Measures how fast one peer takes in a crowd joining the network. The datagrams are built and
 * sealed once, before timing starts, and fed straight into the link of a fresh receiver, whose
 * dispatcher hands them to the presence handlers. The user count afterwards shows whether the run
 * did the work it is meant to time.
 */
#include "app/clock.h"
#include "app/maintimer.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "net/network.h"
#include "presence/localuser.h"
#include "presence/presence.h"
#include "presence/unituserlist.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One receiving peer, with everything the presence commands touch; its transport stays closed, so its
// answers cost their building but go nowhere.
struct Receiver {
    // Later members hold references to earlier ones, so this order is also the construction order
    // and must be kept.
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    Network network{settings, catalogue, "0123456789ABC"};
    UnitUserList users{settings, catalogue, network.filter()};
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/nonexistent/")};
    // The callback captures this, so a Receiver must stay at one address once built.
    ChatPages pages{settings, catalogue, clock, renderer,
                    [this](const QByteArray& t, const QByteArray& p) { network.SendDatagram(t, p); }};
    LocalUser local{settings, catalogue, network.Local(),
                    [this](const QByteArray& t, const QByteArray& p) { network.SendDatagram(t, p); }};
    MainTimer timer{settings, clock};
    Presence presence{settings, catalogue, clock, network, users, pages, local, timer};

    Receiver() {
        network.Local() = {"me", "MYPC", "mylogon"};
        pages.CreateFixedPages();
    }
};

// 1000 peers announce themselves, then answer a ping: 2000 datagrams into one peer, sorted list kept.
void BM_PresenceStorm(benchmark::State& state) {
    const int peers = int(state.range(0));
    std::vector<std::pair<QByteArray, QString>> wire;
    for (int i = 0; i < peers; ++i) {
        // With 1000 peers the step is 919 modulo 1000: user0, user919, user838 and so on, each
        // number once.
        const QByteArray nick = "user" + QByteArray::number((i * 7919) % peers); // arrive out of order
        const Frame frame{nick, "PC" + QByteArray::number(i), "logon", "COMD/CONECT010Salut!"};
        wire.emplace_back(SealEnvelope(Scramble(BuildFrame(frame)), "KLUDpine"),
                          QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
    }
    for (int i = 0; i < peers; ++i) {
        const Frame frame{"user" + QByteArray::number((i * 7919) % peers), "PC" + QByteArray::number(i),
                          "logon", "COMD/PONG10Salut!"};
        // Reuses the address of the same peer's announcement, which sits at index i because the
        // first loop added one entry per peer.
        wire.emplace_back(SealEnvelope(Scramble(BuildFrame(frame)), "KLUDpine"), wire[size_t(i)].second);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A used receiver would already list everyone, so each iteration gets a new one, built and
        // destroyed off the clock.
        auto receiver = std::make_unique<Receiver>();
        state.ResumeTiming();
        for (const auto& [raw, ip] : wire)
            receiver->network.link().ReceiveDatagram(raw, ip);
        if (receiver->users.UserCount() != peers)
            state.SkipWithError("not every peer was listed");
        state.PauseTiming();
        receiver.reset();
        state.ResumeTiming();
    }
    // The 2000 datagrams are multiplied by the iterations and divided by the elapsed time, giving
    // datagrams per second.
    state.counters["datagrams"] =
        benchmark::Counter(double(2 * peers), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresenceStorm)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
