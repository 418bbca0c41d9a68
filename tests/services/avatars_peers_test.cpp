/*
 * Joins two complete chat cores over loopback and follows a picture from its owner to the other
 * peer's folder, information page and chat lines. Delivery is asynchronous, so a test waits for a
 * visible effect, or lets the network settle before it asserts that something did not happen.
 * Payloads recorded at each peer are counted by prefix, which separates what arrived from what was
 * acted on.
 */
#include "services/avatarpicture.h"
#include "settings/settingids.h"
#include "support/avatarfixtures.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace AvatarFixtures;

// Two whole peers on loopback that know each other; peer 0 has a picture of its own.
struct TwoPeers {
    PeerNetwork net{2, PeerNetwork::Mode::Broadcast};

    TwoPeers() {
        // Both lists must hold two users, the peer itself included, before a test goes on; UserOf
        // dereferences its lookup directly and relies on this.
        EXPECT_TRUE(WaitFor([this] {
            return net[0].core->users().UserCount() == 2 && net[1].core->users().UserCount() == 2;
        }));
    }
    ChatCore& Core(int i) { return *net[i].core; }
    const TBasicUserData& UserOf(int viewer, int peer) {
        return *Core(viewer).users().FindUser(Core(peer).network().Local().computer);
    }
    // Peer 0 as peer 1 knows it.
    QString Nick0() { return Core(0).network().Local().nick; }
    // With check set the path is empty while the picture is blocked or has no file; without it the
    // path comes back regardless, which lets a test look at the file itself.
    QString PathAt1(bool check) { return Core(1).avatars().AvatarPath(Nick0(), "PC0", check); }
    // Counts arrivals even when the peer ignores them, so a test can prove that a picture came in
    // and was turned down.
    int Count(int peer, const QByteArray& prefix) {
        int n = 0;
        for (const QByteArray& p : net[peer].payloads)
            n += p.startsWith(prefix);
        return n;
    }
};

TEST(AvatarsAcrossPeers, AnInformationRequestBringsFieldsCardAndPicture) {
    TwoPeers peers;
    ChatCore& asker = peers.Core(1);
    peers.Core(0).settings().SetSetting(SettingId::MyInfoName1, QStringLiteral("Ana"));
    peers.Core(0).avatars().SetOwnPicture(Picture(150, 150));
    // Both spies must exist before the request goes out, or an early answer would be missed.
    QSignalSpy ready(&asker.userInfo(), &UserInfo::pageReady);
    QSignalSpy card(&asker.userInfo(), &UserInfo::cardReceived);

    asker.presence().InfoRequest(peers.UserOf(1, 0));
    ASSERT_TRUE(WaitFor([&] { return !peers.PathAt1(true).isEmpty(); }));
    // Card and picture are waited for separately, so the test does not depend on which comes
    // first. The page itself must have been announced exactly once by then.
    ASSERT_TRUE(WaitFor([&] { return card.count() == 1; }));
    ASSERT_EQ(ready.count(), 1);
    const UserInfoPage* page = asker.userInfo().Page("PC0");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->own);
    EXPECT_EQ(page->card[0], "Ana");
    EXPECT_EQ(page->logon, "user0");
    EXPECT_EQ(page->ip, "127.0.0.2");
    EXPECT_EQ(page->version, "v1.0.0 Build 438");
    EXPECT_TRUE(page->memory.endsWith("MB free"));
    EXPECT_TRUE(page->channels.contains("#Main"));
    EXPECT_EQ(page->caption, " " + peers.UserOf(1, 0).displayName);
    EXPECT_EQ(Avatars::Load(peers.PathAt1(true)).size(), QSize(150, 150));
    EXPECT_EQ(asker.userInfo().Picture("PC0").size(), QSize(150, 150));
}

TEST(AvatarsAcrossPeers, TheOwnWindowNeverSendsCardAndPictureToItself) {
    TwoPeers peers;
    ChatCore& me = peers.Core(0);
    me.avatars().SetOwnPicture(Picture(30, 30));
    me.presence().InfoRequest(peers.UserOf(0, 0));
    ASSERT_TRUE(WaitFor([&] { return me.userInfo().Page("PC0") != nullptr; }));
    // Nothing visible marks a message that is not sent, so the traffic has to settle before the
    // zero counts below mean anything.
    ASSERT_TRUE(peers.net.Settle(0));
    EXPECT_TRUE(me.userInfo().Page("PC0")->own);
    // The request itself does travel, even to the own peer; only the two answers are left out.
    EXPECT_EQ(peers.Count(0, "COMD/INFO!"), 1);
    EXPECT_EQ(peers.Count(0, "COMD/INFO|"), 0);
    EXPECT_EQ(peers.Count(0, "COMD/INFO#"), 0);
}

