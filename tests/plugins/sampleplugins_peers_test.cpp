/*
 * Runs one sample plugin in the first of two peers and checks what it causes outside itself:
 * datagrams at the other peer, balloons in a fake shell, or a log file beside the library. The
 * second peer has no plugin and plays the remote user. Datagrams need time to arrive, so an
 * expected effect is polled for with WaitFor, while the check that nothing more was answered first
 * settles both peers.
 */
#include "chat/chataddress.h"
#include "plugins/pluginsupport.h"
#include "services/fakenotifyports.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

// Two peers on loopback; the first one runs the given sample plugin.
struct SamplePeers {
    explicit SamplePeers(const char* sample)
        : net(2, PeerNetwork::Mode::Broadcast, {}, [&](int index, const QString& folder) {
              // The callback gets the index of the peer it prepares; the other peer keeps its
              // settings as they are.
              if (index != 0)
                  return;
              const QString name = QString::fromLatin1(sample) + ".so";
              InstallPlugin(folder, SampleLibrary(sample), name);
              EnableInSettingsFile(folder, {name});
          }) {}

    ChatCore& host() { return *net[0].core; }
    ChatCore& other() { return *net[1].core; }
    QString PluginsDir() { return net[0].folder.path() + "/Plugins/"; }
    // Datagrams the other peer got from the host.
    int FromHost(const QByteArray& payload) {
        // payloads and senders run in parallel, so one index gives a datagram and its sender. PC0
        // is the computer name of peer 0.
        int count = 0;
        for (qsizetype i = 0; i < net[1].payloads.size(); ++i)
            if (net[1].payloads[i] == payload && net[1].senders[i].computer == "PC0")
                ++count;
        return count;
    }

    PeerNetwork net;
};

TEST(SamplePlugins, PingAnswersAPeersPingOnMainWithPong) {
    SamplePeers peers("ping");
    ASSERT_TRUE(peers.host().plugins().Entry(0).Loaded());
    EXPECT_EQ(peers.host().plugins().Entry(0).Name(), QString("Ping"));
    ASSERT_TRUE(peers.other().commandLine().Submit("!ping"));
    ASSERT_TRUE(WaitFor([&] { return peers.FromHost("TEXT0pong") == 1; }));

    // Nothing else draws an answer: a longer word, a ping on a channel, our own pong.
    peers.net[1].clock.Advance(5000);
    ASSERT_GE(peers.host().channels().JoinChannel("#x", false), 0);
    ASSERT_GE(peers.other().channels().JoinChannel("#x", true), 0);
    ASSERT_TRUE(peers.other().commandLine().Submit("!pingpong"));
    ASSERT_TRUE(peers.other().commandLine().Submit("!ping"));
    // Both peers are settled before counting, the asking one first: a count that must stay at 1
    // proves nothing while an answer may still be under way.
    ASSERT_TRUE(peers.net.Settle(1));
    ASSERT_TRUE(peers.net.Settle(0));
    EXPECT_EQ(peers.FromHost("TEXT0pong"), 1);
    // An answer on the channel would carry TEXT2 and the channel name instead of TEXT0, so the
    // count above would miss it.
    EXPECT_EQ(peers.FromHost("TEXT2" + CountedName("#x") + "pong"), 0);
}

TEST(SamplePlugins, PingShowsABalloonForAPrivateMessage) {
    // Declared before the peers, so it is destroyed after them even when a failed ASSERT skips the
    // reset at the end.
    FakeShell shell;
    SamplePeers peers("ping");
    peers.host().notifier().SetShellPort(&shell);
    // The message needs PC0's reply address, which is known only once PC0 is in the other peer's
    // list.
    ASSERT_TRUE(WaitFor([&] { return peers.other().users().FindUser("PC0") != nullptr; }));
    peers.other().privateMessages().SendPrivateMessage(peers.other().users().FindUser("PC0")->replyAddress,
                                                       "MSEG", "salut, PC0");
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& balloon : shell.balloons)
            if (balloon.title.startsWith("Private message from ") && balloon.text == "salut, PC0")
                return true;
        return false;
    }));
    peers.host().notifier().SetShellPort(nullptr);
}

TEST(SamplePlugins, EventLogWritesEveryEventOnALineOfItsOwnBesideThePlugin) {
    SamplePeers peers("eventlog");
    ASSERT_TRUE(peers.host().plugins().Entry(0).Loaded());
    const QString log = peers.PluginsDir() + "eventlog.txt";
    peers.other().network().SendDatagram("*", "COMD/BEEP");
    peers.other().network().SendDatagram("*", "TEXT0two\r\nlines \x1b[2J");
    // Waits for the line of the later datagram; the beep, sent before it, is expected in the same
    // reading.
    ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains(" 40201 | "); }));
    const QList<QByteArray> lines = ReadAll(log).split('\n');
    QByteArray beep, chat;
    for (const QByteArray& line : lines) {
        if (line.contains(" 40501 | "))
            beep = line;
        if (line.contains(" 40201 | "))
            chat = line;
    }
    // This event has no fields, so its line ends with the number.
    EXPECT_TRUE(lines.first().endsWith(" 40003")) << lines.first().constData();
    EXPECT_TRUE(beep.endsWith(" 40501 | PC1 | PC1 | 127.0.0.3 | user1 |  | ")) << beep.constData();
    // A peer's line breaks and escape sequences never reach the file as they are.
    EXPECT_TRUE(chat.endsWith(" | #Main | #Main | two??lines ?[2J")) << chat.constData();
}

TEST(SamplePlugins, EventLogStartsAFreshFileWhenItsLogIsFull) {
    SamplePeers peers("eventlog");
    const QString log = peers.PluginsDir() + "eventlog.txt";
    // Exactly 1 MiB, written while the plugin is already running, so the next event finds the log
    // full.
    WriteAll(log, QByteArray(1024 * 1024, 'x'));
    WriteAll(log + ".1", "older");
    peers.other().network().SendDatagram("*", "COMD/BEEP");
    ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains(" 40501 | "); }));
    EXPECT_LT(QFileInfo(log).size(), 1024);
    // The full log replaced the five bytes of the older one, so a single previous file is kept.
    EXPECT_EQ(QFileInfo(log + ".1").size(), 1024 * 1024);
}

} // namespace
