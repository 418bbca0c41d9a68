#include "app/chatcore.h"
#include "app/clock.h"
#include "files/downloads.h"
#include "lang/language.h"
#include "messages/privatemessages.h"
#include "ui/privatemessagewindows.h"
#include "ui/tformarhivamesaje.h"
#include "ui/tformsmileeditor.h"
#include "ui/tprimescfileform.h"
#include "ui/tuserinfoform.h"
#include "ui/velkmainform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The main window with every other window open beside it (a received message, a send window, the user
// information, a download, the archive and the smiley editor); each iteration switches to English and back,
// and the figure is the time of one switch, every window relabelled.
void BM_SwitchLanguageEveryWindowOpen(benchmark::State& state) {
    QTemporaryDir folder;
    QFile options(folder.filePath("VELKOptions.xml"));
    if (!options.open(QIODevice::WriteOnly))
        state.SkipWithError("no program folder");
    // A scratch peer on loopback: the benchmark never talks to the network.
    options.write("<VelkChat><Setings><Connection><UDPPort>47670</UDPPort><TCPPort>47671</TCPPort>"
                  "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                  "<Messages><PrivateMessagePlace>1</PrivateMessagePlace></Messages></Setings></VelkChat>");
    options.close();
    QDir().mkpath(folder.filePath("Lang"));
    const QDir shipped(QStringLiteral(VELK_SOURCE_DIR "/data/Lang"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), folder.filePath("Lang/" + name));

    SystemClock clock;
    ChatCore core(folder.path(), clock);
    TVELKMainForm form(core);
    core.FormCreate();
    form.show();
    const Sender own{core.network().Local().nick, core.network().Local().computer,
                     core.network().Local().logon, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")};
    core.privateMessages().ShowReceivedMessage(own, QStringLiteral("salut"), clock.Now(), 1);
    core.privateMessages().OpenPrivateMessageWindow(own.nick, own.computer, QString(),
                                                    RecipientSelection::ExactUser, own.replyAddress);
    TUserInfoForm info(core, own.computer);
    info.show();
    TPrimescFileForm download(core, 1);
    download.show();
    TFormArhivaMesaje::PrivateArchive1Click(core, &form);
    TFormSmileEditor::ShowEditor(core.smileys(), core.settings(), &form, &core.language());
    QCoreApplication::processEvents();

    Language& language = core.language();
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->isVisible() && widget->isWindow() ? 1 : 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        language.SwitchLanguage(1);
        const qint64 english = timer.nsecsElapsed();
        timer.restart();
        language.SwitchLanguage(0);
        state.SetIterationTime(double(english + timer.nsecsElapsed()) / 2e9);
    }
    state.counters["windows"] = double(windows);
}
BENCHMARK(BM_SwitchLanguageEveryWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
