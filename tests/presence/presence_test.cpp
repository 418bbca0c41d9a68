/*
 * Runs one to twenty chat cores against each other on one machine and checks how their user lists,
 * modes, nicks and page lines follow. An action on one core sends a datagram; the receiving core
 * updates its users and appends lines to its pages, which LineLog records. WaitFor polls for what
 * must come, and Settle goes before checks that nothing more came. Elapsed time is driven by
 * manual clocks, so minutes pass only through Advance. Tests that count lines start their log
 * after the peers know each other, or after settling, to keep the start out of the count.
 */
#include "app/startup.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Mode = PeerNetwork::Mode;

// Every line a peer's pages received, as "page|kind|prefix|text".
struct LineLog {
    QStringList lines;
    // Sees only lines appended from now on. The handler captures this, so the object must not be
    // copied or moved after it is built.
    explicit LineLog(ChatCore& core) {
        QObject::connect(
            &core.pages(), &ChatPages::lineAppended,
            [this](int page, int kind, const QString& text, const QString& prefix, const QString&) {
                // Prefix and text go into one arg call, which fills both places at once; a percent
                // sign and digit inside the prefix are then not taken for a place to fill.
                lines << QStringLiteral("%1|%2|%3|%4").arg(page).arg(kind).arg(prefix, text);
            });
    }
    // Counts the lines that contain the part, not its occurrences, and case matters.
    int Count(const QString& part) const { return int(lines.filter(part).size()); }
};

QStringList Computers(ChatCore& core) {
    QStringList computers;
    for (const TBasicUserData* user : core.users().AllUsers())
        computers << user->computer;
    // The order of the list is not under test. Doubles are kept, so a computer listed twice makes
    // the comparison fail.
    computers.sort();
    return computers;
}

QStringList ExpectedComputers(int n) {
    QStringList computers;
    for (int i = 0; i < n; ++i)
        computers << QStringLiteral("PC%1").arg(i);
    // Sorted as text to match Computers: with 20 peers PC10 comes before PC2, which the counting
    // order would not give.
    computers.sort();
    return computers;
}

class PresenceBothModes : public ::testing::TestWithParam<Mode> {};

TEST_P(PresenceBothModes, EveryPeerListsEveryOtherOnceAndItself) {
    for (const int n : {2, 20}) {
        PeerNetwork net(n, GetParam());
        const QStringList expected = ExpectedComputers(n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(WaitFor([&] { return Computers(*net[i].core) == expected; }))
                << n << " peers, peer " << i;
        ASSERT_TRUE(net.Settle());
        // The second look catches an entry doubled or lost through datagrams that were still under
        // way when the wait above was satisfied.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Computers(*net[i].core), expected);
        EXPECT_EQ(net[0].core->users().UserCountText(), QStringLiteral("Utilizatori:%1").arg(n));
    }
}

INSTANTIATE_TEST_SUITE_P(Presence, PresenceBothModes, ::testing::Values(Mode::Broadcast, Mode::Multicast),
                         [](const auto& info) {
                             // Becomes the end of the test's name, so a failure shows the mode
                             // instead of a number.
                             return info.param == Mode::Broadcast ? "Broadcast" : "Multicast";
                         });

TEST(Presence, ASecondAnnouncementFromAKnownComputerAddsNobody) {
    PeerNetwork net(1, Mode::Broadcast);
    // Lets the start finish before the log is attached, so the peer's own arrival is not recorded.
    ASSERT_TRUE(net.Settle());
    LineLog log(*net[0].core);
    net[0].network().SendDatagram("*", "COMD/CONECT010Back in five");
    // Our own announcement is already known: a second CONECT0 from the same computer adds nobody.
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(log.Count("a intrat in retea"), 0);
    EXPECT_EQ(net[0].core->users().UserCount(), 1);
}

TEST(Presence, APeerWhoseAnnouncementWasLostAppearsQuietlyAtTheNextPong) {
    PeerNetwork net(2, Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return Computers(*net[0].core) == ExpectedComputers(2); }));
    ChatCore& a = *net[0].core;
    a.users().RemoveUser("PC1", "127.0.0.3"); // as if its CONECT0 never arrived
    LineLog log(a);
    // No refresh ping has gone out yet, so this one leaves at once, and PC1's answer puts it back
    // in the list without an arrival line.
    a.presence().RefreshDecision();
    ASSERT_TRUE(WaitFor([&] { return a.users().FindUser("PC1") != nullptr; }));
    EXPECT_EQ(log.Count("a intrat in retea"), 0);
}

