/*
 * Checks the network page's tree, menus, links panel and tools, mostly against a list published by
 * hand. Publish refills the tree before it returns, PrepareMenu fits the menu to the current item,
 * and a triggered action ends in RecordingUi, a signal or a child process. A test therefore sets
 * the current item, calls PrepareMenu and only then triggers, because the menu does not follow the
 * selection by itself. The last test runs real passes against a file server and saves pictures;
 * without its two environment variables it skips.
 */
#include "services/netbrowseprocess.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/linkstree.h"
#include "ui/netmenu.h"
#include "ui/nettree.h"
#include "ui/networkpage.h"
#include "ui/pingwindow.h"
#include "ui/sharemounter.h"
#include "ui/usermenu.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers questions from a list and remembers what was opened.
struct RecordingUi : UiPort {
    QStringList opened;
    QStringList answers;
    // Answers are used up in order, one for each question; an empty list acts as a cancelled
    // dialog.
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
    void OpenDocument(const QString& target) override { opened << target; }
};

// An executable shell script in the folder.
QString Script(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    // The result is an empty path when the file cannot be created.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    // Closed before the path is handed out: QFile may still buffer the text, and Linux refuses to
    // execute a file that is open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A double click as the system delivers it: a click, then the double click event.
void DoubleClick(QWidget* viewport, const QPoint& at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// QIcon has no comparison of its own, so two icons count as equal when their 16 x 16 renderings
// are.
QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// The first character is the depth: 1 a workgroup, 2 a computer, 3 a share. An entry belongs to
// the nearest one before it that is one level up, so "3\\HOST-A\docs" becomes docs under HOST-A
// under WG, and LAB stays empty. The order of the list therefore carries the tree.
const QStringList kPass = {"1WG",         "2\\\\HOST-A", "3\\\\HOST-A\\docs", "3\\\\HOST-A\\music",
                           "2\\\\HOST-B", "1LAB"};

// Peer 0 with its "Retea" page in a splitter, the list of kPass published.
struct NetworkPageTest : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    RecordingUi ui;
    QWidget window;
    QSplitter* splitter = new QSplitter(Qt::Vertical, &window);
    std::unique_ptr<NetworkPage> page;

    void SetUp() override {
        core.SetUiPort(&ui);
        // Passes started by the start and by the peer hearing itself (nothing on loopback) must not come
        // after the list published here.
        core.settings().SetSetting(SettingId::RefreshNetOnConect, false);
        // Published() alone is not enough, since a further pass may be running whose empty result
        // would replace kPass later.
        ASSERT_TRUE(WaitFor([&] {
            return core.users().FindUser("PC0") && core.neighbourhood().Published() &&
                   !core.neighbourhood().Busy();
        }));
        page = std::make_unique<NetworkPage>(core, splitter, &window);
        window.resize(260, 400);
        splitter->resize(260, 400);
        window.show();
        // Published after the page exists, so the tests see a tree filled by the update and not by
        // the constructor.
        core.neighbourhood().Publish(kPass);
    }
    void TearDown() override {
        // The page goes first, while the core and the splitter it was built on still exist.
        page.reset();
        core.SetUiPort(nullptr);
    }
    NetTree* Tree() const { return page->Tree(); }
    QTreeWidgetItem* Item(const QString& text) const {
        // Looks through all depths and takes the first exact match. The texts in kPass are all
        // different once split into nodes, so there is one candidate; an unknown text gives null.
        const QList<QTreeWidgetItem*> found = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(NetworkPageTest, TheTreeShowsTheLastPassAndItsMarks) {
    // The header counts computers only: HOST-A and HOST-B make 2, and the two workgroups and the
    // shares add nothing.
    EXPECT_EQ(Tree()->headerItem()->text(0), "Computere:2");
    EXPECT_EQ(Picture(Tree()->headerItem()->icon(0)),
              Picture(NetTree::ImageIcon(Neighbourhood::kReadyImage)));
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* wg = Tree()->topLevelItem(0);
    EXPECT_TRUE(wg->isExpanded());
    ASSERT_EQ(wg->childCount(), 2);
    EXPECT_EQ(wg->child(0)->text(0), "HOST-A");
    EXPECT_EQ(wg->child(0)->toolTip(0), "<qt>\\\\HOST-A</qt>");
    ASSERT_EQ(wg->child(0)->childCount(), 2);
    EXPECT_EQ(wg->child(0)->child(1)->text(0), "music");
    EXPECT_EQ(Picture(wg->child(0)->child(1)->icon(0)),
              Picture(NetTree::ImageIcon(TBasicNetTreeData::ShareImage)));
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), "LAB");

    // A chat user arrives on HOST-B and the list is not browsed again for it: the picture changes at once.
    core.settings().SetSetting(SettingId::RefreshNetOnConect, false);
    // The user's computer is given as "host-b" and still marks HOST-B, so the match must ignore
    // case.
    core.users().AddUser("bob", "host-b", "0", "1", "127.0.0.250", "127.0.0.250", "hi", "bob");
    EXPECT_EQ(Picture(Item("HOST-B")->icon(0)),
              Picture(NetTree::ImageIcon(TBasicNetTreeData::ChatComputerImage)));
    EXPECT_EQ(Picture(Item("HOST-A")->icon(0)),
              Picture(NetTree::ImageIcon(TBasicNetTreeData::ComputerImage)));
    // The node's own data has to change together with the drawn icon.
    EXPECT_EQ(Tree()->NodeOf(Item("HOST-B"))->imageIndex, TBasicNetTreeData::ChatComputerImage);

    // A click on the header starts a pass: the header shows it runs until the pass is published.
    QSignalSpy published(&core.neighbourhood(), &Neighbourhood::published);
    QTest::mouseClick(Tree()->header()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(Picture(Tree()->headerItem()->icon(0)), Picture(NetTree::ImageIcon(Neighbourhood::kBusyImage)));
    // The spy was attached before the click, so a pass that ends quickly is counted too. The busy
    // picture above is checked before this wait lets the result come in.
    ASSERT_TRUE(WaitFor([&] { return published.size() == 1; }));
    // On loopback a pass finds nothing.
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Tree()->headerItem()->text(0), "Computere:0");
}

TEST_F(NetworkPageTest, NamesThatLookLikeMarkupShowAsTheyAre) {
    // The middle of each name holds characters that rich text would interpret. Cell texts are
    // plain and must stay unchanged, while tooltips are rich text and need escaping.
    core.neighbourhood().Publish({"1<b>WG</b>", "2\\\\<img src=x>", "3\\\\<img src=x>\\a&amp;b"});
    QTreeWidgetItem* computer = Tree()->topLevelItem(0)->child(0);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "<b>WG</b>");
    EXPECT_EQ(computer->text(0), "<img src=x>");
    EXPECT_EQ(computer->toolTip(0), "<qt>\\\\&lt;img src=x&gt;</qt>");
    // The share's name really contains "&amp;", so its ampersand is escaped once more: "a&amp;b"
    // becomes "a&amp;amp;b". Leaving out that step would show the name as "a&b".
    EXPECT_EQ(computer->child(0)->toolTip(0), "<qt>\\\\&lt;img src=x&gt;\\a&amp;amp;b</qt>");
    core.renderer().AddLink("http://x/<b>");
    EXPECT_EQ(page->Links()->topLevelItem(0)->toolTip(0), "<qt>http://x/&lt;b&gt;</qt>");
    // A menu shows "&" as itself, not as the mark of a shortcut.
    core.neighbourhood().Publish({"1WG", "2\\\\A&B"});
    // Publishing rebuilt the tree, so the item has to be looked up again and made current before
    // the menu is prepared.
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    Tree()->PrepareMenu();
    EXPECT_EQ(Tree()->netMenu().Item("NetService1")->text(), "ftp://A&&B/");
}

