/*
 * Drives the network browser with a scripted pass and checks the tree, header, marks, links and
 * actions built on its result. The pass runs on another thread and waits at a gate, so a test can
 * look at the busy state or change settings and users before letting it end. Results come back
 * through the published signal, which is why tests wait instead of reading at once. The usual
 * order is Start, WaitStarted, FinishPass. The last test uses a whole core and checks that each of
 * its callers starts a pass.
 */
#include "app/clock.h"
#include "app/uiport.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "cli/clinet.h"
#include "lang/catalogue.h"
#include "net/messagefilter.h"
#include "plugins/pluginsupport.h"
#include "presence/unituserlist.h"
#include "services/neighbourhood.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QSignalSpy>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// A pass that reports when it starts and returns its list only when released (or told to stop).
struct GatedPass {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int released = 0;
    int stopped = 0;
    QStringList list;

    QStringList Run(const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex);
        // Passes are numbered from 1, and pass n ends once n releases have been given. A release
        // given early is therefore not lost: the next pass goes straight through.
        const int number = ++started;
        changed.notify_all();
        // The stop flag is set from another thread without this lock: look again now and then.
        while (released < number && !stop)
            changed.wait_for(lock, std::chrono::milliseconds(10));
        // Counts any pass that finds the flag set when it leaves, even if it was released as well.
        if (stop)
            ++stopped;
        return list;
    }
    void Release() {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
    int Started() {
        std::lock_guard lock(mutex);
        return started;
    }
    int Stopped() {
        std::lock_guard lock(mutex);
        return stopped;
    }
    bool WaitStarted(int count) {
        return WaitFor([&] { return Started() >= count; });
    }
};

// Remembers what was opened and answers questions from a list (a null text cancels).
struct RecordingUi : UiPort {
    QStringList opened;
    QStringList answers;
    QStringList asked;
    std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                   bool) override {
        asked << title + "|" + label + "|" + preset;
        // An empty list of answers gives a null text, so questions beyond the script count as
        // cancelled.
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return answer.isNull() ? std::nullopt : std::optional<QString>(answer);
    }
    void OpenDocument(const QString& target) override { opened << target; }
};

struct NeighbourhoodTest : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    UnitUserList users{settings, catalogue, filter};
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QString()};
    RecordingUi ui;
    // Shared with the function given to SetPass, so the gate lives as long as that function can be
    // called.
    std::shared_ptr<GatedPass> pass = std::make_shared<GatedPass>();
    Neighbourhood net{settings, catalogue, users, renderer, ui};
    QSignalSpy published{&net, &Neighbourhood::published};

    NeighbourhoodTest() {
        // The leading digit is the level in the tree: 1 a workgroup, 2 a computer, 3 a share.
        // Entries belong to the nearest one above them of the next higher level, so the order
        // matters.
        pass->list = {"1WG", "2\\\\HOST-A", "3\\\\HOST-A\\docs", "2\\\\HOST-B", "3\\\\HOST-B\\laser"};
        net.SetPass([p = pass](const std::atomic<bool>& stop) { return p->Run(stop); });
    }
    // Runs before any member is destroyed, and a pass still held at its gate leaves through the
    // stop flag, so a test may end without releasing it.
    ~NeighbourhoodTest() override { net.Stop(); }

    // Lets the running pass end and waits for its publication.
    bool FinishPass() {
        // Read before the release, so a publication that follows immediately still counts as new.
        const qsizetype before = published.size();
        pass->Release();
        return WaitFor([&] { return published.size() > before; });
    }
    void AddUser(const QString& nick, const QString& computer, const QString& reply) {
        users.AddUser(nick, computer, "0", "1", reply, reply, "msg", "logon");
    }
    // Searches the published tree by display name, in exact case; -1 means that no workgroup lists
    // the computer.
    int ImageOf(const QString& computer) const {
        for (const NetTreeNode& workgroup : net.Roots())
            for (const NetTreeNode& node : workgroup.children)
                if (node.data.displayName == computer)
                    return node.data.imageIndex;
        return -1;
    }
};

