/*
 * Measures two costs of a message archive holding 100 000 records: opening its window up to the
 * first paint, and the longest pause of the event loop while a change is saved. Both benchmarks
 * write the settings file before they construct the core on a temporary folder, fill the archive
 * through the same helper, and then report their own figure as manual time, so the setup stays out
 * of the result.
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "messages/messagearchive.h"
#include "ui/tformarhivamesaje.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;

// Settings that open no sockets.
void WriteSettings(const QString& folder) {
    QFile file(folder + QStringLiteral("/VELKOptions.xml"));
    if (file.open(QIODevice::WriteOnly))
        file.write("<VelkChat><Setings><Connection><Type>2</Type></Connection></Setings></VelkChat>");
}

void FillArchive(ChatCore& core, ManualClock& clock, int count) {
    for (int i = 0; i < count; ++i) {
        clock.Advance(7000);
        // Fifty users take turns and every third record goes out: record 52 is an incoming one
        // from user2 on PC-2 with address 10.0.0.3. As 3 and 50 share no factor, each user gets
        // both directions.
        const int user = i % 50;
        core.archive().AddArchiveRecord(
            i % 3 ? QStringLiteral("in") : QStringLiteral("out"), QStringLiteral("user%1").arg(user),
            QStringLiteral("[B]Salut[/B], mesajul %1").arg(i), QStringLiteral("10.0.0.%1").arg(user + 1),
            QStringLiteral("PC-%1").arg(user));
    }
}

// The archive window opened on 100 000 records: model, tree and the first day expanded, until the first
// paint is done.
void BM_ArchiveWindowOpen(benchmark::State& state) {
    QTemporaryDir folder;
    WriteSettings(folder.path());
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
    ChatCore core(folder.path(), clock);
    core.FormCreate();
    FillArchive(core, clock, kRecords);
    QWidget main;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TFormArhivaMesaje* window = TFormArhivaMesaje::PrivateArchive1Click(core, &main);
        window->Tree()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // Deleted after the time is taken, so destruction is not counted and no window is left
        // over for the next iteration.
        delete window;
    }
}
BENCHMARK(BM_ArchiveWindowOpen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest time the event loop could not run while the coalesced save of 100 000 records happened: a
// 1 ms timer notes the largest gap between its ticks from one change until the file is written.
void BM_ArchiveSaveStall(benchmark::State& state) {
    QTemporaryDir folder;
    WriteSettings(folder.path());
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
    ChatCore core(folder.path(), clock);
    core.FormCreate();
    FillArchive(core, clock, kRecords);
    core.archive().SaveArchive();
    for (auto _ : state) {
        // Read before the record is added: a write that finished early would otherwise be missed,
        // and the wait below, which has no time limit, would not end.
        const quint64 written = core.archive().WritesCompleted();
        core.archive().AddArchiveRecord(QStringLiteral("in"), QStringLiteral("x"), QStringLiteral("y"),
                                        QStringLiteral("1.1.1.1"), QStringLiteral("PC"));
        QElapsedTimer gap, total;
        gap.start();
        total.start();
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        tick.start();
        while (core.archive().WritesCompleted() == written)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The counter can change before another tick fires, so the gap still open is compared too:
        // a last tick at 40 ms and a write seen at 95 ms count as 55 ms.
        longest = std::max(longest, gap.nsecsElapsed());
        state.SetIterationTime(double(longest) / 1e9);
        state.counters["change_to_disk_ms"] = double(total.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(BM_ArchiveSaveStall)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
