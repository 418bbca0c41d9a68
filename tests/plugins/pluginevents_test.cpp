#include "chat/chataddress.h"
#include "files/fileoffercodec.h"
#include "messages/boardpayload.h"
#include "plugins/pluginsupport.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Peers whose first one runs the probe (and more plugins when asked) from the start.
struct ProbedPeers {
    explicit ProbedPeers(int count = 1, const QStringList& probes = {"probe.so"})
        : net(count, PeerNetwork::Mode::Broadcast, {}, [&](int index, const QString& folder) {
              if (index != 0)
                  return;
              for (const QString& name : probes)
                  InstallPlugin(folder, FixtureLibrary("probe"), name);
              EnableInSettingsFile(folder, probes);
          }) {}

    ChatCore& core() { return *net[0].core; }
    Probe ProbeOf(const QString& name = "probe.so") {
        const int index = core().plugins().IndexOf(name);
        EXPECT_GE(index, 0);
        return Probe(core().plugins().Entry(index));
    }
    void Dispatch(const Sender& sender, const QByteArray& payload) {
        core().network().dispatcher().DispatchPayload(sender, payload);
    }

    PeerNetwork net;
};

// Each step handles one datagram from a peer and gives the line the probe wrote for it: the event, the
// record's six fields (empty where the record has none) and the data text.
TEST(PluginEvents, EachEventCarriesItsRecordInTheRecordsOrder) {
    ProbedPeers peers;
    ChatCore& core = peers.core();
    const Sender ana{"Ana", "PC1", "ana", "127.0.0.9", "127.0.0.9"};
    const Sender anca{"Anca", "PC1", "ana", "127.0.0.9", "127.0.0.9"};
    ASSERT_GE(core.channels().JoinChannel("#x", false), 0);
    FileOfferCodec::Offer offer;
    offer.path = "/home/ana/poza.jpg";
    offer.name = "poza.jpg";
    offer.size = 10;

    const struct Step {
        Sender sender;
        QByteArray payload;
        QStringList lines;
    } steps[] = {
        {ana, "COMD/CONECT010salut", {"40101|Ana|PC1|127.0.0.9|ana|1|salut|(null)"}},
        {ana, "COMD/MODE20la masa", {"40121|Ana|PC1|127.0.0.9|ana|2|la masa|(null)"}},
        // The user as the list now has it, and the old nick.
        {ana, "COMD/RENAMEAnca", {"40131|Anca|PC1|127.0.0.9|ana|2|la masa|Ana"}},
        {anca, "COMD/BEEP", {"40501|Anca|PC1|127.0.0.9|ana|||(null)"}},
        {anca,
         "TEXT0salut [b]tuturor[/b]",
         {"40201|Anca|PC1|127.0.0.9|ana|#Main|#Main|salut [b]tuturor[/b]"}},
        {anca, "TEXT2" + CountedName("#x") + "pe canal", {"40201|Anca|PC1|127.0.0.9|ana|#x|#x|pe canal"}},
        {anca, "COMD/CONECT2" + CountedName("#x"), {"40103|Anca|PC1|127.0.0.9|ana|||#x"}},
        {anca, "COMD/DECNCT2" + CountedName("#x"), {"40104|Anca|PC1|127.0.0.9|ana|||#x"}},
        {anca, "MESGbuna", {"40505|Anca|PC1|127.0.0.9|ana|||buna"}},
        {anca, "BORD/SEND1vand bicicleta", {"40601|Anca|PC1|127.0.0.9|ana|||vand bicicleta"}},
        {anca, FileOfferCodec::BuildOffer(offer), {"40302|Anca|PC1|127.0.0.9|ana|||poza.jpg"}},
        {anca, "COMD/CONECT1", {"40105|Anca|PC1|127.0.0.9|ana|||(null)"}},
        {anca, "COMD/DECNCT1", {"40106|Anca|PC1|127.0.0.9|ana|||(null)"}},
        {anca,
         BoardPayload::BuildTransfer({"Bob", "PC2", "01.04.2026 09:00:00", "de la Bob"}),
         {"40605|Anca|PC1|127.0.0.9|ana|||de la Bob"}},
        // Reports on a file we offered: its path while the file is there, else its name.
        {anca,
         FileOfferCodec::BuildReport({'1', '1', "doc.txt", "/nowhere/doc.txt"}),
         {"40305|Anca|PC1|127.0.0.9|ana|||doc.txt"}},
        {anca,
         FileOfferCodec::BuildReport({'0', '1', "x", VELK_PLUGIN_FIXTURES_DIR "/probe.so"}),
         {"40304|Anca|PC1|127.0.0.9|ana|||" VELK_PLUGIN_FIXTURES_DIR "/probe.so"}},
        {anca, "COMD/DECNCT0", {"40102|Anca|PC1|127.0.0.9|ana|||(null)"}},
    };
    Probe probe = peers.ProbeOf();
    for (const Step& step : steps) {
        probe.Clear();
        peers.Dispatch(step.sender, step.payload);
        EXPECT_EQ(probe.Lines(), step.lines) << step.payload.constData() << "\n" << probe.Log().toStdString();
    }

    // What the local user starts, and the sweep of users that stopped answering.
    QTemporaryDir files;
    const QString path = files.filePath("doc.txt");
    WriteAll(path, "hello");
    core.network().dispatcher().DispatchPayload(anca, "COMD/CONECT010inapoi");
    const TBasicUserData* user = core.users().FindUser("PC1");
    ASSERT_NE(user, nullptr);
    probe.Clear();
    ASSERT_TRUE(core.fileOffers().SendFileOffer({user, FileOffers::kEverybody}, QString(), path));
    core.users().MarkAllUnconfirmed();
    core.users().FindUser(core.network().Local().computer)->unconfirmed = false; // we answer ourselves
    core.presence().Sweep();
    EXPECT_EQ(probe.Lines(), (QStringList{"40301|Anca|PC1|127.0.0.9|ana|||" + path, "40301|*||||||" + path,
                                          "40110|Anca|PC1|127.0.0.9|ana|||(null)"}));

    // The pages the local user closes: a text, no record.
    probe.Clear();
    core.pages().ClosePage(core.pages().IndexOfKey("#x"));
    const int page = core.pages().OpenPrivateChat("Bob", "127.0.0.8", false, false);
    core.pages().Page(page).tabTag = 1; // the partner is there
    core.pages().ClosePage(page);
    EXPECT_EQ(probe.Lines(), (QStringList{"40107|#x|(null)", "40108|Bob|127.0.0.8"}));
}

