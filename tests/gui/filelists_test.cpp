/*
 * Tests the inbox and outbox lists, their menus and hints, the progress cell and the user list's
 * file items, mostly between two peers. The sender offers files over the network, the core under
 * test receives them, and the lists are built on that core inside a shown tab widget. A test acts
 * through click handlers or menu actions and then reads both the widgets and the boxes behind
 * them. Arrival at a peer and the closing of a window are waited for, while local changes are
 * checked at once. Tests of the sending side build a second set of lists on the sender.
 */
#include "filestestpeers.h"
#include "ui/filelists.h"
#include "ui/inboxprogressdelegate.h"
#include "ui/tprimescfileform.h"
#include "ui/usermenu.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The tab widget is declared before the lists because they are built on it and have to go before
// it does.
struct FileListsTest : FilesPeers {
    QTabWidget tabs;
    std::unique_ptr<FileLists> lists;

    void SetUp() override {
        // The base comes first: it waits until both peers know each other and stores the file
        // server's port in the core's settings.
        FilesPeers::SetUp();
        lists = std::make_unique<FileLists>(core, tabs);
        tabs.resize(300, 200);
        tabs.show();
    }
    void TearDown() override {
        // The lists are destroyed while the core still has its UI port, which the base then takes
        // away.
        lists.reset();
        FilesPeers::TearDown();
    }
    bool Enabled(QMenu* menu, const char* name) const {
        // The action is looked up by object name and used directly, so the menu must contain one
        // with that name.
        return menu->findChild<QAction*>(QLatin1String(name))->isEnabled();
    }
    void FocusInbox(int row) const {
        // Rows count from 0. A row beyond the list yields a null item, which leaves nothing
        // focused.
        lists->InboxTree()->setCurrentItem(lists->InboxTree()->topLevelItem(row));
    }
};

TEST_F(FileListsTest, CaptionsAndRowsFollowTheCore) {
    EXPECT_EQ(tabs.tabText(0), "Inbox {0}");
    EXPECT_EQ(tabs.tabText(1), "Outbox {0}");
    ASSERT_NE(Offer(MakeFile("a.txt", "abc")), 0u);
    ASSERT_NE(Offer(MakeFile("b.txt", "defg")), 0u);
    EXPECT_EQ(tabs.tabText(0), "Inbox {2}");
    ASSERT_EQ(lists->InboxTree()->topLevelItemCount(), 2);
    EXPECT_EQ(lists->InboxTree()->topLevelItem(1)->text(0), "b.txt");
    EXPECT_EQ(lists->InboxTree()->topLevelItem(1)->text(1), sender.localUser().Nick());

    // The sender's outbox, in a list of its own.
    QTabWidget senderTabs;
    FileLists senderLists(sender, senderTabs);
    EXPECT_EQ(senderTabs.tabText(1), "Outbox {2}");
    // Cancelling acts on the focused row. With a.txt at row 0 cancelled, b.txt moves up to row 0
    // and the caption drops from 2 to 1.
    senderLists.OutboxTree()->setCurrentItem(senderLists.OutboxTree()->topLevelItem(0));
    senderLists.CancelFileClick();
    EXPECT_EQ(senderTabs.tabText(1), "Outbox {1}");
    EXPECT_EQ(senderLists.OutboxTree()->topLevelItem(0)->text(0), "b.txt");
    senderLists.CancelAllFilesClick();
    EXPECT_EQ(senderTabs.tabText(1), "Outbox {0}");
}

