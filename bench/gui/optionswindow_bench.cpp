#include "app/chatcore.h"
#include "app/clock.h"
#include "settings/settingids.h"
#include "ui/tformoptiuni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A core that opens no sockets, with lists the size a long-used copy has: nicks, filters, alerts,
// favourites and broadcast addresses.
struct UsedCopy {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ChatCore> core;

    UsedCopy() {
        QFile file(folder.path() + QStringLiteral("/VELKOptions.xml"));
        if (file.open(QIODevice::WriteOnly))
            file.write("<VelkChat><Setings><Connection><Type>2</Type></Connection></Setings></VelkChat>");
        file.close();
        core = std::make_unique<ChatCore>(folder.path(), clock);
        core->FormCreate();
        for (int i = 0; i < 20; ++i)
            core->localUser().SetNick(LocalUser::FromList, QStringLiteral("nick%1").arg(i));
        MessageFilter& filter = core->network().filter();
        for (int i = 0; i < 200; ++i) {
            filter.Words << QStringLiteral("cuvant%1").arg(i);
            filter.Users << QStringLiteral("user%1").arg(i);
            filter.IpAddresses << QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
        }
        for (int i = 0; i < 100; ++i)
            core->notifier().alerts().Add(QStringLiteral("alerta%1").arg(i));
        for (int i = 0; i < 50; ++i)
            core->favourites().AddFavourite(QStringLiteral("#canal%1").arg(i), QString(), i % 2);
        QStringList broadcast;
        for (int i = 0; i < 20; ++i)
            broadcast << QStringLiteral("10.0.%1.255").arg(i);
        core->network().transport().SetBroadcastList(broadcast);
    }
};

// The options window built with all its pages, read and shown at page General, until the first paint.
void BM_OptionsWindowOpen(benchmark::State& state) {
    UsedCopy copy;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto window = std::make_unique<TFormOptiuni>(*copy.core);
        window->ShowPage(TFormOptiuni::SelectGeneral);
        window->repaint();
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OptionsWindowOpen)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window opened again (it is kept): every page reads its values afresh.
void BM_OptionsWindowReopen(benchmark::State& state) {
    UsedCopy copy;
    TFormOptiuni window(*copy.core);
    window.ShowPage(TFormOptiuni::SelectGeneral);
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        window.close();
        window.ShowPage(TFormOptiuni::SelectAlerts);
        window.repaint();
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OptionsWindowReopen)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// Apply with nothing changed: every key written, the lists handed over and the settings saved.
void BM_OptionsApply(benchmark::State& state) {
    UsedCopy copy;
    TFormOptiuni window(*copy.core);
    window.ShowPage(TFormOptiuni::SelectGeneral);
    for (auto _ : state)
        window.ButtonApplyClick();
}
BENCHMARK(BM_OptionsApply)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
