#include "app/clock.h"
#include "plugins/pluginlist.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <velk_plugin.h>

namespace {

// A plugins folder with `count` copies of a plugin that returns at once (each copy its own library), all
// enabled and loaded: what is measured is the host's share of one event.
struct LoadedPlugins {
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{clock};
    PluginList plugins{settings, dir.path() + QStringLiteral("/Plugins")};

    explicit LoadedPlugins(int count) {
        QDir().mkpath(dir.path() + QStringLiteral("/Plugins"));
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("quiet%1.so").arg(i);
            QFile::copy(QStringLiteral(VELK_PLUGIN_FIXTURES_DIR "/quiet.so"),
                        dir.path() + QStringLiteral("/Plugins/") + name);
            settings.SetSetting(SettingId::PluginEnabled, true, name);
        }
        plugins.LoadPlugins();
    }
    int Loaded() const {
        int loaded = 0;
        for (int i = 0; i < plugins.Count(); ++i)
            loaded += plugins.Entry(i).Loaded() ? 1 : 0;
        return loaded;
    }
};

// One beep (a sender record, no data) to every loaded plugin.
void BM_BroadcastBeep(benchmark::State& state) {
    LoadedPlugins loaded(int(state.range(0)));
    if (loaded.Loaded() != state.range(0)) {
        state.SkipWithError("the quiet plugin did not load");
        return;
    }
    const QStringList texts = {QStringLiteral("Ana"), QStringLiteral("PC-ANA"),
                               QStringLiteral("192.168.1.20"), QStringLiteral("ana")};
    for (auto _ : state)
        loaded.plugins.Broadcast(VELK_EVENT_BEEP, texts);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastBeep)->Arg(0)->Arg(1)->Arg(10);

// One chat line (the longest record, with the page and a line of text) to every loaded plugin.
void BM_BroadcastChatLine(benchmark::State& state) {
    LoadedPlugins loaded(int(state.range(0)));
    if (loaded.Loaded() != state.range(0)) {
        state.SkipWithError("the quiet plugin did not load");
        return;
    }
    const QStringList texts = {
        QStringLiteral("Ana"), QStringLiteral("PC-ANA"), QStringLiteral("192.168.1.20"),
        QStringLiteral("ana"), QStringLiteral("#Main"),  QStringLiteral("#Main"),
        QString(120, u'x')};
    for (auto _ : state)
        loaded.plugins.Broadcast(VELK_EVENT_CHAT_LINE, texts);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastChatLine)->Arg(10);

} // namespace