// Which items each menu offers for: an empty list, entries without a focused row, a focused row.
TEST_F(FileListsTest, MenusEnableItemsForTheFocusAndTheListSize) {
    struct Case {
        int entries;
        bool focus;
        bool download, remove, removeAll;
    };
    const Case cases[] = {
        {0, false, false, false, false}, {1, false, false, false, true}, {1, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, focus " << c.focus);
        // The loop only adds entries, so the cases must be ordered by growing count. The third
        // case reuses the file offered for the second.
        while (core.inbox().Count() < c.entries)
            ASSERT_NE(Offer(MakeFile("m.txt", "m")), 0u);
        // The focus is cleared first so that a row made current earlier cannot leak into a case
        // without focus.
        lists->InboxTree()->setCurrentItem(nullptr);
        if (c.focus)
            FocusInbox(0);
        QMenu* inbox = lists->InboxMenu();
        EXPECT_EQ(Enabled(inbox, "Download1"), c.download);
        EXPECT_EQ(Enabled(inbox, "DeleteFile1"), c.remove);
        EXPECT_EQ(Enabled(inbox, "DeleteAll"), c.removeAll);
        EXPECT_TRUE(Enabled(inbox, "ExploreInbox1"));
    }

    QTabWidget senderTabs;
    FileLists senderLists(sender, senderTabs);
    // The one offer made in the loop above is still in the sender's outbox, which is enough to
    // enable cancelling all of it without a focused row.
    EXPECT_TRUE(Enabled(senderLists.OutboxMenu(), "CancelAllFiles"));
    senderLists.OutboxTree()->setCurrentItem(nullptr);
    EXPECT_FALSE(Enabled(senderLists.OutboxMenu(), "CancelFile"));
    senderLists.OutboxTree()->setCurrentItem(senderLists.OutboxTree()->topLevelItem(0));
    EXPECT_TRUE(Enabled(senderLists.OutboxMenu(), "CancelFile"));
    sender.outbox().CancelAll();
    EXPECT_FALSE(Enabled(senderLists.OutboxMenu(), "CancelFile"));
    EXPECT_FALSE(Enabled(senderLists.OutboxMenu(), "CancelAllFiles"));
}

TEST_F(FileListsTest, DeletingReportsNotTakenButSparesARowWithAWindow) {
    // Two entries show the difference between the delete commands: one gets a download window and
    // must survive, the other has none and must go.
    const quint64 kept = Offer(MakeFile("kept.txt", "k"));
    const quint64 gone = Offer(MakeFile("gone.txt", "g"));
    ASSERT_NE(kept, 0u);
    ASSERT_NE(gone, 0u);
    FocusInbox(0);
    lists->DownloadClick();
    ASSERT_NE(lists->Window(kept), nullptr);
    EXPECT_TRUE(core.inbox().Find(kept)->windowOpen);

    FocusInbox(0);
    lists->DeleteFile1Click();
    EXPECT_EQ(tabs.tabText(0), "Inbox {2}"); // its window is open
    // Deleting everything skips the entry whose window is open, so the count falls from 2 to 1 and
    // not to 0.
    lists->DeleteAllClick();
    EXPECT_EQ(tabs.tabText(0), "Inbox {1}");
    EXPECT_NE(core.inbox().Find(kept), nullptr);
    EXPECT_EQ(core.inbox().Find(gone), nullptr);
    // The report travels back over the network, so this waits for a payload containing the text
    // instead of looking once.
    EXPECT_TRUE(SenderGot("COMD/RECVFILE0"));

    // Once the window is closed the row can go.
    lists->Window(kept)->close();
    // The lookup may still return the window right after close(), so the flag is read only once
    // the window is gone.
    ASSERT_TRUE(WaitFor([&] { return lists->Window(kept) == nullptr; }));
    EXPECT_FALSE(core.inbox().Find(kept)->windowOpen);
    FocusInbox(0);
    lists->DeleteFile1Click();
    EXPECT_EQ(tabs.tabText(0), "Inbox {0}");
}

TEST_F(FileListsTest, DoubleClickOpensOneWindowPerEntry) {
    const quint64 id = Offer(MakeFile("one.txt", "1"));
    ASSERT_NE(id, 0u);
    QTreeWidgetItem* row = lists->InboxTree()->topLevelItem(0);
    lists->InboxTree()->setCurrentItem(row);
    // Emitting the signal directly reaches the handler without depending on where the row is
    // painted.
    Q_EMIT lists->InboxTree()->itemDoubleClicked(row, 0);
    TPrimescFileForm* window = lists->Window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // A second request for the focused entry must come back to the window already open, hence the
    // pointer comparison.
    lists->DownloadClick();
    EXPECT_EQ(lists->Window(id), window);
    EXPECT_EQ(QApplication::topLevelWidgets().count(window), 1);
    // The entry shows the open window on its row.
    EXPECT_FALSE(lists->InboxTree()->topLevelItem(0)->icon(1).isNull());
}

TEST_F(FileListsTest, HintsShowSenderSizeAndTimeWithPeerTextEscaped) {
    // The entry is put straight into the inbox, without the network, so that each field of the
    // hint has a known value and the nick contains markup.
    InboxEntry added;
    added.name = "h.txt";
    added.nick = "<b>x</b>";
    added.computer = "PCX";
    added.ip = "127.0.0.9";
    added.arrived = "13.12.2026 20:00";
    added.size = 2048;
    const quint64 id = core.inbox().Add(added);
    const QString hint = lists->InboxHint(id);
    // The hint itself keeps the nick unescaped. The size is 2048 / 1024 = 2, written with two
    // decimals, and the text ends in two spaces.
    EXPECT_EQ(hint, core.catalogue()(50) + "<b>x</b> {PCX | 127.0.0.9}\n" + core.catalogue()(51) +
                        "2.00 KB\n" + core.catalogue()(52) + "13.12.2026 20:00  ");
    // Qt renders a tool tip that looks like markup as rich text, so the peer's nick has to be
    // escaped here or it would be formatted instead of shown.
    const QString tip = lists->InboxTree()->topLevelItem(0)->toolTip(0);
    EXPECT_FALSE(tip.contains("<b>")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("&lt;b&gt;")) << tip.toStdString();
}

TEST(InboxProgressDelegate, FillsThePercentOfTheCellRoundedUp) {
    struct Case {
        int width, percent, filled;
    };
    // At 50 percent a width of 7 gives 3.5 and fills 4; at 1 percent a width of 150 gives 1.5 and
    // fills 2. Percentages outside 0 to 100 are clamped, so 150 fills the whole 10 and -5 fills
    // nothing.
    for (const Case& c : {Case{100, 0, 0}, Case{100, 1, 1}, Case{7, 50, 4}, Case{150, 1, 2},
                          Case{100, 100, 100}, Case{10, 150, 10}, Case{10, -5, 0}}) {
        EXPECT_EQ(InboxProgressDelegate::FilledWidth(c.width, c.percent), c.filled)
            << c.width << " " << c.percent;
    }
}

// The user list's file items: the chosen files each go out on their own, to the right people, and nothing is
// asked when there is nobody.
TEST_F(FileListsTest, UserMenuOffersEveryChosenFile) {
    const QStringList chosen = {MakeFile("one.txt", "1"), MakeFile("two.txt", "22")};
    UserMenu menu(sender);
    int asked = 0;
    // The callback supplies the files without a dialog and counts how often the menu asks for
    // them.
    menu.chooseFiles = [&] {
        ++asked;
        return chosen;
    };
    menu.Rebuild(nullptr);
    menu.SendFileSelClick(); // nobody ticked
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(sender.outbox().Count(), 0);

    // With one user focused, that user is the recipient and no tick is needed.
    menu.Rebuild(sender.users().FindUser("PC1"));
    menu.findChild<QAction*>("SendFile1")->trigger();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sender.outbox().Count(), 2);
    EXPECT_EQ(sender.outbox().Entries()[0].path, chosen[0]);
    EXPECT_EQ(sender.outbox().Entries()[1].path, chosen[1]);
    // The outbox is filled at once, but the offers still have to cross the network before the
    // peer's inbox shows them.
    ASSERT_TRUE(WaitFor([&] { return core.inbox().Count() == 2; }));

    menu.Rebuild(nullptr);
    menu.findChild<QAction*>("SendFileAll")->trigger();
    ASSERT_EQ(sender.outbox().Count(), 4);
    // An offer to everybody is stored with an asterisk in place of a list of addresses.
    EXPECT_EQ(sender.outbox().Entries()[3].ips, "*");

    // Rebuilding for the node of PC1's group turns the menu to that group; two more files bring
    // the count from 4 to 6.
    menu.Rebuild(&sender.users().GroupOf(sender.users().FindUser("PC1"))->data);
    menu.findChild<QAction*>("FileToGroup")->trigger();
    EXPECT_EQ(sender.outbox().Count(), 6);
}

