/*
 * Checks offering, receiving, refusing, deleting and reporting files, by calling one FileOffers
 * object directly. An outgoing offer leaves a datagram in sent, an entry in the outbox, and traces
 * in the plugin, notification and main page recorders. An incoming one is handed in as raw bytes
 * and either lands in the inbox or is answered with a refusal. Reports then act on the outbox and,
 * for temporary pictures, on the disk. The recorders accumulate, so tables that check them per
 * case clear them first.
 */
#include "files/fileoffers.h"

#include "chat/chatpages.h"
#include "files/outbox.h"
#include "net/events.h"
#include "presence/tbasicuserdata.h"
#include "settings/settings.h"
#include "support/peernetwork.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Setting number for how many offers one sender may have in the inbox before further ones are
// refused; 0 sets no limit.
constexpr int kInboxLimit = 2001;
// When this setting is true, a report takes away the outbox entry it names, provided that entry
// was for a single user.
constexpr int kRemoveReportedEntry = 2015;

struct Datagram {
    QByteArray targets, payload;
    bool operator==(const Datagram&) const = default;
    // GoogleTest finds this by argument-dependent lookup and prints readable text for a failed
    // comparison instead of a byte dump.
    friend void PrintTo(const Datagram& d, std::ostream* os) {
        *os << '(' << d.targets.toStdString() << ", " << d.payload.toStdString() << ')';
    }
};

// One core's settings and pages under file offers whose datagrams are recorded instead of sent.
struct Files : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    QString dir = net[0].folder.path();
    Inbox inbox;
    Outbox outbox;
    std::vector<Datagram> sent;
    QList<QPair<int, QStringList>> plugin;
    QList<int> notifications;
    QStringList mainLines;
    // Works on the fixture's own inbox and outbox, so tests can read and change them directly. It
    // stays below the members it uses, because members are initialised in the order of
    // declaration.
    FileOffers offers{core.settings(),
                      core.catalogue(),
                      net[0].clock,
                      core.pages(),
                      inbox,
                      outbox,
                      [this](const QByteArray& targets, const QByteArray& payload) {
                          sent.push_back({targets, payload});
                      },
                      dir};

    void SetUp() override {
        QObject::connect(&offers, &FileOffers::pluginEvent, [this](int code, const QStringList& texts) {
            plugin.append({code, texts});
        });
        QObject::connect(&offers, &FileOffers::notification, [this](int event) { notifications << event; });
        QObject::connect(&core.pages(), &ChatPages::lineAppended,
                         [this](int page, int kind, const QString& text, const QString&, const QString&) {
                             // Only system lines on the main page are kept; an empty mainLines
                             // says nothing about other pages or kinds.
                             if (page == ChatPages::kMain && kind == ChatPages::System)
                                 mainLines << text;
                         });
        // Report lines name the peer through this callback, so Ana shows up there as Ana_PC-Ana,
        // while the line for a sent offer uses the plain nicks.
        offers.displayName = [](const Sender& s) { return s.nick + "_" + s.computer; };
        // The folder has to exist for the test that offers a directory; otherwise that case would
        // only repeat the missing file.
        ASSERT_TRUE(QDir(dir).mkpath("Temp"));
    }

    // Creates missing parent folders and overwrites an existing file. The QFile closes on return,
    // so the size on disk is final when the path is offered. The default content is 5 bytes, which
    // is the 5 ending the expected payload.
    QString MakeFile(const QString& relative, const QByteArray& bytes = "12345") {
        const QString path = QDir(dir).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The reply address is the IP with an R in front, so a datagram sent to the plain IP would
    // fail the comparison.
    static TBasicUserData User(const QString& nick, const QString& ip) {
        TBasicUserData user;
        user.nick = user.displayName = nick;
        user.computer = "PC-" + nick;
        user.logon = "logon-" + nick;
        user.ip = ip;
        user.replyAddress = "R" + ip;
        return user;
    }
    // Follows the same patterns as User, so the same nick and IP give the same person as a sender.
    // An explicit computer makes a second machine behind the same addresses.
    static Sender From(const QString& nick, const QString& ip, const QString& computer = {}) {
        return Sender{nick, computer.isEmpty() ? "PC-" + nick : computer, "logon-" + nick, ip, "R" + ip};
    }
    QList<int> PluginCodes() const {
        QList<int> codes;
        for (const auto& [code, texts] : plugin)
            codes << code;
        return codes;
    }
};