TEST_F(NetworkPageTest, TheMenuFollowsTheFocusedNode) {
    struct Case {
        const char* node; // nullptr: nothing focused
        bool explore, mapDrive, send, services;
        const char* title;
    };
    // Mapping needs a share, exploring needs a computer or a share, sending needs a workgroup or a
    // computer, and the tools need a computer. With nothing focused the title falls back to the
    // page's name.
    const Case cases[] = {
        {nullptr, false, false, false, false, "Retea"},
        {"WG", false, false, true, false, "WG"},
        {"HOST-A", true, false, true, true, "HOST-A"},
        {"docs", true, true, false, false, "docs"},
    };
    NetMenu& menu = Tree()->netMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node ? c.node : "nothing");
        Tree()->setCurrentItem(c.node ? Item(c.node) : nullptr);
        Tree()->PrepareMenu();
        EXPECT_EQ(menu.title(), c.title);
        EXPECT_EQ(menu.Item("ExploreNet")->isVisible(), c.explore);
        EXPECT_EQ(menu.Item("MapDrive")->isVisible(), c.mapDrive);
        EXPECT_EQ(menu.Item("NetSend")->isVisible(), c.send);
        EXPECT_TRUE(menu.Item("NetSend2")->isVisible());
        // The tools' submenu is missing altogether for other nodes, so Item gives null, whereas
        // the entries above stay in the menu and are merely hidden.
        EXPECT_EQ(menu.Item("NetServices") != nullptr, c.services);
    }
    // The Messenger items open the bridge's send window for the computer or for everybody.
    EXPECT_TRUE(menu.Item("NetSend2")->isEnabled());
    QSignalSpy messages(&core.messenger(), &MessengerBridge::sendWindowRequested);
    // The last case left the menu prepared for a share, which hides NetSend and has no tools, so
    // the computer is made current again.
    Tree()->setCurrentItem(Item("HOST-A"));
    Tree()->PrepareMenu();
    menu.Item("NetSend")->trigger();
    menu.Item("NetSend2")->trigger();
    ASSERT_EQ(messages.size(), 2);
    // The first argument of the signal is the target: the focused computer for NetSend, and "*"
    // for NetSend2 whatever is focused.
    EXPECT_EQ(messages[0][0].toString(), "HOST-A");
    EXPECT_EQ(messages[1][0].toString(), "*");

    // The tools carry the computer's name; the file manager, FTP and the browser open addresses.
    QStringList captions;
    for (int i = 0; i < NetTools::kToolCount; ++i)
        captions << menu.Item(QString("NetService%1").arg(i))->text();
    EXPECT_EQ(captions, QStringList({"\\\\HOST-A", "ftp://HOST-A/", "http://HOST-A/", "ping HOST-A",
                                     "ping HOST-A -t"}));
    // Stops at 3 because tools 3 and 4 are the pings, which would start processes instead of
    // opening an address.
    for (int i = 0; i < 3; ++i)
        menu.Item(QString("NetService%1").arg(i))->trigger();
    menu.Item("ExploreNet")->trigger();
    // ExploreNet opens the same address as tool 0, hence the repeated entry. The captions keep the
    // name's capitals, while the addresses are expected with the host in lower case.
    EXPECT_EQ(ui.opened, QStringList({"smb://host-a/", "ftp://host-a/", "http://host-a/", "smb://host-a/"}));
}

