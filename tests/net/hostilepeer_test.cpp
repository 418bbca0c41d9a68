#include "chat/chatpages.h"
#include "net/frame.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

using Mode = PeerNetwork::Mode;

// What one peer's #Main page got: the HTML fragments and what went to its log.
struct MainPage {
    QStringList html;
    QStringList logged;
    explicit MainPage(ChatCore& core) {
        QObject::connect(&core.pages(), &ChatPages::lineAppended,
                         [this](int page, int, const QString&, const QString&, const QString& h) {
                             if (page == ChatPages::kMain)
                                 html << h;
                         });
        QObject::connect(&core.pages(), &ChatPages::logLine, [this](int page, const QString& h) {
            if (page == ChatPages::kMain)
                logged << h;
        });
    }
    bool Has(const QString& part) const { return !html.filter(part).isEmpty(); }
};

bool Tame(const QString& name) {
    return name.toUtf8().size() <= kMaxNameBytes && !name.contains('<') && !name.contains('"') &&
           !name.contains('\r') && !name.contains('\n') && !name.contains("[IMG]", Qt::CaseInsensitive);
}

TEST(HostilePeer, ForgedNamesAreBoundedCleanedAndNeverMarkup) {
    PeerNetwork net(2, Mode::Broadcast);
    ASSERT_TRUE(net.Settle());
    ChatCore& victim = *net[1].core;
    MainPage main(victim);
    LocalIdentity& forged = net[0].network().Local();
    const QString computer = "X\"><script>alert(1)</script><a href=\"\r\n[IMG]/proc/kmsg[/IMG]";
    forged.nick = QString("N").repeated(4000);
    forged.computer = computer;
    forged.logon = QString("L").repeated(4000);

    // Not in the list yet: shown as nick_computer.
    net[0].network().SendDatagram("*", "TEXT0hello from nowhere");
    ASSERT_TRUE(WaitFor([&] { return main.Has("hello from nowhere"); }));
    // Then announced with a long mode message, then renamed to something longer still.
    net[0].network().SendDatagram("*", "COMD/CONECT010" + QByteArray(15000, 'm'));
    net[0].network().SendDatagram("*", "COMD/RENAME" + QByteArray(30000, 'R'));
    ASSERT_TRUE(net.Settle());

    for (const QString& h : main.html + main.logged) {
        EXPECT_FALSE(h.contains("<script")) << h.left(300).toStdString();
        EXPECT_FALSE(h.contains("src=\"File://", Qt::CaseInsensitive)) << h.left(300).toStdString();
        EXPECT_FALSE(h.contains('\r') || h.contains('\n')) << h.left(300).toStdString();
        EXPECT_LT(h.size(), 4000);
    }
    QList<TBasicUserData*> strangers;
    for (TBasicUserData* user : victim.users().AllUsers())
        if (user->computer != "PC0" && user->computer != "PC1")
            strangers << user;
    ASSERT_EQ(strangers.size(), 1);
    const TBasicUserData& user = *strangers.first();
    for (const QString& name : {user.nick, user.computer, user.logon, user.displayName})
        EXPECT_TRUE(Tame(name)) << name.left(200).toStdString();
    EXPECT_TRUE(user.nick.startsWith("RRRR"));
    EXPECT_LE(user.modeMessage.toUtf8().size(), kMaxModeMessageBytes);
}

TEST(HostilePeer, ACutNameNeverSplitsACharacter) {
    const QByteArray wide = QString("語").repeated(100).toUtf8(); // 300 bytes
    const QString name = ReceivedName(wide);
    EXPECT_EQ(name, QString("語").repeated(kMaxNameBytes / 3));
    EXPECT_EQ(ReceivedName("a\tb\x7f"
                           "c[B]d[img]e"),
              "a_b_cde");
}

TEST(HostilePeer, AFloodFromOneHostNeverKeepsARealPeerOut) {
    PeerNetwork net(3, Mode::Broadcast);
    ASSERT_TRUE(net.Settle());
    ChatCore& victim = *net[1].core;
    int joinLines = 0;
    QObject::connect(&victim.pages(), &ChatPages::lineAppended,
                     [&joinLines](int page, int kind, const QString&, const QString&, const QString&) {
                         joinLines += page == ChatPages::kMain && kind == ChatPages::System;
                     });
    LocalIdentity& forged = net[0].network().Local();
    for (int batch = 0; batch < 225; ++batch) {
        for (int i = 0; i < 40; ++i) {
            forged.computer = QStringLiteral("FAKE%1").arg(batch * 40 + i);
            net[0].network().SendDatagram("*", "COMD/CONECT010");
        }
        // A marker lost to a full receive buffer on a busy machine is sent again.
        ASSERT_TRUE(net.Settle(2) || net.Settle(2));
    }
    EXPECT_EQ(victim.users().UsersFrom(net[0].address), UnitUserList::kMaxUsersPerAddress);
    // Only the users that found room were announced (the flooding peer itself was listed before).
    EXPECT_EQ(joinLines, UnitUserList::kMaxUsersPerAddress - 1);

    // The real peer arrives after the flood (its first announcement is forgotten, as if it came now).
    victim.users().RemoveUser("PC2", net[2].address);
    MainPage main(victim);
    net[2].network().SendDatagram("*", "COMD/CONECT010");
    ASSERT_TRUE(WaitFor([&] { return victim.users().FindUser("PC2") != nullptr; }));
    net[2].network().SendDatagram("*", "TEXT0I am real");
    ASSERT_TRUE(WaitFor([&] { return main.Has("I am real"); }));
    // Named as a listed user, not as the stranger "nick_PC2".
    const QString name = victim.users().FindUser("PC2")->displayName;
    EXPECT_TRUE(main.Has("userclick:" + name + "\"")) << main.html.join("\n").toStdString();
    EXPECT_FALSE(main.Has("_PC2"));
}

} // namespace