TEST_F(Files, AnOfferGoesOncePerRecipientAndMakesOneOutboxEntry) {
    const QString path = MakeFile("docs/a.txt");
    // Kind 1, the path length, the path, the name length 5, the name, then the file size 5.
    // Lengths count UTF-8 bytes, not characters, and the size follows the name with no separator
    // because the length already ends it.
    const QByteArray payload =
        "COMD/SENDFILE1" + QByteArray::number(path.toUtf8().size()) + "#" + path.toUtf8() + "#5#a.txt5";
    const TBasicUserData ana = User("Ana", "10.0.0.1"), bob = User("Bob", "10.0.0.2"),
                         cy = User("Cy", "10.0.0.3");
    struct Case {
        const char* name;
        std::vector<const TBasicUserData*> recipients;
        std::vector<Datagram> sent;
        OutboxEntry entry;
    };
    // A group costs one datagram per member but shares one entry with comma-joined fields, whereas
    // kEverybody sends a single datagram to "*".
    const Case cases[] = {
        {"one user", {&ana}, {{"R10.0.0.1", payload}}, {"a.txt", path, 1, "Ana", "10.0.0.1", "R10.0.0.1"}},
        {"a group of three",
         {&ana, &bob, &cy},
         {{"R10.0.0.1", payload}, {"R10.0.0.2", payload}, {"R10.0.0.3", payload}},
         {"a.txt", path, 1, "Ana,Bob,Cy", "10.0.0.1,10.0.0.2,10.0.0.3", "R10.0.0.1,R10.0.0.2,R10.0.0.3"}},
        {"everybody", {FileOffers::kEverybody}, {{"*", payload}}, {"a.txt", path, 1, "*", "*", "*"}},
    };
    for (const Case& c : cases) {
        sent.clear();
        plugin.clear();
        mainLines.clear();
        notifications.clear();
        // The outbox keeps entries between cases, and the count below expects just the one from
        // this offer.
        outbox.CancelAll();
        EXPECT_TRUE(offers.SendFileOffer(c.recipients, QString(), path)) << c.name;
        EXPECT_EQ(sent, c.sent) << c.name;
        ASSERT_EQ(outbox.Count(), 1) << c.name;
        EXPECT_EQ(outbox.Entries()[0], c.entry) << c.name;
        EXPECT_EQ(plugin.size(), qsizetype(c.recipients.size())) << c.name;
        EXPECT_EQ(plugin.last().second.last(), path) << c.name;
        EXPECT_EQ(mainLines, QStringList{"Fisierul a.txt a fost trimis catre " + c.entry.nicks}) << c.name;
        EXPECT_EQ(notifications, QList<int>{NotificationEvent::FileSent}) << c.name;
    }
    // Relies on "everybody" being the last case, since plugin still holds its event. With no
    // single user to describe, only the "*" and the path are filled in.
    EXPECT_EQ(plugin.first(), (QPair<int, QStringList>{40301, {"*", "", "", "", path}}));
}

TEST_F(Files, SeveralFilesToOneUserAreSeveralOffersAndEntries) {
    const TBasicUserData ana = User("Ana", "10.0.0.1");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_TRUE(offers.SendFileOffer({&ana}, QString(), MakeFile(name)));
    EXPECT_EQ(sent.size(), 3u);
    ASSERT_EQ(outbox.Count(), 3);
    EXPECT_EQ(outbox.Entries()[2].name, "c.txt");
    EXPECT_EQ(offers.OutboxCaption(), "Outbox {3}");
}