TEST_F(NetworkPageTest, ADoubleClickOpensAShareOnly) {
    for (const char* name : {"WG", "HOST-A", "docs"}) {
        QTreeWidgetItem* item = Item(name);
        // A double click may fold the branch it hits. Scrolling to the item unfolds its parents
        // and brings the row into the viewport, without which visualItemRect gives no usable point
        // to click.
        Tree()->scrollToItem(item);
        const QPoint at = Tree()->visualItemRect(item).center();
        DoubleClick(Tree()->viewport(), at);
    }
    // One entry for three double clicks: the workgroup and the computer must not open anything.
    EXPECT_EQ(ui.opened, QStringList({"smb://host-a/docs"}));
}

TEST_F(NetworkPageTest, PingRunsInAWindowWithTheHostAsOneArgument) {
    QTemporaryDir bin;
    // Prints its arguments; without a count it runs until it is stopped.
    Script(bin, "ping", "echo \"args: $*\"\n[ \"$1\" = -c ] || exec sleep 60\n");
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the fake ping is found before the system's,
    // while the shell and sleep can still be found behind it.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    Tree()->setCurrentItem(Item("HOST-A"));
    Tree()->PrepareMenu();
    Tree()->netMenu().Item("NetService3")->trigger();
    Tree()->netMenu().Item("NetService4")->trigger();
    // Put back as soon as both pings are triggered, so that the rest of the process does not run
    // with the fake in front.
    qputenv("PATH", path);
    const QList<PingWindow*> pings = page->PingWindows();
    ASSERT_EQ(pings.size(), 2);
    EXPECT_EQ(pings[0]->windowTitle(), "ping HOST-A");
    EXPECT_EQ(pings[1]->windowTitle(), "ping HOST-A -t");
    ASSERT_TRUE(WaitFor([&] { return pings[0]->Output()->toPlainText().contains("args:"); }));
    // "--" ends the options, so a host name that begins with "-" cannot be taken for one. "-c 4"
    // limits the first ping to four requests.
    EXPECT_EQ(pings[0]->Output()->toPlainText().trimmed(), "args: -c 4 -- HOST-A");
    ASSERT_TRUE(WaitFor([&] { return pings[1]->Output()->toPlainText().contains("args:"); }));
    EXPECT_EQ(pings[1]->Output()->toPlainText().trimmed(), "args: -- HOST-A");
    // The fake replaces its shell with the sleep through exec, so the process the window holds is
    // the sleep itself and not a shell waiting for it.
    EXPECT_TRUE(pings[1]->Running());
    // Closing the window stops the endless one.
    pings[1]->close();
    // The list shrinks only after events have been handled, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return page->PingWindows().size() == 1; }));
    // A count of 0 means no limit and leaves "-c" out: 4 gives "-c 4 -- HOST-A" above, 0 gives
    // just "--" and the host.
    EXPECT_EQ(PingWindow::Arguments("10.0.0.7", 0), QStringList({"--", "10.0.0.7"}));
}

