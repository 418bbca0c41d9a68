#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

namespace {

// A catalogue of the usual size: sixty codes of two to five characters.
QList<SmileyCode> Catalogue() {
    QList<SmileyCode> codes = {{":)", "smile.gif", "laugh.wav"},
                               {":(", "sad.gif"},
                               {";)", "wink.gif"},
                               {":D", "grin.gif"},
                               {":P", "tongue.gif"},
                               {"<3", "heart.gif"}};
    for (int i = codes.size(); i < 60; ++i)
        codes.append({QStringLiteral(":s%1:").arg(i), QStringLiteral("s%1.gif").arg(i)});
    return codes;
}

struct Renderer {
    ManualClock clock;
    Settings settings{clock};
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/opt/velkchat")};

    Renderer() {
        smileys.SetCodes(Catalogue());
        renderer.SetOwnNickSource([] { return QStringLiteral("ana"); });
    }
};

// About 100 characters: two smileys, a link, some formatting, the own nick.
const QString kTypicalLine = QStringLiteral(
    "salut ana :) ai vazut [B]poza[/B] de pe http://intranet.local/poze/excursie.html ? e tare ;) pa");

void BM_RenderTypicalLine(benchmark::State& state) {
    Renderer r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.renderer.RenderMarkup(kTypicalLine, true, true, 0, true));
    state.SetBytesProcessed(state.iterations() * kTypicalLine.size());
}
BENCHMARK(BM_RenderTypicalLine);

// A full input box (1500 characters) of mixed chat text.
void BM_RenderFullInputBox(benchmark::State& state) {
    Renderer r;
    QString text;
    while (text.size() < 1500)
        text += kTypicalLine + QStringLiteral(" [QUOTE]citat <cu> [I]markup[/I][/QUOTE]\r\n");
    text.truncate(1500);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.renderer.RenderMarkup(text, true, true, 0, true));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RenderFullInputBox);

// The same length of plain words: the cost of the per-character prefix and smiley tests alone.
void BM_RenderPlainText1500(benchmark::State& state) {
    Renderer r;
    const QString text = QStringLiteral("lorem ipsum dolor sit amet ").repeated(56).left(1500);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.renderer.RenderMarkup(text, true, true, 0, false));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RenderPlainText1500);

// 48 KB lines a hostile peer might send: each must cost about as much as plain text of that length.
void BM_RenderHostileLine(benchmark::State& state) {
    static const QString kUnits[] = {QStringLiteral("[QUOTE]q[/QUOTE]"), QStringLiteral("[URL]"),
                                     QStringLiteral("http://"), QStringLiteral("[IMG]/p/x.png?1[/IMG]"),
                                     QStringLiteral("<")};
    const QString& unit = kUnits[state.range(0)];
    Renderer r;
    const QString text = unit.repeated(48 * 1024 / unit.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(r.renderer.RenderMarkup(text, true, true, 0, false));
    state.SetLabel(unit.toStdString());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RenderHostileLine)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