TEST_F(Files, EmptyMissingAndOddFilesAreNeverOffered) {
    const TBasicUserData ana = User("Ana", "10.0.0.1");
    const QString empty = MakeFile("empty.txt", "");
    const QString folder = QDir(dir).filePath("Temp");
    // A zero-byte file, a missing one, a directory and an empty path are each turned down before
    // anything is sent, stored or shown.
    for (const QString& path : {empty, QDir(dir).filePath("missing.txt"), folder, QString()})
        EXPECT_FALSE(offers.SendFileOffer({&ana}, QString(), path)) << qPrintable(path);
    // A good file with no recipients fails as well, rather than making an entry for nobody.
    EXPECT_FALSE(offers.SendFileOffer({}, QString(), MakeFile("nobody.txt")));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(outbox.Count(), 0);
    EXPECT_TRUE(mainLines.isEmpty());
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(Files, AClipboardPictureIsOfferedAsKindTwoUnderItsGivenName) {
    const TBasicUserData ana = User("Ana", "10.0.0.1");
    const QString picture = MakeFile("Temp/tmpVCTYR", "jpeg");
    // A given name turns the offer into kind 2 and replaces the file's own name, so the receiver
    // never sees tmpVCTYR as the name.
    EXPECT_TRUE(offers.SendFileOffer({&ana}, "PictureMe.jpg", picture));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].payload.startsWith("COMD/SENDFILE2"));
    // The name has 13 bytes and the file holds the 4 bytes of "jpeg".
    EXPECT_TRUE(sent[0].payload.endsWith("#13#PictureMe.jpg4"));
    EXPECT_EQ(outbox.Entries().at(0).kind, 2);
    // The base name is taken by the picture just made, so the next free path gets "(2)" appended.
    // Existence is asked through the callback.
    EXPECT_EQ(FileOffers::TemporaryPicturePath(dir, [](const QString& p) { return QFileInfo::exists(p); }),
              picture + "(2)");
}

