/*
 * Measures how the main window keeps up while lines from other peers pour in, and supplies the
 * main function that creates the QApplication and runs the registered benchmarks. Both benchmarks
 * build frames, scramble and seal them with the core's own broadcast key, and hand them straight
 * to the link's receive method, so the receiving path runs without a sending peer. Timers on the
 * GUI thread then drive the traffic inside qApp->exec(), and a timer callback ends that loop
 * through exit().
 */
#include "app/chatcore.h"
#include "app/clock.h"
#include "chat/chataddress.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "settings/settingids.h"
#include "ui/chatpageview.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

// Resident memory of the whole process, from the VmRSS line of /proc. The six characters of the
// label are cut off; stol skips the blanks before the number and stops at the unit after it. Where
// that file or line does not exist the result is 0, so the memory counters lose their meaning but
// the benchmark still runs.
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

        // All datagrams are built and sealed before the timers start, so that this work does not
        // show up as a stall.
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
        // restart() returns the whole milliseconds since the previous tick and starts the next gap
        // in one step.
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, clockTick.restart()); });
        int sent = 0;
        long rssAfterFirst = 0;
        QTimer feeder;
        // 10 * 1000 / 5000 gives one line every 2 ms. The division is between integers: above 10
        // 000 lines it would give 0, a timer that fires as often as the loop allows.
        feeder.setInterval(kSeconds * 1000 / kLines);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            core.network().link().ReceiveDatagram(wire[size_t(sent)], QStringLiteral("127.0.0.9"));
            // The baseline is taken after 1000 lines, twice the page's limit of 500, so that the
            // growth reported is not that of the page first filling up.
            if (++sent == 1000)
                rssAfterFirst = ResidentKb();
            // The feeder must stop here, as another timeout would read past the end of wire. The
            // loop runs 200 ms longer for work still queued, and that time is part of the reported
            // run.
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

// What a hostile peer sends: 0 a line of 3000 quotations, 1 a line naming one picture in new spellings,
// 2 an invitation into a channel with a 1000-character name.
QByteArray HostilePayload(int kind, int n, const QByteArray& picture) {
    const QByteArray number = QByteArray::number(n);
    if (kind == 0)
        return "TEXT0" + number + " " + QByteArray("[QUOTE]x[/QUOTE]").repeated(3000);
    if (kind == 1) {
        QByteArray line = "TEXT0";
        for (int i = 0; line.size() < 100; ++i)
            line += "[IMG]" + (i % 2 ? QByteArray(picture).replace("/", "//") : picture) + "?" + number +
                    "x" + QByteArray::number(i) + "[/IMG]";
        return line;
    }
    // The line number makes every channel name a different one.
    return "COMD/INVITE" + CountedName("#flood" + number + "-" + QByteArray(1000, 'c')) + CountedName({});
}