TEST_F(NeighbourhoodTest, RefreshesDuringAPassLeadToASinglePass) {
    QSignalSpy busy(&net, &Neighbourhood::busyChanged);
    net.Start();
    ASSERT_TRUE(pass->WaitStarted(1));
    EXPECT_TRUE(net.Busy());
    EXPECT_EQ(net.HeaderImage(), Neighbourhood::kBusyImage);
    // Requests made during a pass are neither queued nor run in parallel; the count of started
    // passes stays at 1.
    net.RefreshNetwork();
    net.RefreshNetwork();
    ASSERT_TRUE(FinishPass());
    EXPECT_EQ(pass->Started(), 1);
    EXPECT_FALSE(net.Busy());
    EXPECT_EQ(net.HeaderImage(), Neighbourhood::kReadyImage);
    // Only the computers are counted: the list has five entries, but two of them are at level 2.
    EXPECT_EQ(net.HeaderText().toStdString(), "Computere:2");
    EXPECT_EQ(net.LastList(), pass->list);

    // Suspended now: the next refresh starts the second pass.
    net.RefreshNetwork();
    ASSERT_TRUE(pass->WaitStarted(2));
    ASSERT_TRUE(FinishPass());
    EXPECT_EQ(pass->Started(), 2);
    // Busy changes twice in each pass, on and off, so two passes give four signals.
    EXPECT_EQ(busy.size(), 4);
}

TEST_F(NeighbourhoodTest, NothingIsBrowsedWhenSwitchedOffOrOnLoopback) {
    // The field browsed tells whether the pass function is expected to run at all. When it is,
    // during must be set, because it is called without a check.
    struct Case {
        const char* name;
        std::function<void(Settings&)> before;
        std::function<void(Settings&)> during;
        bool browsed;
    };
    const Case cases[] = {
        {"DisableNet before the pass", [](Settings& s) { s.SetSetting(SettingId::DisableNet, true); },
         nullptr, false},
        {"DisableNet during the pass", nullptr,
         [](Settings& s) { s.SetSetting(SettingId::DisableNet, true); }, true},
        {"bound to loopback", [](Settings& s) { s.SetSetting(SettingId::Binding, "127.0.0.2"); }, nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings, users and browser, so a switch set in one case cannot
        // leak into the next.
        Settings own(clock);
        UnitUserList ownUsers(own, catalogue, filter);
        auto gated = std::make_shared<GatedPass>();
        gated->list = {"1WG", "2\\\\HOST-A"};
        MarkupRenderer ownRenderer(own, smileys, QString());
        Neighbourhood n(own, catalogue, ownUsers, ownRenderer, ui);
        n.SetPass([gated](const std::atomic<bool>& stop) { return gated->Run(stop); });
        QSignalSpy done(&n, &Neighbourhood::published);
        if (c.before)
            c.before(own);
        n.Start();
        if (c.browsed) {
            ASSERT_TRUE(gated->WaitStarted(1));
            // The setting changes while the pass is held, after the check made at its start, so
            // the list it returns must be dropped when it ends.
            c.during(own);
            gated->Release();
        }
        // Even without browsing there is one publication, with an empty tree, so listeners still
        // learn that the pass is over. The gate is not released in those cases: waiting here would
        // fail if the pass function ran.
        ASSERT_TRUE(WaitFor([&] { return done.size() == 1; }));
        EXPECT_EQ(gated->Started(), c.browsed ? 1 : 0);
        EXPECT_TRUE(n.Roots().empty());
        EXPECT_TRUE(n.LastList().isEmpty());
        EXPECT_EQ(n.HeaderText().toStdString(), "Computere:0");
    }
}

TEST_F(NeighbourhoodTest, StopEndsARunningPassWithoutPublishing) {
    net.Start();
    ASSERT_TRUE(pass->WaitStarted(1));
    net.Stop();
    // Read without waiting, so Stop may return only after the running pass has left.
    EXPECT_EQ(pass->Stopped(), 1);
    // Delivers anything still queued for this thread; without it the zero below could just mean
    // that the signal had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 0);
    // Nothing starts again after the end.
    net.RefreshNetwork();
    net.Start();
    EXPECT_EQ(pass->Started(), 1);
}

TEST_F(NeighbourhoodTest, ComputersOfChatUsersAreMarked) {
    // The user's computer is in lower case and the browsed one in upper case, so the match has to
    // ignore case.
    AddUser("Ana", "host-a", "10.0.0.1");
    net.Start();
    ASSERT_TRUE(pass->WaitStarted(1));
    ASSERT_TRUE(FinishPass());
    EXPECT_EQ(ImageOf("HOST-A"), TBasicNetTreeData::ChatComputerImage);
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ComputerImage);

    // Without refreshing on arrival, the mark changes at once.
    settings.SetSetting(SettingId::RefreshNetOnConect, false);
    QSignalSpy marks(&net, &Neighbourhood::marksChanged);
    AddUser("Bob", "host-b", "10.0.0.2");
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ChatComputerImage);
    // A second user on the same computer: the mark belongs to the computer and goes only when its
    // last user leaves.
    AddUser("Bob2", "host-b", "10.0.0.3");
    users.RemoveUser("host-b", "10.0.0.2");
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ChatComputerImage); // Bob2 is still there
    users.RemoveUser("host-b", "10.0.0.3");
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ComputerImage);
    // Four changes of users but two signals: Bob's arrival sets the mark and Bob2's departure
    // clears it, while the two changes in between alter nothing.
    EXPECT_EQ(marks.size(), 2);
    EXPECT_EQ(pass->Started(), 1);

    // Refreshing on arrival: an idle enumerator starts a pass; a busy one leaves it to the marks.
    settings.SetSetting(SettingId::RefreshNetOnConect, true);
    AddUser("Bob", "host-b", "10.0.0.2");
    ASSERT_TRUE(pass->WaitStarted(2));
    // The arrival started a pass instead of marking the old tree, so HOST-B still looks like a
    // plain computer until that pass is published.
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ComputerImage);
    // A departure updates the mark at once even while a pass is held, and it does not start a
    // third pass.
    users.RemoveUser("host-a", "10.0.0.1");
    EXPECT_EQ(ImageOf("HOST-A"), TBasicNetTreeData::ComputerImage);
    ASSERT_TRUE(FinishPass());
    EXPECT_EQ(ImageOf("HOST-B"), TBasicNetTreeData::ChatComputerImage);
    EXPECT_EQ(pass->Started(), 2);
}