TEST_F(Files, AnArrivingOfferWaitsInTheInbox) {
    // Day 13 cannot be a month, so the expected text proves month before day, and hour 9 proves
    // the padding.
    net[0].clock.Set(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    const Sender ana = From("Ana", "10.0.0.1");
    // Reads as kind 1, an 8-byte path C:\a.txt, a 5-byte name a.txt and the size 1234.
    EXPECT_EQ(offers.HandleFileOffer(ana, "18#C:\\a.txt#5#a.txt1234"), NotificationEvent::NewInboxFile);
    ASSERT_EQ(inbox.Count(), 1);
    const InboxEntry& entry = inbox.Entries()[0];
    EXPECT_EQ(entry.name, "a.txt");
    EXPECT_EQ(entry.remotePath, "C:\\a.txt");
    EXPECT_EQ(entry.kind, '1');
    EXPECT_EQ(entry.size, 1234);
    EXPECT_EQ(entry.arrived, "12.13.2026 09:05:07");
    EXPECT_EQ(QStringList({entry.nick, entry.computer, entry.ip, entry.replyAddress}),
              QStringList({"Ana", "PC-Ana", "10.0.0.1", "R10.0.0.1"}));
    EXPECT_FALSE(entry.answered);
    EXPECT_EQ(mainLines, QStringList{"Fisier nou in inbox: a.txt"});
    EXPECT_EQ(plugin,
              (QList<QPair<int, QStringList>>{{40302, {"Ana", "PC-Ana", "10.0.0.1", "logon-Ana", "a.txt"}}}));
    EXPECT_EQ(offers.InboxCaption(), "Inbox {1}");
    EXPECT_TRUE(sent.empty());
}

TEST_F(Files, AMalformedOfferIsIgnoredWhole) {
    const Sender ana = From("Ana", "10.0.0.1");
    // Each is one byte over its limit, and the lengths written in the offers are correct, so only
    // the limit can reject them.
    const QByteArray longPath(FileOffers::kMaxPathBytes + 1, 'p');
    const QByteArray longName(FileOffers::kMaxNameBytes + 1, 'n');
    // In order: a kind that is no digit, no size, a path length of 9 that swallows the separator,
    // a negative size, nothing at all, a path too long and a name too long. None is answered with
    // a refusal, unlike an offer over the sender's limit.
    for (const QByteArray& content :
         {QByteArray("x8#C:\\a.txt#5#a.txt1234"), QByteArray("18#C:\\a.txt#5#a.txt"),
          QByteArray("19#C:\\a.txt#5#a.txt1"), QByteArray("18#C:\\a.txt#5#a.txt-1"), QByteArray(),
          "1" + QByteArray::number(longPath.size()) + "#" + longPath + "#1#n1",
          "11#p#" + QByteArray::number(longName.size()) + "#" + longName + "1"}) {
        EXPECT_EQ(offers.HandleFileOffer(ana, content), 0) << content.left(40).toStdString();
    }
    EXPECT_EQ(inbox.Count(), 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(mainLines.isEmpty());
    EXPECT_TRUE(plugin.isEmpty());
}

TEST_F(Files, OffersPastTheSendersLimitAreRefusedAtOnce) {
    struct Case {
        int limit;
        std::vector<Sender> senders; // in order of their offers
        std::vector<bool> accepted;
    };
    const Sender ana = From("Ana", "10.0.0.1");
    const Sender anaOtherPc = From("Ana", "10.0.0.1", "PC-2");
    const Sender bob = From("Bob", "10.0.0.2");
    // In the second row Ana's first two offers fill her limit of 2, her other computer and Bob
    // each count separately, and her third offer from the first computer is refused.
    const Case cases[] = {
        {2, {ana, ana, ana}, {true, true, false}},
        // The sender is its reply address and computer together.
        {2, {ana, ana, anaOtherPc, bob, ana}, {true, true, true, true, false}},
        {1, {ana, bob, ana, bob}, {true, true, false, false}},
        {0, {ana, ana, ana, ana, ana}, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        core.settings().SetSetting(kInboxLimit, c.limit);
        // Removing straight from the inbox empties it without sending the reports that
        // DeleteInboxEntry would.
        while (inbox.Count() > 0)
            inbox.Remove(inbox.Entries()[0].id);
        for (size_t i = 0; i < c.senders.size(); ++i) {
            sent.clear();
            plugin.clear();
            // Kind 2, the 4-byte path /h/x, the 6-byte name b$c.gz and the size 77. The name holds
            // a $ on purpose, as that is also the separator in the reply.
            const int event = offers.HandleFileOffer(c.senders[i], "24#/h/x#6#b$c.gz77");
            if (c.accepted[i]) {
                EXPECT_EQ(event, NotificationEvent::NewInboxFile) << c.limit << " offer " << i;
                EXPECT_TRUE(sent.empty()) << c.limit << " offer " << i;
                continue;
            }
            EXPECT_EQ(event, 0) << c.limit << " offer " << i;
            // Status 0 for not taken, kind 2, name length 6, $, the name, then the path to the
            // end. Taking 6 bytes after the first $ keeps the one inside the name intact.
            EXPECT_EQ(sent, (std::vector<Datagram>{
                                {c.senders[i].replyAddress.toUtf8(), "COMD/RECVFILE026$b$c.gz/h/x"}}))
                << c.limit << " offer " << i;
            ASSERT_EQ(plugin.size(), 1);
            EXPECT_EQ(plugin[0].first, 40303);
            EXPECT_EQ(plugin[0].second.last(), "b$c.gz");
        }
        EXPECT_EQ(inbox.Count(), int(std::count(c.accepted.begin(), c.accepted.end(), true))) << c.limit;
    }
}

TEST_F(Files, DeletingAWaitingEntryReportsItAndMakesRoomForTheNextOffer) {
    core.settings().SetSetting(kInboxLimit, 3);
    const Sender ana = From("Ana", "10.0.0.1");
    // Fills the limit of 3 with the paths /h/a0, /h/a1 and /h/a2, all under the name a, so only
    // the path tells them apart.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(offers.HandleFileOffer(ana, "15#/h/a" + QByteArray::number(i) + "#1#a1"),
                  NotificationEvent::NewInboxFile);
    EXPECT_EQ(offers.HandleFileOffer(ana, "14#/h/b#1#b1"), 0);
    sent.clear();
    plugin.clear();
    EXPECT_TRUE(offers.DeleteInboxEntry(inbox.Entries()[1].id));
    EXPECT_EQ(sent, (std::vector<Datagram>{{"R10.0.0.1", "COMD/RECVFILE011$a/h/a1"}}));
    // The fourth text, which carries the logon when an offer arrives, is empty for a deletion.
    EXPECT_EQ(plugin, (QList<QPair<int, QStringList>>{{40303, {"Ana", "PC-Ana", "10.0.0.1", "", "a"}}}));
    EXPECT_EQ(offers.HandleFileOffer(ana, "14#/h/b#1#b1"), NotificationEvent::NewInboxFile);
    EXPECT_EQ(offers.InboxCaption(), "Inbox {3}");
}

TEST_F(Files, DeletingSendsNothingOnceAnsweredAndLeavesEntriesWithAWindow) {
    const Sender ana = From("Ana", "10.0.0.1");
    for (const char* content : {"13#/a1#1#a1", "13#/b2#1#b1", "13#/c3#1#c1"})
        offers.HandleFileOffer(ana, content);
    // Ids are taken now because positions shift once entries are deleted.
    const quint64 answered = inbox.Entries()[0].id, open = inbox.Entries()[1].id,
                  waiting = inbox.Entries()[2].id;
    // Sends status 1 and marks the entry as answered, but leaves it in the inbox.
    offers.ReportFileReceived(answered);
    EXPECT_EQ(sent, (std::vector<Datagram>{{"R10.0.0.1", "COMD/RECVFILE111$a/a1"}}));
    EXPECT_TRUE(inbox.Find(answered)->answered);
    inbox.SetWindowOpen(open, true);
    sent.clear();
    // The answered entry goes silently, the waiting one goes with a status 0 report, and the one
    // with an open window stays.
    offers.DeleteAllClick();
    EXPECT_EQ(sent, (std::vector<Datagram>{{"R10.0.0.1", "COMD/RECVFILE011$c/c3"}}));
    ASSERT_EQ(inbox.Count(), 1);
    EXPECT_EQ(inbox.Entries()[0].id, open);
    // The two fail for different reasons: this entry is held by its window, the next is already
    // gone.
    EXPECT_FALSE(offers.DeleteInboxEntry(open));
    EXPECT_FALSE(offers.DeleteInboxEntry(waiting));
    inbox.SetWindowOpen(open, false);
    EXPECT_TRUE(offers.DeleteInboxEntry(open));
}

TEST_F(Files, ReportsAreShownWithTheirEvents) {
    struct Case {
        QByteArray content;
        int event;
        QStringList lines;
        QList<int> plugin;
    };
    // The first row is status 1, kind 1, name length 5, $, the name and the path. The ignored ones
    // have an unknown status 7, an x where a digit belongs, and a length of 9 with only 5 bytes
    // left.
    const Case cases[] = {
        {"115$a.txtC:\\a.txt",
         NotificationEvent::FileReceived,
         {"Ana_PC-Ana a primit fisierul: a.txt"},
         {40305}},
        {"015$a.txtC:\\a.txt",
         NotificationEvent::FileRefused,
         {"Ana_PC-Ana nu a primit fisierul: a.txt"},
         {40304}},
        {"715$a.txtC:\\a.txt", 0, {}, {}},
        {"1x5$a.txtC:\\a.txt", 0, {}, {}},
        {"119$a.txt", 0, {}, {}},
    };
    for (const Case& c : cases) {
        mainLines.clear();
        plugin.clear();
        EXPECT_EQ(offers.HandleFileReport(From("Ana", "10.0.0.1"), c.content), c.event) << c.content.data();
        EXPECT_EQ(mainLines, c.lines) << c.content.data();
        EXPECT_EQ(PluginCodes(), c.plugin) << c.content.data();
    }
}

TEST_F(Files, AReportRemovesOnlyTheIndividualEntryItNamesWhenSetTo) {
    const QString path = MakeFile("a.txt");
    const TBasicUserData ana = User("Ana", "10.0.0.1"), bob = User("Bob", "10.0.0.2");
    const QByteArray report = "115$a.txt" + path.toUtf8();
    struct Case {
        const char* name;
        bool removeSetting;
        std::vector<const TBasicUserData*> recipients;
        QByteArray report;
        int left;
    };
    // Name and path must both match, and an entry shared by several recipients survives because
    // one report does not speak for the others. The status digit plays no part here: 9 still
    // removes the entry, though such a report is not shown.
    const Case cases[] = {
        {"individual", true, {&ana}, report, 0},
        {"setting off", false, {&ana}, report, 1},
        {"for a group", true, {&ana, &bob}, report, 1},
        {"for everybody", true, {FileOffers::kEverybody}, report, 1},
        {"another name", true, {&ana}, "115$b.txt" + path.toUtf8(), 1},
        {"another path", true, {&ana}, "115$a.txt" + path.toUtf8() + "x", 1},
        {"any status digit", true, {&ana}, "915$a.txt" + path.toUtf8(), 0},
    };
    for (const Case& c : cases) {
        core.settings().SetSetting(kRemoveReportedEntry, c.removeSetting);
        outbox.CancelAll();
        ASSERT_TRUE(offers.SendFileOffer(c.recipients, QString(), path));
        offers.HandleFileReport(From("Ana", "10.0.0.1"), c.report);
        EXPECT_EQ(outbox.Count(), c.left) << c.name;
    }
}

TEST_F(Files, AReportDeletesOnlyOurOwnTemporaryPictureOfferedToTheReporter) {
    const TBasicUserData ana = User("Ana", "10.0.0.1");
    struct Case {
        const char* name;
        QString file;        // relative to the program folder
        bool offerAsPicture; // else offered as an ordinary file
        bool offered;
        QString reporterIp;
        char status;
        bool removeSetting;
        bool deleted;
    };
    // Deletion needs all of these: status 0 or 1, a file in Temp, and an outbox entry of kind 2
    // offered to the reporter. In the third row the same report also removes that entry, so the
    // picture has to be recognised before the entry is lost.
    const Case cases[] = {
        {"our picture, received", "Temp/tmpVCTYR", true, true, "10.0.0.1", '1', false, true},
        {"our picture, refused", "Temp/tmpVCTYR", true, true, "10.0.0.1", '0', false, true},
        {"our picture, its entry removed by the report", "Temp/tmpVCTYR", true, true, "10.0.0.1", '1', true,
         true},
        {"another status digit", "Temp/tmpVCTYR", true, true, "10.0.0.1", '7', false, false},
        {"from a peer it was not offered to", "Temp/tmpVCTYR", true, true, "10.0.0.9", '1', false, false},
        {"a path we never offered", "Temp/other", true, false, "10.0.0.1", '1', false, false},
        {"an ordinary file we offered", "Temp/tmpVCTYR", false, true, "10.0.0.1", '1', false, false},
        {"a picture outside Temp", "docs/tmpVCTYR", true, true, "10.0.0.1", '1', false, false},
    };
    for (const Case& c : cases) {
        core.settings().SetSetting(kRemoveReportedEntry, c.removeSetting);
        outbox.CancelAll();
        // Made anew for each case, since an earlier one may have deleted it.
        const QString path = MakeFile(c.file, "jpeg");
        if (c.offered) {
            ASSERT_TRUE(offers.SendFileOffer({&ana}, c.offerAsPicture ? "PictureMe.jpg" : QString(), path));
        }
        plugin.clear();
        // The report claims kind 2 even for the file offered as ordinary, so the outbox entry has
        // to decide, not the peer's word.
        const QByteArray content = QByteArray(1, c.status) + "213$PictureMe.jpg" + path.toUtf8();
        offers.HandleFileReport(From("Ana", c.reporterIp), content);
        EXPECT_EQ(!QFile::exists(path), c.deleted) << c.name;
        // Status 7 raises no event. Otherwise the last text is the path while the file is still
        // there, and just the name once it has been deleted.
        if (!plugin.isEmpty()) {
            EXPECT_EQ(plugin[0].second.last(), c.deleted ? "PictureMe.jpg" : path) << c.name;
        }
    }
}

TEST_F(Files, ARestoredPictureEntryOutsideTempDeletesNothing) {
    // The saved outbox is a file that can be edited by hand.
    const QString victim = MakeFile("keep.txt");
    core.settings().SetSetting(2014, true);
    // These five strings restore as one kind 2 entry for "*" whose path lies outside Temp.
    core.settings().SetList(1012, {"PictureMe.jpg", victim, "Ana", "*", "2"});
    outbox.Restore(core.settings());
    ASSERT_EQ(outbox.Count(), 1);
    // The path matches the restored entry and the kind is 2, which leaves the file's location as
    // the reason to keep it.
    offers.HandleFileReport(From("Ana", "10.0.0.1"), "121$a" + victim.toUtf8());
    EXPECT_TRUE(QFile::exists(victim));
}

} // namespace
