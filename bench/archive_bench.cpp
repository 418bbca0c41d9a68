#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "lang/catalogue.h"
#include "messages/archiveview.h"
#include "messages/messagearchive.h"
#include "settings/settings.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;

// A typical message: a sentence with a little markup, to or from one of 50 users, a few seconds apart.
struct Archive {
    ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0))};
    Settings settings{clock};
    MessageArchive archive{settings, clock};
    int added = 0;

    void Add() {
        clock.Advance(7000);
        const int user = added % 50;
        archive.AddArchiveRecord(
            added % 3 ? QStringLiteral("in") : QStringLiteral("out"), QStringLiteral("user%1").arg(user),
            QStringLiteral("[B]Salut[/B], ai primit fisierul de ieri? Mesajul %1").arg(added),
            QStringLiteral("10.0.0.%1").arg(user + 1), QStringLiteral("PC-%1").arg(user));
        ++added;
    }
    void Fill(int count) {
        while (added < count)
            Add();
    }
};

// Records 1 to 100 000 in one go; the counters give the time per record around 1 000, 10 000 and 100 000
// records already held, which stays flat when appending does not depend on the archive's size.
void BM_AddArchiveRecordUpTo100k(benchmark::State& state) {
    for (auto _ : state) {
        Archive a;
        QElapsedTimer total;
        total.start();
        double at[3] = {};
        const int marks[3] = {1000, 10000, 100000};
        for (int m = 0; m < 3; ++m) {
            a.Fill(marks[m] - 1000);
            QElapsedTimer t;
            t.start();
            a.Fill(marks[m]);
            at[m] = double(t.nsecsElapsed()) / 1000.0 / 1000.0;
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        state.counters["us_per_record_at_1k"] = at[0];
        state.counters["us_per_record_at_10k"] = at[1];
        state.counters["us_per_record_at_100k"] = at[2];
    }
}
BENCHMARK(BM_AddArchiveRecordUpTo100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One record more on an archive of the given size (the oldest go once the archive is at its bound).
void BM_AddArchiveRecord(benchmark::State& state) {
    Archive a;
    a.Fill(int(state.range(0)));
    for (auto _ : state)
        a.Add();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddArchiveRecord)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(MessageArchive::kMaxRecords);

// The part of a save that runs on the user-interface thread: the document into bytes.
void BM_SerialiseArchive(benchmark::State& state) {
    Archive a;
    a.Fill(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = a.archive.ToXml().size();
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SerialiseArchive)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// A whole save: into bytes, then written, flushed and renamed by the writer thread.
void BM_SaveArchive(benchmark::State& state) {
    QTemporaryDir dir;
    Archive a;
    a.archive.LoadArchive(dir.filePath(QStringLiteral("PrivateMessages.XML")));
    a.Fill(int(state.range(0)));
    for (auto _ : state)
        a.archive.SaveArchive();
}
BENCHMARK(BM_SaveArchive)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// Reading the file at start.
void BM_LoadArchive(benchmark::State& state) {
    Archive a;
    a.Fill(int(state.range(0)));
    const QByteArray xml = a.archive.ToXml();
    for (auto _ : state) {
        MessageArchive loaded(a.settings, a.clock);
        loaded.LoadXml(xml);
        benchmark::DoNotOptimize(loaded.Records().size());
    }
}
BENCHMARK(BM_LoadArchive)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// The window's model built from the archive: every record, then one user's received ones.
void BM_ArchiveViewFill(benchmark::State& state) {
    Archive a;
    a.Fill(kRecords);
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer(a.settings, smileys, QStringLiteral("/nonexistent/"));
    ArchiveView view(a.archive, renderer, a.settings, catalogue);
    if (state.range(0) == 1) {
        view.SetUserFilter(QStringLiteral("user7"), QStringLiteral("PC-7"));
        view.SetDirection(ArchiveView::Direction::In);
    }
    for (auto _ : state) {
        view.Fill();
        benchmark::DoNotOptimize(view.DayCount());
    }
    state.counters["days"] = view.DayCount();
}
BENCHMARK(BM_ArchiveViewFill)->ArgName("filtered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The users of the filter menu, built when the menu opens.
void BM_ArchiveUsers(benchmark::State& state) {
    Archive a;
    a.Fill(kRecords);
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer(a.settings, smileys, QStringLiteral("/nonexistent/"));
    ArchiveView view(a.archive, renderer, a.settings, catalogue);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Users().size());
}
BENCHMARK(BM_ArchiveUsers)->Unit(benchmark::kMillisecond);

} // namespace