TEST_F(NeighbourhoodTest, ActionsOpenMountPingAndWriteMessages) {
    // A reference to the list inside the fake, so clearing it below also resets what the fake has
    // recorded.
    QStringList& opened = ui.opened;
    QStringList messenger;
    QSignalSpy mounts(&net, &Neighbourhood::mountRequested);
    QSignalSpy pings(&net, &Neighbourhood::pingRequested);
    const TBasicNetTreeData workgroup{"WG", TBasicNetTreeData::Workgroup, "WG", 31};
    const TBasicNetTreeData computer{"\\\\HOST-A", TBasicNetTreeData::Computer, "HOST-A", 33};
    const TBasicNetTreeData share{"\\\\HOST-A\\docs", TBasicNetTreeData::Share, "docs", 16};

    for (const TBasicNetTreeData* node : {&workgroup, &computer, &share}) {
        net.Explore(*node);
        net.MapDrive(*node);
        net.MessengerMessage(node); // nobody to write it yet
    }
    EXPECT_EQ(opened, QStringList({"smb://host-a/", "smb://host-a/docs"}));
    ASSERT_EQ(mounts.size(), 1);
    EXPECT_EQ(mounts[0][0].toString().toStdString(), "smb://host-a/docs");

    net.openMessengerWindow = [&](const QString& target) { messenger << target; };
    for (const TBasicNetTreeData* node : {&workgroup, &computer, &share})
        net.MessengerMessage(node);
    // No node at all means everyone, written "*". The share in the loop above sends nothing, which
    // leaves three targets from four calls.
    net.MessengerMessage(nullptr);
    EXPECT_EQ(messenger, QStringList({"WG", "HOST-A", "*"}));

    opened.clear();
    for (int tool = 0; tool < NetTools::kToolCount; ++tool)
        net.RunTool(tool, "HOST-A");
    // Neither list gains an entry from this call: a name starting with a dash could be read as an
    // option by a command, so it is dropped.
    net.RunTool(3, "--help");
    EXPECT_EQ(opened, QStringList({"smb://host-a/", "ftp://host-a/", "http://host-a/"}));
    // The tools either open an address or ask for a ping; the two ping tools differ only in the
    // count they pass.
    ASSERT_EQ(pings.size(), 2);
    EXPECT_EQ(pings[0], QVariantList({"HOST-A", NetTools::kPingCount}));
    EXPECT_EQ(pings[1], QVariantList({"HOST-A", 0}));
}

TEST_F(NeighbourhoodTest, TheLinksPanelsButtons) {
    QSignalSpy collection(&net, &Neighbourhood::linkCollectionChanged);
    EXPECT_EQ(net.LinkCollectionImage(), Neighbourhood::kReadyImage);
    // Collection starts switched on. Turning it off stores 0 and shows the busy image, so here
    // that image means off and not a running pass.
    net.ToggleLinkCollection();
    EXPECT_EQ(settings.GetInt(SettingId::ScanFtp), 0);
    EXPECT_EQ(net.LinkCollectionImage(), Neighbourhood::kBusyImage);
    net.ToggleLinkCollection();
    EXPECT_EQ(settings.GetInt(SettingId::ScanFtp), 1);
    EXPECT_EQ(collection.size(), 2);

    // Five answers, two links: the first is trimmed, the null one cancels, the blank one adds
    // nothing, the fourth repeats the first after trimming, and the last is new.
    ui.answers = {"  ftp://files/  ", QString(), "   ", "ftp://files/", "www.b"};
    for (int i = 0; i < 5; ++i)
        net.AskNewLink();
    EXPECT_EQ(ui.asked.first().toStdString(), "VelkChat|Link|ftp://");
    EXPECT_EQ(renderer.Links(), QStringList({"ftp://files/", "www.b"}));

    renderer.AddLink("http://c");
    // Links collected by the renderer and links typed by the user are in one list, so both can be
    // deleted here; an unknown one is passed over.
    net.DeleteLinks({"www.b", "http://c", "never listed"});
    EXPECT_EQ(renderer.Links(), QStringList({"ftp://files/"}));
    // A deleted link can be collected again.
    renderer.AddLink("www.b");
    EXPECT_EQ(renderer.Links(), QStringList({"ftp://files/", "www.b"}));
}