TEST(AvatarsAcrossPeers, BlockedAndStoppedPeersAreHonoured) {
    TwoPeers peers;
    ChatCore& owner = peers.Core(0);
    ChatCore& viewer = peers.Core(1);
    QSignalSpy rowChanged(&viewer.users(), &UnitUserList::userChanged);

    // Red now and blue later: the red channel of the stored file then tells which of the two
    // pictures the viewer kept.
    owner.avatars().SetOwnPicture(Picture(150, 150, qRgb(255, 0, 0)));
    owner.avatars().BroadcastOwn();
    ASSERT_TRUE(WaitFor([&] { return !peers.PathAt1(true).isEmpty(); }));
    EXPECT_GE(rowChanged.count(), 1);

    // Blocked: hidden everywhere, the file kept; a new picture is still stored.
    viewer.avatars().SetBlocked(peers.Nick0(), "PC0", true);
    EXPECT_TRUE(peers.PathAt1(true).isEmpty());
    EXPECT_TRUE(QFile::exists(peers.PathAt1(false)));
    viewer.avatars().SetBlocked(peers.Nick0(), "PC0", false);
    EXPECT_FALSE(peers.PathAt1(true).isEmpty());

    // Refresh stopped: a new picture is ignored and an empty one deletes nothing.
    viewer.avatars().SetRefreshAllowed(peers.Nick0(), "PC0", false);
    owner.avatars().SetOwnPicture(Picture(150, 150, qRgb(0, 0, 255)));
    owner.avatars().BroadcastOwn();
    owner.avatars().SetOwnPicture(QImage());
    owner.avatars().BroadcastOwn();
    // The ignored broadcasts leave no effect to wait for, so the test settles the network instead.
    ASSERT_TRUE(peers.net.Settle(0));
    // The red picture, the blue one and the empty one all arrived, so the kept file is the
    // viewer's decision and not a lost message.
    EXPECT_EQ(peers.Count(1, "COMD/INFO#"), 3);
    const QImage kept = Avatars::Load(peers.PathAt1(true));
    ASSERT_FALSE(kept.isNull());
    // JPEG is lossy, so the middle pixel is compared with a threshold: the red picture stays near
    // 255, while the blue one would be near 0.
    EXPECT_GT(qRed(kept.pixel(75, 75)), 200);

    // Allowed again: the empty picture removes the file.
    viewer.avatars().SetRefreshAllowed(peers.Nick0(), "PC0", true);
    // The owner's picture is still the null one set above, so this broadcast carries the empty
    // payload again.
    owner.avatars().BroadcastOwn();
    ASSERT_TRUE(WaitFor([&] { return !QFile::exists(peers.PathAt1(false)); }));
}

TEST(AvatarsAcrossPeers, TheTimerBroadcastsEverySevenMinutes) {
    TwoPeers peers;
    peers.Core(0).avatars().SetOwnPicture(Picture(20, 20));
    MainTimer& timer = peers.Core(0).mainTimer();
    // Taken as a starting value, so that pictures sent earlier do not disturb the count.
    const int before = peers.Count(1, "COMD/INFO#");
    // Setting the counter to its period makes the very next tick due, which spares the test the
    // real wait; the tick must also put it back to 0.
    timer.AvatarCounter = MainTimer::kAvatarPeriod;
    timer.Timer1Timer();
    ASSERT_TRUE(WaitFor([&] { return peers.Count(1, "COMD/INFO#") == before + 1; }));
    EXPECT_EQ(timer.AvatarCounter, 0);
    EXPECT_FALSE(peers.PathAt1(true).isEmpty());
}

TEST(AvatarsAcrossPeers, ChatLinesCarryTheSendersPicture) {
    TwoPeers peers;
    ChatCore& viewer = peers.Core(1);
    viewer.settings().SetSetting(SettingId::AvatarShowInChat, true);
    peers.Core(0).avatars().SetOwnPicture(Picture(20, 20));
    peers.Core(0).avatars().BroadcastOwn();
    // The picture has to be stored before the line is sent, because the prefix expected below
    // names its file.
    ASSERT_TRUE(WaitFor([&] { return !peers.PathAt1(true).isEmpty(); }));
    QStringList prefixes;
    // Connected before the datagram goes out, so the line cannot be appended unseen.
    QObject::connect(&viewer.pages(), &ChatPages::lineAppended,
                     [&](int page, int, const QString&, const QString& prefix, const QString&) {
                         if (page == ChatPages::kMain)
                             prefixes << prefix;
                     });
    peers.net[0].network().SendDatagram("*", "TEXT0hello");
    // The tag is compared character for character, so attribute order, the width of 25 and the
    // escaping of the path all count.
    const QString image = "<img hspace=\"1\" vspace=\"1\" align=\"absmiddle\" width=\"25\" src=\"file://" +
                          peers.PathAt1(true).toHtmlEscaped() + "\">";
    // The picture and a blank, then the name (ShowAvatarUsername is on by default).
    EXPECT_TRUE(WaitFor([&] {
        // Other lines may reach the main page too, so one match among the collected prefixes is
        // enough.
        for (const QString& prefix : prefixes)
            if (prefix.contains(image + " "))
                return true;
        return false;
    })) << prefixes.join("\n").toStdString();
}

} // namespace
