#include "app/clock.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kUsers = 50;

// A document as it looks after a long run: every key read once, plus a crowd of keyed entries.
struct FullDocument {
    ManualClock clock;
    Settings settings{clock};

    FullDocument() {
        for (int id : SettingKeyTable::AllIds())
            settings.GetSetting(id, SettingKeyTable::IsKeyed(id) ? QStringLiteral("0") : QString());
        for (int user = 0; user < kUsers; ++user) {
            const QString name = QStringLiteral("user%1").arg(user);
            settings.SetSetting(3000, "Friends", name);
            settings.GetSetting(1005, name);
            settings.GetSetting(1141, name);
        }
    }
};

void BM_GetSetting(benchmark::State& state, int id, QString parameter) {
    FullDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.settings.GetSetting(id, parameter));
}

// Existing plain key near the top of its folder; the deepest numbered key, last of 17 siblings; a user among
// fifty keyed siblings.
BENCHMARK_CAPTURE(BM_GetSetting, PlainKey, 1103, QString());
BENCHMARK_CAPTURE(BM_GetSetting, DeepNumberedKey, 2196, QString());
BENCHMARK_CAPTURE(BM_GetSetting, KeyedAmongFifty, 3000, QStringLiteral("user37"));

void BM_GetInt(benchmark::State& state) {
    FullDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.settings.GetInt(2180 + 16));
}
BENCHMARK(BM_GetInt);

void BM_SetSetting(benchmark::State& state) {
    FullDocument doc;
    int value = 0;
    for (auto _ : state)
        doc.settings.SetSetting(2196, ++value % 300);
}
BENCHMARK(BM_SetSetting);

void BM_SetSettingKeyed(benchmark::State& state) {
    FullDocument doc;
    bool value = false;
    for (auto _ : state)
        doc.settings.SetSetting(1005, value = !value, QStringLiteral("user37"));
}
BENCHMARK(BM_SetSettingKeyed);

void BM_KeyLookup(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingKeyTable::Lookup(2196));
}
BENCHMARK(BM_KeyLookup);

} // namespace