TEST_F(NetworkPageTest, MapDriveMountsThroughGioOrOpensTheShare) {
    QTemporaryDir bin;
    // The fake gio writes its arguments here, one on each line.
    const QString record = bin.filePath("args");
    struct Case {
        const char* name;
        QByteArray gio; // the fake's body; empty: no gio
        bool mounted;
    };
    // The second fake records its arguments and then fails with exit code 2, so the call itself
    // can be checked although the mount did not succeed.
    const Case cases[] = {
        {"gio mounts it", "printf '%s\\n' \"$@\" > \"" + record.toUtf8() + "\"\n", true},
        {"gio cannot", "printf '%s\\n' \"$@\" > \"" + record.toUtf8() + "\"\nexit 2\n", false},
        {"no gio", "", false},
    };
    ShareMounter* mounter = page->Mounter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record left by the case before would make a gio that was not started look as if it had
        // been.
        QFile::remove(record);
        ui.opened.clear();
        const QString gio = c.gio.isEmpty() ? QString() : Script(bin, "gio", c.gio);
        // The lookup is replaced for each case. It holds the path by value because it outlives
        // this round of the loop; an empty path stands for a system without gio.
        mounter->gioPath = [gio] { return gio; };
        QSignalSpy finished(mounter, &ShareMounter::finished);
        Tree()->setCurrentItem(Item("music"));
        Tree()->PrepareMenu();
        Tree()->netMenu().Item("MapDrive")->trigger();
        ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }));
        // The second argument of the signal tells whether the share was mounted.
        EXPECT_EQ(finished[0][1].toBool(), c.mounted);
        // Opening the share is the fallback for both kinds of failure, and it must have happened
        // by the time finished is sent. After a successful mount nothing is opened.
        EXPECT_EQ(ui.opened, c.mounted ? QStringList() : QStringList({"smb://host-a/music"}));
        if (!c.gio.isEmpty()) {
            QFile args(record);
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            // With one argument on each line, this shows that the address arrived whole as a
            // single argument after "mount".
            EXPECT_EQ(args.readAll(), "mount\nsmb://host-a/music\n");
        }
    }
}