// A page filled with a hostile peer's lines (as many as it keeps, 200), and the flood goes on, one line
// every 20 ms when the window lets it. Every 300 ms the user's own line is appended; the time until the page
// is painted with it is the figure: typed_mean_ms and typed_max_ms.
void BM_TypedLineUnderHostileFlood(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int fill = int(state.range(1));
    constexpr int kTyped = 20;
    for (auto _ : state) {
        QTemporaryDir folder;
        QFile options(folder.filePath("VELKOptions.xml"));
        if (!options.open(QIODevice::WriteOnly))
            state.SkipWithError("no program folder");
        options.write("<VelkChat><Setings><Connection><UDPPort>47660</UDPPort><TCPPort>47661</TCPPort>"
                      "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                      "</Setings></VelkChat>");
        options.close();
        const QByteArray picture = folder.filePath("picture.png").toUtf8();
        // A real file for the picture lines to name; at 4 bytes a pixel it takes 4 MiB once
        // decoded.
        QImage image(1024, 1024, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(QString::fromUtf8(picture), "PNG");
        SystemClock clock;
        ChatCore core(folder.path(), clock);
        TVELKMainForm form(core);
        core.FormCreate();
        form.show();
        ChatPageView* view = form.PageView(ChatPages::kMain);
        const QByteArray key = core.settings().GetSetting(SettingId::BroadcastKey).toUtf8();
        int sent = 0;
        // Shared by the fill loop and the flood timer, so the numbering runs on: with a fill of
        // 200 the flood starts at payload 200.
        const auto hostile = [&] {
            const QByteArray frame =
                BuildFrame({"flood", "FLOODPC", "flood", HostilePayload(kind, sent++, picture)});
            core.network().link().ReceiveDatagram(SealEnvelope(Scramble(frame), key),
                                                  QStringLiteral("127.0.0.9"));
        };
        QElapsedTimer fillTime;
        fillTime.start();
        while (sent < fill) {
            hostile();
            QCoreApplication::processEvents();
        }
        view->Flush();
        const double fillSeconds = double(fillTime.elapsed()) / 1000.0;

        // The typed line is shown once its text is in the document and the page was painted after that.
        QString marker;
        QElapsedTimer sinceAppend;
        bool inDocument = false;
        std::vector<double> latencies;
        const QMetaObject::Connection watchDocument =
            QObject::connect(view->document(), &QTextDocument::contentsChange, view, [&](int from, int, int) {
                if (marker.isEmpty() || inDocument)
                    return;
                // The edit's paragraphs, table cells of quotations included, from the end back to its start.
                for (QTextBlock block = view->document()->lastBlock();
                     block.isValid() && block.position() >= from; block = block.previous())
                    if (block.text().contains(marker)) {
                        inDocument = true;
                        return;
                    }
            });
        // Watches the viewport's paint events without consuming them. A filter runs before the
        // widget handles the event, so a latency ends as that paint begins.
        struct PaintWatch : QObject {
            std::function<void()> painted;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    painted();
                return false;
            }
        } watch;
        watch.painted = [&] {
            // Paints caused by hostile lines alone, before the typed line is in the document, do
            // not count.
            if (!inDocument)
                return;
            latencies.push_back(double(sinceAppend.nsecsElapsed()) / 1e6);
            marker.clear();
            inDocument = false;
            if (int(latencies.size()) == kTyped)
                QCoreApplication::exit(0);
        };
        view->viewport()->installEventFilter(&watch);
        QTimer flood;
        flood.setInterval(20);
        QObject::connect(&flood, &QTimer::timeout, hostile);
        QTimer typing;
        typing.setInterval(300);
        int typed = 0;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            if (!marker.isEmpty())
                return; // the last one is not shown yet
            // Marker and timer are set before the append, as the document may change within that
            // call. Rising numbers keep the text search unambiguous: typed-line-1 is looked for
            // before typed-line-10 exists, and typed-line-12 does not match the older
            // typed-line-1.
            marker = QStringLiteral("typed-line-%1").arg(++typed);
            sinceAppend.start();
            core.pages().AppendLine(marker, ChatPages::kMain, QStringLiteral("&lt;me&gt; "), ChatPages::Own);
        });
        // Ends the loop with code 1 if the window never gets to show all twenty lines, which take
        // at least 6 seconds at 300 ms each.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(120000);
        flood.start();
        typing.start();
        QElapsedTimer run;
        run.start();
        if (qApp->exec() != 0)
            state.SkipWithError("typed lines not shown within two minutes");
        guard.stop();
        flood.stop();
        typing.stop();
        // The view outlives the locals that the filter and the document handler refer to, so both
        // are detached before this iteration's scope ends.
        view->viewport()->removeEventFilter(&watch);
        QObject::disconnect(watchDocument);
        state.SetIterationTime(double(run.elapsed()) / 1000.0);
        // Sorting puts the largest latency last and the median in the middle: of 20 values, index
        // 10 is taken, the upper of the two middle ones. After a timeout the list may be empty,
        // hence the checks below.
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (const double latency : latencies)
            sum += latency;
        state.counters["typed_mean_ms"] = latencies.empty() ? 0 : sum / double(latencies.size());
        state.counters["typed_median_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
        state.counters["typed_max_ms"] = latencies.empty() ? 0 : latencies.back();
        state.counters["fill_s"] = fillSeconds;
        state.counters["hostile_lines"] = double(sent);
        state.counters["page_lines"] = double(view->LineCount());
        state.counters["rss_mb"] = double(ResidentKb()) / 1024.0;
    }
}
// Arguments: kind (0 quotations, 1 picture spellings, 2 invitations), lines filling the page first.
BENCHMARK(BM_TypedLineUnderHostileFlood)
    ->ArgNames({"kind", "fill"})
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({2, 200})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed.
    // Offscreen needs no display; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argc and argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
