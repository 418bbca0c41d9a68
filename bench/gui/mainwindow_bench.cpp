#include "app/chatcore.h"
#include "app/clock.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "settings/settingids.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// 5000 chat lines from another peer arrive on #Main within 10 seconds while the main window shows them. A 1
// ms timer measures how long the event loop was kept from running; the page keeps its 500-line limit.
void BM_MainWindowUnderChatFlood(benchmark::State& state) {
    constexpr int kLines = 5000;
    constexpr int kSeconds = 10;
    for (auto _ : state) {
        QTemporaryDir folder;
        QFile options(folder.filePath("VELKOptions.xml"));
        if (!options.open(QIODevice::WriteOnly))
            state.SkipWithError("no program folder");
        // A scratch peer on loopback: the benchmark never talks to the network.
        options.write("<VelkChat><Setings><Connection><UDPPort>47650</UDPPort><TCPPort>47651</TCPPort>"
                      "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                      "<Messages><KeepMaxChatLines>500</KeepMaxChatLines></Messages></Setings></VelkChat>");
        options.close();
        SystemClock clock;
        ChatCore core(folder.path(), clock);
        TVELKMainForm form(core);
        core.FormCreate();
        core.settings().SetSetting(SettingId::KeepMaxChatLines, 500);
        form.show();

        std::vector<QByteArray> wire;
        for (int i = 0; i < kLines; ++i)
            wire.push_back(SealEnvelope(
                Scramble(BuildFrame({"ana", "PC7", "ana",
                                     "TEXT0linia " + QByteArray::number(i) +
                                         " salut :) vezi http://intranet.local/pagina si [B]asta[/B]"})),
                core.settings().GetSetting(SettingId::BroadcastKey).toUtf8()));

        QElapsedTimer clockTick;
        qint64 longestStall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, clockTick.restart()); });
        int sent = 0;
        long rssAfterFirst = 0;
        QTimer feeder;
        feeder.setInterval(kSeconds * 1000 / kLines);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            core.network().link().ReceiveDatagram(wire[size_t(sent)], QStringLiteral("127.0.0.9"));
            if (++sent == 1000)
                rssAfterFirst = ResidentKb();
            if (sent == kLines) {
                feeder.stop();
                QTimer::singleShot(200, qApp, [] { QCoreApplication::exit(0); });
            }
        });
        QElapsedTimer run;
        run.start();
        clockTick.start();
        tick.start();
        feeder.start();
        qApp->exec();
        state.SetIterationTime(double(run.elapsed()) / 1000.0);
        state.counters["longest_stall_ms"] = double(longestStall);
        state.counters["rss_growth_kb"] = double(ResidentKb() - rssAfterFirst);
        state.counters["page_lines"] = double(core.pages().LineCount(ChatPages::kMain));
        state.counters["lines"] = double(sent);
    }
}
BENCHMARK(BM_MainWindowUnderChatFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