TEST_F(NeighbourhoodTest, TheTerminalPrintsTheLastPass) {
    AddUser("Ana", "host-a", "10.0.0.1");
    net.Start();
    ASSERT_TRUE(pass->WaitStarted(1));
    // The first pass is still held, so there is no tree yet and only the header line is printed,
    // with its note.
    EXPECT_EQ(CliNet::Lines(net, false), QByteArrayList({"net Computere:0 (browsing)"}));
    ASSERT_TRUE(FinishPass());
    // The tree is printed depth first, each computer followed by its shares, and the header comes
    // last.
    EXPECT_EQ(CliNet::Lines(net, false),
              QByteArrayList({"net workgroup WG", "net computer HOST-A (chat)", "net share \\\\HOST-A\\docs",
                              "net computer HOST-B", "net share \\\\HOST-B\\laser", "net Computere:2"}));
    const QByteArrayList json = CliNet::Lines(net, true);
    // One workgroup, two computers, two shares and the header make six lines.
    ASSERT_EQ(json.size(), 6);
    // JSON doubles each backslash, so the four shown stand for the two in front of the host. There
    // is no "(chat)" text in this form; the image index carries the mark instead.
    EXPECT_EQ(json[1].toStdString(),
              R"({"displayName":"HOST-A","fullName":"\\\\HOST-A","image":32,"level":2,"type":"net"})");
    EXPECT_EQ(json[5].toStdString(), R"({"busy":false,"text":"Computere:2","type":"netHeader"})");
}

} // namespace

namespace {

// Every road to a new pass in a whole core: the chat commands, Alt+F5 and the main timer's period.
TEST(ChatCoreNeighbourhood, EveryCallerStartsAPass) {
    // The callback gets the peer's folder, where the probe plugin is installed and enabled so that
    // the core has it as entry 0.
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast, {}, [](int, const QString& folder) {
        InstallPlugin(folder, FixtureLibrary("probe"), "probe.so");
        EnableInSettingsFile(folder, {"probe.so"});
    });
    ChatCore& core = *net[0].core;
    const Probe probe{core.plugins().Entry(0)};
    ASSERT_TRUE(probe.Valid());
    Neighbourhood& neighbourhood = core.neighbourhood();
    // Otherwise a user arriving during the test could start a pass of its own and upset the count
    // of each caller.
    core.settings().SetSetting(SettingId::RefreshNetOnConect, false);
    // The pass from the core's own start has to be over first, because a request made while one is
    // running does not start another.
    ASSERT_TRUE(WaitFor([&] { return neighbourhood.Published() && !neighbourhood.Busy(); }));
    const std::pair<const char*, std::function<void()>> callers[] = {
        {"/refresh_net", [&] { core.commandLine().Submit("/refresh_net"); }},
        {"/who_net", [&] { core.commandLine().Submit("/who_net"); }},
        {"Alt+F5", [&] { core.RunMainKeyAction(MainKeyAction::RescanNetwork); }},
        {"timer", [&] { core.mainTimer().tasks.resumeNeighbourhood(); }},
        {"plugin command", [&] { probe.Command(VELK_CMD_REFRESH_NETWORK); }},
        {"language switch", [&] { core.language().ApplyLanguage(); }},
    };
    for (const auto& [name, call] : callers) {
        SCOPED_TRACE(name);
        // A fresh spy for each caller counts only that caller's publication.
        QSignalSpy published(&neighbourhood, &Neighbourhood::published);
        net[0].clock.Advance(2000); // past the input line's send guard
        call();
        // Checked straight after the call, so each caller must make the browser busy before it
        // returns. Waiting for the publication then leaves it idle for the next caller.
        EXPECT_TRUE(neighbourhood.Busy());
        ASSERT_TRUE(WaitFor([&] { return published.size() == 1; }));
        EXPECT_FALSE(neighbourhood.Busy());
    }
}

} // namespace
