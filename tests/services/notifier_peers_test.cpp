#include "services/fakenotifyports.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Two whole cores on loopback: a peer that comes back fires the other's online alert for its computer, and
// its chat line sounds through the other's sound port.
TEST(NotifierPeers, ArrivalFiresAlertAndChatLineSounds) {
    // Before the peers: the watcher's notifier may still reach them while the peers shut down.
    FakeSound sound;
    FakeShell shell;
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(net[0].started && net[1].started);
    ChatCore& watcher = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return watcher.users().FindUser(QStringLiteral("PC1")) != nullptr; }));

    Notifier& notifier = watcher.notifier();
    notifier.SetSoundPort(&sound);
    notifier.SetShellPort(&shell);
    QStringList alert(OnlineAlerts::ColumnCount, QStringLiteral("0"));
    alert[OnlineAlerts::User] = QStringLiteral("PC1");
    alert[OnlineAlerts::ArrivalWindow] = QStringLiteral("1");
    alert[OnlineAlerts::EveryTime] = QStringLiteral("1");
    alert[OnlineAlerts::Enabled] = QStringLiteral("1");
    for (int c = 0; c < OnlineAlerts::ColumnCount; ++c)
        notifier.alerts().columns()[size_t(c)] = QStringList{alert[c]};

    net[1].network().StopNetwork();
    ASSERT_TRUE(WaitFor([&] { return watcher.users().FindUser(QStringLiteral("PC1")) == nullptr; }));
    ASSERT_TRUE(net[1].network().StartNetwork());
    ASSERT_TRUE(WaitFor([&] { return !shell.alertWindows.empty(); }));
    EXPECT_EQ(shell.alertWindows[0].computer.toStdString(), "PC1");
    EXPECT_TRUE(shell.alertWindows[0].text.contains(QStringLiteral("[PC1] a intrat in retea!")));

    const size_t tonesBefore = sound.Tones().size();
    net[1].network().SendDatagram("*", "TEXT0salut de la PC1");
    ASSERT_TRUE(WaitFor([&] { return sound.Tones().size() > tonesBefore; }));
    EXPECT_EQ(sound.Tones().back(), std::make_pair(500, 50));
    EXPECT_EQ(shell.alertWindows.size(), 1u);
}

// A peer's smiley with a sound plays that sound through the receiver's sound port.
TEST(NotifierPeers, SmileySoundOfAChatLinePlays) {
    FakeSound sound;
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(net[0].started && net[1].started);
    ChatCore& listener = *net[0].core;
    listener.notifier().SetSoundPort(&sound);
    const QString wave = listener.SoundsDir() + QStringLiteral("laugh.wav");
    for (const QString& path : {wave, listener.SmileDir() + QStringLiteral("laugh.png")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    QFile xml(listener.SmileDir() + QStringLiteral("VELKSmile.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly | QIODevice::Truncate));
    xml.write("<?xml version=\"1.0\"?>\n<VELKSmile><smile file=\"laugh.png\" sound=\"laugh.wav\" "
              "visible=\"1\">:))</smile></VELKSmile>\n");
    xml.close();
    listener.smileys().LoadSmileys();

    net[1].network().SendDatagram("*", "TEXT0haha :))");
    ASSERT_TRUE(WaitFor([&] { return !sound.Waves().isEmpty(); }));
    EXPECT_EQ(sound.Waves(), QStringList{wave});
}

} // namespace