TEST(Presence, APeerKilledWithoutDepartureIsSweptFiveMinutesAfterTheRefreshPing) {
    PeerNetwork net(3, Mode::Broadcast);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(3); }));
    // Closing the transport sends no departure, unlike StopNetwork, so PC2 stays in the lists
    // until a sweep.
    net[2].network().transport().Close(); // gone without a word

    ManualClock& clock = net[0].clock;
    a.presence().RefreshDecision();
    // Both answers must be in before the clock moves: an entry still unconfirmed when five minutes
    // are reached would be swept together with PC2.
    ASSERT_TRUE(WaitFor([&] {
        const TBasicUserData* b = a.users().FindUser("PC1");
        const TBasicUserData* self = a.users().FindUser("PC0");
        return b && !b->unconfirmed && self && !self->unconfirmed;
    }));
    // Ticks up to 4:59.8 leave everyone in the list; the tick that reaches five minutes sweeps.
    for (int tick = 0; tick < 1499; ++tick) {
        // The clock moves before the timer call, because the tick works with the time it finds:
        // 1499 × 200 ms is 299800 ms.
        clock.Advance(200);
        a.mainTimer().Timer1Timer();
    }
    EXPECT_EQ(Computers(a), ExpectedComputers(3));
    // Tick 1500 brings the sum to 300000 ms, exactly five minutes.
    clock.Advance(200);
    a.mainTimer().Timer1Timer();
    EXPECT_EQ(Computers(a), (QStringList{"PC0", "PC1"}));
    EXPECT_TRUE(a.mainTimer().SweepDone);
}

TEST(Presence, TheRefreshPingLeavesOnlyWhenTheLastIsMoreThanSixMinutesOld) {
    PeerNetwork net(1, Mode::Broadcast);
    ChatCore& a = *net[0].core;
    int pings = 0;
    QObject::connect(&a.network().dispatcher(), &Dispatcher::dispatched,
                     [&](const Sender&, const QByteArray& payload) { pings += payload == "COMD/PING"; });
    ASSERT_TRUE(net.Settle());
    // Zeroed after settling, so only the three decisions below are counted.
    pings = 0;
    a.presence().RefreshDecision(); // never pinged: goes out
    // 419000 ms is 6:59, which counts as six whole minutes and is not more than six. The extra
    // 1000 ms below make it 420000 ms, seven minutes, so the first and third decisions send and
    // the second does not.
    net[0].clock.Advance(6 * 60000 + 59000);
    a.presence().RefreshDecision(); // six whole minutes: not more than six
    net[0].clock.Advance(1000);
    a.presence().RefreshDecision(); // seven
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(pings, 2);
}

TEST(Presence, SharedNicksAreTellApartUntilOneLeaves) {
    PeerNetwork net(3, Mode::Broadcast);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(3); }));
    LineLog log(a);
    net[1].core->localUser().SetNick(LocalUser::FromList, "Ana");
    // The spaces are trimmed, so this nick collides with the first Ana although it was typed
    // differently.
    net[2].core->localUser().SetNick(LocalUser::FromList, "  Ana ");
    ASSERT_TRUE(WaitFor([&] {
        const TBasicUserData* one = a.users().FindUser("PC1");
        const TBasicUserData* two = a.users().FindUser("PC2");
        return one && two && one->displayName == "Ana_PC1" && two->displayName == "Ana_PC2";
    }));
    // The rename line names the old display name, then the new nick.
    EXPECT_EQ(log.Count("PC1 si-a schimbat porecla: Ana"), 1);

    // Announces the departure. The leaving line still uses Ana_PC2, and PC1 gets the plain nick
    // back once nobody shares it.
    net[2].network().StopNetwork();
    ASSERT_TRUE(WaitFor([&] { return a.users().FindUser("PC2") == nullptr; }));
    EXPECT_EQ(a.users().FindUser("PC1")->displayName, QString("Ana"));
    EXPECT_EQ(log.Count("Ana_PC2 a parasit reteaua"), 1);
}