TEST_F(NetworkPageTest, TheLinksPanelsHeaderButtons) {
    LinksTree* links = page->Links();
    QStringList openedLinks;
    // Replaces the opening of links, so that a double click below is recorded and starts no
    // browser.
    links->openLink = [&](const QString& link) { openedLinks << link; };
    const auto collectIcon = [&] { return Picture(links->headerItem()->icon(LinksTree::CollectColumn)); };
    EXPECT_EQ(collectIcon(), Picture(NetTree::ImageIcon(Neighbourhood::kReadyImage)));
    // The setting is on at the start. The first click turns it to 0 and shows the busy picture, so
    // here that picture means that collecting is off; the second click turns it back to 1.
    links->HeaderClicked(LinksTree::CollectColumn);
    EXPECT_EQ(core.settings().GetInt(SettingId::ScanFtp), 0);
    EXPECT_EQ(collectIcon(), Picture(NetTree::ImageIcon(Neighbourhood::kBusyImage)));
    links->HeaderClicked(LinksTree::CollectColumn);
    EXPECT_EQ(core.settings().GetInt(SettingId::ScanFtp), 1);

    // Each click on the add column asks one question and takes the next answer. The second link
    // has no scheme and is kept as typed.
    ui.answers = {"ftp://files/", "www.example.org", "http://x/"};
    for (int i = 0; i < 3; ++i)
        links->HeaderClicked(LinksTree::AddColumn);
    ASSERT_EQ(links->topLevelItemCount(), 3);
    // Rows 0 and 2 are not neighbours, so deleting by row numbers without allowing for the shift
    // after the first removal would take the wrong one.
    links->topLevelItem(0)->setSelected(true);
    links->topLevelItem(2)->setSelected(true);
    links->HeaderClicked(LinksTree::DeleteColumn);
    ASSERT_EQ(links->topLevelItemCount(), 1);
    // The panel and the renderer's own list must agree after the deletion.
    EXPECT_EQ(core.renderer().Links(), QStringList({"www.example.org"}));

    QTreeWidgetItem* item = links->topLevelItem(0);
    DoubleClick(links->viewport(), links->visualItemRect(item).center());
    EXPECT_EQ(openedLinks, QStringList({"http://www.example.org"}));
}

TEST_F(NetworkPageTest, TheUserListOffersTheSameToolsOnTheUsersAddress) {
    TBasicUserData* user =
        core.users().AddUser("ana", "PCA", "0", "1", "127.0.0.250", "127.0.0.250", "hi", "ana");
    UserMenu menu(core);
    menu.Rebuild(user);
    QStringList captions;
    for (int i = 0; i < NetTools::kToolCount; ++i) {
        QAction* item = menu.Item(QString("UserService%1").arg(i));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        captions << item->text();
    }
    EXPECT_EQ(captions, QStringList({"\\\\127.0.0.250", "ftp://127.0.0.250/", "http://127.0.0.250/",
                                     "ping 127.0.0.250", "ping 127.0.0.250 -t"}));
    // This menu does not run ping itself but asks for it through a signal, which carries the host
    // and the count.
    QSignalSpy pings(&core.neighbourhood(), &Neighbourhood::pingRequested);
    menu.Item("UserService0")->trigger();
    menu.Item("UserService4")->trigger();
    EXPECT_EQ(ui.opened, QStringList({"smb://127.0.0.250/"}));
    ASSERT_EQ(pings.size(), 1);
    // Tool 4 is the endless ping, so the count is 0, the same value that makes
    // PingWindow::Arguments leave out "-c".
    EXPECT_EQ(pings[0], QVariantList({"127.0.0.250", 0}));
    // The ping windows belong to the main window's page; none here.
    for (PingWindow* ping : page->PingWindows())
        ping->close();
}

