#include "app/clock.h"
#include "chat/chatlog.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "net/network.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A large catalogue: 200 codes of two to seven characters, the usual ones among them.
QList<SmileyCode> LargeCatalogue() {
    QList<SmileyCode> codes = {{":)", "smile.png", "laugh.wav"},
                               {":(", "sad.png"},
                               {";)", "wink.png"},
                               {":D", "grin.png"},
                               {":P", "tongue.png"},
                               {"<3", "heart.png"},
                               {"(beer)", "beer.png"},
                               {"(coffee)", "coffee.png"}};
    for (int i = int(codes.size()); i < 200; ++i)
        codes.append({QStringLiteral(":s%1:").arg(i), QStringLiteral("s%1.png").arg(i)});
    return codes;
}

// 1500 characters with links, quotations and 20 smileys.
QString RichLine() {
    const QString piece = QStringLiteral(
        "uite :) aici http://intranet.local/wiki/Pagina_%1 si [QUOTE]ce zicea [B]ana[/B] ;)[/QUOTE] "
        "apoi (beer) [URL]ftp://files.local/pub/%1[/URL] :s120: ");
    QString text;
    for (int i = 0; text.size() < 1500; ++i)
        text += piece.arg(i);
    text.truncate(1500);
    return text;
}

struct Chat {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/opt/velkchat/")};
    ChatPages pages{settings, catalogue, clock, renderer, [](const QByteArray&, const QByteArray&) {}};

    Chat() {
        smileys.SetCodes(LargeCatalogue());
        renderer.SetOwnNickSource([] { return QStringLiteral("ana"); });
        pages.ownNick = [] { return QStringLiteral("ana"); };
        pages.CreateFixedPages();
    }
};

void BM_RenderRichLine(benchmark::State& state) {
    Chat chat;
    const QString text = RichLine();
    if (text.count(QStringLiteral(":)")) + text.count(QStringLiteral(";)")) +
            text.count(QStringLiteral("(beer)")) + text.count(QStringLiteral(":s120:")) <
        20)
        state.SkipWithError("the line holds fewer than 20 smileys");
    for (auto _ : state)
        benchmark::DoNotOptimize(chat.renderer.RenderMarkup(text, true, true, 0, false));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RenderRichLine);

// Appending to #Main at the 500-line limit after `lines` earlier appends: the cost per line must not
// depend on how many came before.
void BM_AppendLineAtTheLimit(benchmark::State& state) {
    Chat chat;
    chat.settings.SetSetting(SettingId::KeepMaxChatLines, 500);
    const QString text = QStringLiteral("salut ana, ce faci? :) vezi http://intranet.local/x");
    const QString prefix = QStringLiteral("&lt;bob&gt; ");
    for (int64_t i = 0; i < state.range(0); ++i)
        chat.pages.AppendLine(text, ChatPages::kMain, prefix, ChatPages::Received);
    for (auto _ : state)
        chat.pages.AppendLine(text, ChatPages::kMain, prefix, ChatPages::Received);
    if (chat.pages.LineCount(ChatPages::kMain) != 500 && state.range(0) >= 500)
        state.SkipWithError("the line limit did not hold");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLineAtTheLimit)->Arg(1)->Arg(500)->Arg(10000)->Arg(100000);

// TEXT0 datagrams from the wire to a line on #Main: open, parse, dispatch, show. With the log on, every
// line is also appended to the #Main log file, as by default.
void BM_ReceiveDispatchAppend(benchmark::State& state) {
    const bool logged = state.range(0) != 0;
    Chat chat;
    QTemporaryDir logs;
    chat.settings.SetSetting(SettingId::LogsDir, logs.path() + QLatin1Char('/'));
    chat.settings.SetSetting(SettingId::CreateLog1, logged);
    chat.settings.SetSetting(SettingId::LogSize, 1 << 20);
    ChatLog log(chat.settings, chat.clock, chat.catalogue, chat.pages);
    Network network(chat.settings, chat.catalogue, "0123456789ABC");
    network.Local() = {"me", "MYPC", "mylogon"};
    network.dispatcher().SetTextHandler([&](const Sender& sender, const QByteArray& content) {
        return chat.pages.ShowChatLine(sender, content, sender.nick, false);
    });
    const QByteArray text = "salut, ce faci? :) ne vedem la 5 in sala mare http://intranet.local/sala";
    // Distinct sends, so the duplicate filter passes each one.
    std::vector<QByteArray> wire;
    for (int i = 0; i < 64; ++i)
        wire.push_back(SealEnvelope(Scramble(BuildFrame({"ana", "PC7", "ana", "TEXT0" + text})), "KLUDpine"));
    size_t i = 0;
    for (auto _ : state) {
        network.link().ReceiveDatagram(wire[i], QStringLiteral("127.0.0.9"));
        i = (i + 1) % wire.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveDispatchAppend)->Arg(0)->Arg(1);

// A flood of 1 KB lines into one log rotated every 64 KB, all logs held to 8 MB: once the bound is reached
// every 64 KB rotate and every ~800 KB the oldest files go. The cost per line must stay that of an append.
void BM_LogFloodAtTheBound(benchmark::State& state) {
    Chat chat;
    QTemporaryDir logs;
    chat.settings.SetSetting(SettingId::LogsDir, logs.path() + QLatin1Char('/'));
    chat.settings.SetSetting(SettingId::LogOption1, false);
    chat.settings.SetSetting(SettingId::LogSize, 64);
    chat.settings.SetSetting(SettingId::LogMaxTotalSize, 8);
    ChatLog log(chat.settings, chat.clock, chat.catalogue, chat.pages);
    const QString line = QStringLiteral("<font color=\"#000000\">") + QString(1000, QLatin1Char('x')) +
                         QStringLiteral("</font><br>");
    // Fill up to the bound first, so the loop measures the steady state.
    for (int i = 0; i < 9 * 1024; ++i)
        log.WriteLog(line, ChatPages::kMain);
    for (auto _ : state)
        log.WriteLog(line, ChatPages::kMain);
    if (log.quota().Total() > 8 * 1024 * 1024)
        state.SkipWithError("the logs passed their bound");
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_LogFloodAtTheBound);

} // namespace