TEST(Presence, ModeChangesReachTheOthersOnlyWhenSomethingChanged) {
    PeerNetwork net(2, Mode::Broadcast);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(2); }));
    LineLog log(a);
    net[1].core->localUser().SetMode(2, "In a meeting");
    net[1].core->localUser().SetMode(2, "In a meeting"); // same again: nothing sent
    ASSERT_TRUE(WaitFor([&] { return a.users().FindUser("PC1")->mode == "2"; }));
    // A second, identical mode change would have arrived by now, so a count of 1 shows that it was
    // not sent.
    ASSERT_TRUE(net.Settle(1));
    EXPECT_EQ(log.Count("PC1 acum este \"Ocupat\" [ In a meeting ]"), 1);
    EXPECT_EQ(a.users().FindUser("PC1")->imageState, 1);
}

TEST(Presence, MulticastPeerRestartingWithoutDepartureKeepsItsOldEntry) {
    PeerNetwork net(2, Mode::Multicast);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(2); }));
    // Kept as a copy to compare with the entry after the restart.
    const QString oldIdentity = a.users().FindUser("PC1")->replyAddress;
    net[1].network().transport().Close();

    // The same machine comes back: same folder settings, same names, a new multicast identity.
    QTemporaryDir folder;
    QFile::copy(net[1].folder.filePath("VELKOptions.xml"), folder.filePath("VELKOptions.xml"));
    // Folder and clock are declared before the core that uses them, so they outlive it.
    ManualClock clock;
    ChatCore again(folder.path(), clock);
    // The names are set before FormCreate, which starts the network and announces them.
    again.SetSystemNames("PC1", "user1");
    again.FormCreate();
    ASSERT_TRUE(again.NetworkStarted());
    ASSERT_TRUE(WaitFor([&] { return again.users().FindUser("PC0") != nullptr; }));
    ASSERT_TRUE(net.Settle(0));

    TBasicUserData* entry = a.users().FindUser("PC1");
    ASSERT_NE(entry, nullptr);
    // The new announcement matched the old entry by computer name: nobody was added, and the reply
    // address was left as it was.
    EXPECT_EQ(a.users().UserCount(), 2);
    EXPECT_EQ(entry->replyAddress, oldIdentity);
    // Commands looked up by computer and reply address no longer find it.
    again.localUser().SetMode(3, "gone fishing");
    // The mode change was sent before this ping, so by the time PC1 counts as confirmed it has had
    // its chance to arrive. The mode still reads 1, as the new reply address does not match the
    // entry.
    a.presence().RefreshDecision();
    ASSERT_TRUE(WaitFor([&] { return !a.users().FindUser("PC1")->unconfirmed; }));
    EXPECT_EQ(a.users().FindUser("PC1")->mode, QString("1"));
    EXPECT_EQ(a.users().FindUser("PC1")->replyAddress, oldIdentity);
    again.network().StopNetwork();
}

TEST(Presence, WhoIsHereOnMainIsNotAnsweredWhereMainIsDisabled) {
    PeerNetwork net(3, Mode::Broadcast);
    net[1].core->settings().SetSetting(SettingId::DisableMain, true);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(3); }));
    LineLog log(a);
    // PC0 answers its own question too, so two lines are expected, one from PC0 and one from PC2.
    a.presence().WhoIsHere(ChatPages::kMain);
    ASSERT_TRUE(
        WaitFor([&] { return log.Count("PC2 este on-line") == 1 && log.Count("PC0 este on-line") == 1; }));
    // PC1 is settled before its line is looked for, as a late answer would otherwise go unseen.
    ASSERT_TRUE(net.Settle(1));
    EXPECT_EQ(log.Count("PC1 este on-line"), 0);
}