// The "Retea" page of a whole main window filled by a real pass, for a person to look at: run on a host that
// sees a Samba server (scripts/screenshots does this in network namespaces) with VELK_SCREENSHOT_DIR naming a
// folder and VELK_NET_SHARE the full name of a share the pass must find ("\\COMPUTER\share").
TEST(NetworkPageScreenshot, FilledFromARealServer) {
    const QString shots = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    const QString share = qEnvironmentVariable("VELK_NET_SHARE");
    if (shots.isEmpty() || share.isEmpty())
        GTEST_SKIP() << "VELK_SCREENSHOT_DIR or VELK_NET_SHARE not set";
    QTemporaryDir folder;
    ManualClock clock;
    ChatCore core(folder.path(), clock);
    const NetBrowseProcess browser(QStringLiteral(VELK_PROGRAM_DIR "/") + NetBrowseProcess::kHelperName);
    // Set before FormCreate starts the network, so that even the first pass uses the helper
    // program. The lambda holds its own copy of browser, and the stop flag is handed through to
    // Run.
    core.neighbourhood().SetPass([browser](const std::atomic<bool>& stop) { return browser.Run(stop); });
    core.SetSystemNames(qEnvironmentVariable("VELK_NET_COMPUTER", "HOST-C"), "ana");
    TVELKMainForm form(core);
    core.FormCreate();
    ASSERT_TRUE(core.NetworkStarted());
    form.PageControlLista()->setCurrentIndex(1);
    form.resize(640, 460);
    form.show();
    Neighbourhood& net = core.neighbourhood();
    // nmbd needs some 25 seconds to hold the browse list: passes go on until one finds the share.
    ASSERT_TRUE(WaitFor(
        [&] {
            // The list is read only between passes. Its entries carry the depth in front, so a
            // share named "\\SRV\pub" is looked for as "3\\SRV\pub".
            if (!net.Busy() && net.LastList().contains("3" + share))
                return true;
            net.RefreshNetwork();
            return false;
        },
        150000));
    NetTree* tree = form.Network()->Tree();
    tree->expandAll();
    // Cuts the computer out of the share's name: "\\SRV\pub" without its first two characters is
    // "SRV\pub", and the part before the backslash is "SRV".
    const QList<QTreeWidgetItem*> computers =
        tree->findItems(share.mid(2).section('\\', 0, 0), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(computers.isEmpty());
    tree->setCurrentItem(computers.first());
    core.renderer().AddLink("ftp://" + share.mid(2).section('\\', 0, 0) + "/pub/");
    core.renderer().AddLink("http://intranet/");
    // Lets the new links and the expanded tree be laid out before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(shots + "/network.png"));
    tree->PrepareMenu();
    // popup returns at once, unlike exec, so the test can go on to grab the open menu.
    tree->netMenu().popup(tree->mapToGlobal(tree->visualItemRect(computers.first()).center()));
    ASSERT_TRUE(WaitFor([&] { return tree->netMenu().isVisible(); }));
    EXPECT_TRUE(tree->netMenu().grab().save(shots + "/network-menu.png"));
    tree->netMenu().close();
}

} // namespace