// The user list's picture item: whatever form the clipboard holds the picture in, it goes to the focused user
// as a temporary picture; an empty clipboard or one holding text offers nothing.
TEST_F(FileListsTest, UserMenuOffersTheClipboardPicture) {
    QImage picture(50, 20, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 60));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        const char* name;
        std::function<void()> fill;
        bool offered;
    };
    const Case cases[] = {
        {"nothing", [&] { clipboard->clear(); }, false},
        {"text", [&] { clipboard->setText("not a picture"); }, false},
        {"an image", [&] { clipboard->setImage(picture); }, true},
        {"a pixmap", [&] { clipboard->setPixmap(QPixmap::fromImage(picture)); }, true},
        {"encoded by another program",
         [&] {
             // The clipboard takes ownership of the data object. It carries only encoded PNG
             // bytes, so the menu has to decode them itself or through Qt to find a picture.
             auto* data = new QMimeData;
             data->setData("image/png", png);
             clipboard->setMimeData(data);
         },
         true},
    };
    UserMenu menu(sender);
    const QString nick = sender.network().Local().nick;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        const int before = sender.outbox().Count();
        menu.Rebuild(sender.users().FindUser("PC1"));
        QAction* item = menu.Item("SendScreen1");
        ASSERT_NE(item, nullptr);
        // The item is enabled even when the clipboard has no picture; only triggering it decides
        // whether something is offered.
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        if (!c.offered) {
            EXPECT_EQ(sender.outbox().Count(), before);
            continue;
        }
        ASSERT_EQ(sender.outbox().Count(), before + 1);
        const OutboxEntry entry = sender.outbox().Entries().back();
        EXPECT_EQ(entry.kind, 2);
        // The name is built from the sender's own nick, not from that of the recipient.
        EXPECT_EQ(entry.name, "Picture" + nick + ".jpg");
        EXPECT_EQ(entry.nicks, sender.users().FindUser("PC1")->nick);
        QImage written;
        ASSERT_TRUE(written.load(entry.path, "JPEG"));
        // JPEG is lossy, so the size is compared and not the pixels.
        EXPECT_EQ(written.size(), picture.size());
        ASSERT_TRUE(WaitFor([&] { return core.inbox().Count() == sender.outbox().Count(); }));
        // The outbox holds the kind as the number 2, the inbox as the character '2'.
        EXPECT_EQ(core.inbox().Entries().back().kind, '2');
    }
    // A group has no picture item.
    menu.Rebuild(&sender.users().GroupOf(sender.users().FindUser("PC1"))->data);
    // For a group the item is absent, not merely disabled.
    EXPECT_EQ(menu.Item("SendScreen1"), nullptr);
    // The clipboard outlives the test, so the picture is taken off it again.
    clipboard->clear();
}