TEST(Presence, BeepsAndPingTimes) {
    PeerNetwork net(2, Mode::Broadcast);
    ChatCore& a = *net[0].core;
    ChatCore& b = *net[1].core;
    ASSERT_TRUE(WaitFor([&] { return Computers(a) == ExpectedComputers(2); }));
    LineLog logA(a), logB(b);

    a.presence().BeepUser(*a.users().FindUser("PC1"));
    ASSERT_TRUE(WaitFor([&] { return logB.Count("PC0 a trimis un beep") == 1; }));
    // The sender's own pages show the beep as well, in other words than the receiver's.
    EXPECT_EQ(logA.Count("Beep--> [PC1]"), 1);

    a.presence().PingUser(*a.users().FindUser("PC1"));
    // Must come before WaitFor: the answer is handled only while events are processed there, so
    // the ping time is the full 1500 ms and not 0.
    net[0].clock.Advance(1500);
    ASSERT_TRUE(WaitFor([&] { return logA.Count("raspunde la PING") == 1; }));
    EXPECT_EQ(logA.Count("PC1 raspunde la PING [ 1500 msec ]"), 1) << logA.lines.join('\n').toStdString();
}

} // namespace

namespace {

TEST(Presence, InformationRequestsAreAnsweredWithTheMachinesTexts) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ChatCore& a = *net[0].core;
    ASSERT_TRUE(WaitFor([&] { return a.users().UserCount() == 2; }));
    QList<QPair<char, QByteArray>> answers;
    QObject::connect(&a.presence(), &Presence::infoReceived,
                     [&](const Sender& s, char kind, const QByteArray& data) {
                         if (s.computer == "PC1")
                             answers << qMakePair(kind, data);
                     });
    net[1].core->settings().SetSetting(SettingId::MyInfoName1, "Ană");
    // Offset 6 is the seventh text, which comes last in the list checked below. Its bar tests that
    // a separator inside a text survives.
    net[1].core->settings().SetSetting(SettingId::MyInfoName1 + 6, "a|b");
    a.presence().InfoRequest(*a.users().FindUser("PC1"));
    // Three answers come in a fixed order, marked !, | and #, and the checks below go by index.
    ASSERT_TRUE(WaitFor([&] { return answers.size() >= 3; }));
    ASSERT_EQ(answers[0].first, '!');
    const QList<QByteArray> fields = answers[0].second.split(char(0x80));
    ASSERT_EQ(fields.size(), 7); // six fields, each closed by the separator
    EXPECT_TRUE(fields[0].isEmpty());
    EXPECT_TRUE(fields[3].contains("MB total  ")) << fields[3].constData();
    EXPECT_EQ(fields[4], QByteArray("v1.0.0 Build 438"));
    EXPECT_EQ(fields[5], QByteArray("#Main\r\n"));
    EXPECT_EQ(answers[1].first, '|');
    // Each text is written as length, bar, text, bar. The length counts UTF-8 bytes, so Ană is 4,
    // and it lets a reader take a|b as one text of 3 bytes. The five 0|| between are the texts
    // left empty.
    EXPECT_EQ(answers[1].second, QByteArray("4|Ană|0||0||0||0||0||3|a|b|"));
    // No picture: the avatar answer still comes, empty.
    EXPECT_EQ(answers[2], qMakePair('#', QByteArray()));

    // Asking ourselves gets the fields only.
    answers.clear();
    // Counted by a second handler, because the first one keeps only answers from PC1.
    int selfAnswers = 0;
    QObject::connect(&a.presence(), &Presence::infoReceived,
                     [&](const Sender& s, char, const QByteArray&) { selfAnswers += s.computer == "PC0"; });
    a.presence().InfoRequest(*a.users().FindUser("PC0"));
    // Gives further answers time to come, so the count of 1 means that the | and # answers were
    // not sent.
    ASSERT_TRUE(net.Settle(1));
    EXPECT_EQ(selfAnswers, 1);
}

} // namespace