TEST(PluginEvents, EveryLoadedPluginHearsAnEventInListOrder) {
    ProbedPeers peers(1, {"b.so", "a.so", "c.so"});
    peers.core().plugins().Apply({true, true, false}); // c.so stays off
    ASSERT_FALSE(peers.core().plugins().Entry(2).Loaded());
    peers.ProbeOf("a.so").React(VELK_EVENT_BEEP, VELK_CMD_SET_INPUT, true, 1, "a");
    peers.ProbeOf("b.so").React(VELK_EVENT_BEEP, VELK_CMD_SET_INPUT, true, 1, "b");
    peers.Dispatch({"Ana", "PC1", "ana", "127.0.0.9", "127.0.0.9"}, "COMD/BEEP");
    EXPECT_EQ(peers.core().headlessWindow().InputLine().text, QString("ab"));
}

TEST(PluginEvents, ThePluginsHearOfAPrivateMessageBeforeItLeavesAndOnlyForUsersInTheList) {
    ProbedPeers peers(2);
    ChatCore& core = peers.core();
    ASSERT_TRUE(WaitFor([&] { return core.users().FindUser("PC1") != nullptr; }));
    Probe probe = peers.ProbeOf();
    probe.Clear();
    // A line of its own goes out from inside the call-back: it must reach the other peer first.
    probe.React(VELK_EVENT_MESSAGE_SENDING, VELK_CMD_SEND_LINE, true, 0, "first");
    core.privateMessages().SendPrivateMessage("127.0.0.3", "MSEG", "salut");
    ASSERT_TRUE(peers.net.WaitAllReceived("MSEGsalut", {1}));
    const QList<QByteArray>& received = peers.net[1].payloads;
    ASSERT_TRUE(received.contains("TEXT0first"));
    EXPECT_LT(received.indexOf("TEXT0first"), received.indexOf("MSEGsalut"));
    const TBasicUserData* user = core.users().FindUser("PC1");
    ASSERT_NE(user, nullptr);
    // Our own line may be back already and heard after these two.
    EXPECT_EQ(probe.Lines().mid(0, 2),
              (QStringList{QString("40506|%1|PC1|127.0.0.3|%2|||salut").arg(user->nick, user->logon), "=1"}));

    probe.Clear();
    core.privateMessages().SendPrivateMessage("127.0.0.77", "MSEG", "nimeni");
    EXPECT_TRUE(probe.Lines().isEmpty());
}

TEST(PluginEvents, APageClosedFromTheClosedEventLeavesThePageListWhole) {
    ProbedPeers peers;
    ChatCore& core = peers.core();
    ChatPages& pages = core.pages();
    ASSERT_EQ(core.channels().JoinChannel("#a", false), 2);
    ASSERT_EQ(core.channels().JoinChannel("#b", false), 3);
    ASSERT_EQ(core.channels().JoinChannel("#c", false), 4);
    Probe probe = peers.ProbeOf();
    probe.Clear();
    // When #a is gone, the plugin closes the page then at index 2 (#b).
    probe.React(VELK_EVENT_CHANNEL_CLOSED, VELK_CMD_CLOSE_PAGE, false, 2);
    pages.ClosePage(2);
    // The second close ran inside the first one's event, and each took the page it meant.
    EXPECT_EQ(probe.Lines(), (QStringList{"40107|#a|(null)", "40107|#b|(null)", "=0"}));
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Page(2).key, QString("#c"));
    EXPECT_EQ(pages.Lines(2).size(), pages.LineCount(2));
}

TEST(PluginEvents, ACommandFromAPluginThreadRunsOnTheUiThreadAndReturnsItsResult) {
    ProbedPeers peers;
    Probe probe = peers.ProbeOf();
    ASSERT_TRUE(probe.StartThreadCommand(VELK_CMD_GET_NICK, 0));
    // The thread waits for this thread's event loop to run its command.
    ASSERT_TRUE(WaitFor([&] { return probe.ThreadDone(); }));
    EXPECT_EQ(Returned(probe.JoinThread()), peers.core().localUser().Nick());

    ASSERT_TRUE(probe.StartThreadCommand(VELK_CMD_CLOSE_PAGE + 1000, 0));
    ASSERT_TRUE(WaitFor([&] { return probe.ThreadDone(); }));
    EXPECT_EQ(probe.JoinThread(), 0);
}

} // namespace