// Pictures of the lists and of a download window mid-transfer, for a person to look at (under Xvfb, with
// VELK_SCREENSHOT_DIR naming a folder).
TEST_F(FileListsTest, Screenshots) {
    const QString shots = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "VELK_SCREENSHOT_DIR not set";
    ASSERT_NE(Offer(MakeFile("report.pdf", QByteArray(20000, 'r'))), 0u);
    // This file has 16 * 65536 = 1048576 bytes, so that the transfer can be caught while it is
    // still running.
    const quint64 id = Offer(MakeFile("holiday-video.mkv", QByteArray(16 * 65536, 'v')));
    ASSERT_NE(id, 0u);
    core.settings().SetSetting(502, 13);
    lists->InboxTree()->setCurrentItem(lists->InboxTree()->topLevelItem(1));
    lists->DownloadClick();
    TPrimescFileForm* form = lists->Window(id);
    ASSERT_NE(form, nullptr);
    form->ButtonStartClick();
    // Both conditions are needed for a useful picture: at least 40 percent done and a remaining
    // time on display.
    ASSERT_TRUE(WaitFor(
        [&] { return core.inbox().Find(id)->percent >= 40 && !form->RemainingLabel()->text().isEmpty(); },
        20000));
    form->ButtonPauzaClick();
    // The transfer must really be held before the windows are grabbed, or the picture would show a
    // moving state.
    ASSERT_TRUE(WaitFor([&] { return form->Transfer()->IsHeld(); }));
    QTabWidget senderTabs;
    FileLists senderLists(sender, senderTabs);
    senderTabs.resize(300, 160);
    senderTabs.setCurrentIndex(1);
    senderTabs.show();
    tabs.resize(300, 160);
    // Pending show and resize events are handled first so that the widgets are laid out when they
    // are grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs.grab().save(shots + "/inbox.png"));
    EXPECT_TRUE(senderTabs.grab().save(shots + "/outbox.png"));
    EXPECT_TRUE(form->grab().save(shots + "/download.png"));
}

} // namespace
