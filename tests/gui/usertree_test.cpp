/*
 * Exercises the user list as its user would: painted text and icons, the context menu, the
 * keyboard, dragging, renaming, sorting and double clicks. Two live peers supply the list, and
 * more users are added straight to the user list object behind the tree. The tests act on the tree
 * or its menus and then check that the change reached the list, the settings and the rows alike.
 * Rows are looked up again through the model after changes, since regrouping and sorting move
 * them.
 */
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/usermenu.h"
#include "ui/usertree.h"
#include "ui/usertreedelegate.h"

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// With 0 a double click on a user emits a signal asking for a private message. With 1 it opens a
// private chat page.
constexpr int kDefaultActionSetting = 1112;

// Peer 0's list: itself (PC0) and peer 1 (PC1) in the default group "VelkChat", plus users added by hand:
// ana and bob in "Friends", carl in "Work".
struct UserTreeTest : ::testing::Test {
    // The order of these members matters: core and users refer into net, and the tree, declared
    // last, is destroyed first while the core it shows still exists.
    PeerNetwork net{2, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    UnitUserList& users = core.users();
    std::unique_ptr<UserTree> tree;

    void SetUp() override {
        ASSERT_TRUE(net[0].started && net[1].started);
        // Both peers must be listed before the tests rely on their rows, because FindUser gives
        // null for an unknown computer.
        ASSERT_TRUE(WaitFor([&] { return users.FindUser("PC0") && users.FindUser("PC1"); }));
        Add("ana", "PCA", "Friends");
        Add("bob", "PCB", "Friends");
        Add("carl", "PCC", "Work");
        tree = std::make_unique<UserTree>(core);
        // A shown tree of known size is needed for the tests that turn rows into mouse positions.
        tree->resize(260, 320);
        tree->show();
    }

    TBasicUserData* Add(const QString& nick, const QString& computer, const QString& group,
                        const QString& mode = "1", const QString& zzzz = "0") {
        // The group is not passed to AddUser but stored beforehand under nick_computer, for
        // example ana_PCA, where the list finds it. In the other order the user would be added
        // before the group was known.
        core.settings().SetSetting(SettingId::UserGroup, group, nick + "_" + computer);
        // Addresses nobody listens on: commands to these users go nowhere.
        return users.AddUser(nick, computer, zzzz, mode, "127.0.0.250", "127.0.0.250", "hi", nick.toLower());
    }

    QModelIndex Row(const TBasicUserData* node) const { return tree->listModel().IndexOf(node); }
    // The group must exist, since the result of the lookup is dereferenced at once.
    QModelIndex GroupRow(const QString& name) const { return Row(&users.FindGroup(name)->data); }
    void Focus(const QModelIndex& index) const { tree->setCurrentIndex(index); }
    QString GroupOf(const QString& computer) const {
        return users.GroupOf(users.FindUser(computer))->data.displayName;
    }
};

TEST_F(UserTreeTest, RowsShowGroupCountModeIconAndTheMarkThatWins) {
    EXPECT_EQ(UserTreeDelegate::RowText(GroupRow("Friends")), "Friends  [2]");
    EXPECT_EQ(UserTreeDelegate::IconName(GroupRow("Friends")), "group.png");
    EXPECT_EQ(UserTreeDelegate::OverlayName(GroupRow("Friends")), "");

    struct Case {
        const char* mode;
        const char* zzzz;
        bool ignoreAll;
        bool filtered;
        const char* icon;
        const char* overlay;
    };
    // The icon number is the mode less one, plus three when zzzz is "1": mode 3 with "0" gives
    // mode2.png, and mode 2 with "1" gives mode4.png.
    const Case cases[] = {
        {"1", "0", false, false, "mode0.png", ""},
        {"3", "0", false, false, "mode2.png", ""},
        {"2", "1", true, false, "mode4.png", "overlay-ignore1.png"},
        {"1", "1", true, true, "mode3.png", "overlay-filter.png"}, // the filter mark wins
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The running number keeps nick and computer different in each round, so a mark set on one
        // user cannot carry over to the next.
        TBasicUserData* user =
            Add(QString("dan%1").arg(n), QString("PCD%1").arg(n), "Friends", c.mode, c.zzzz);
        ++n;
        if (c.ignoreAll)
            users.ToggleIgnoreAll(user);
        if (c.filtered)
            users.FilterNick(user);
        const QModelIndex row = Row(user);
        EXPECT_EQ(UserTreeDelegate::RowText(row), user->displayName);
        EXPECT_EQ(UserTreeDelegate::IconName(row), c.icon);
        EXPECT_EQ(UserTreeDelegate::OverlayName(row), c.overlay);
    }
}

TEST_F(UserTreeTest, ToolTipShowsPeerTextAsText) {
    TBasicUserData* user = Add("<b>x</b>", "PCX", "Friends");
    user->modeMessage = "<img src=a> & more";
    // The model hands out the text as the peer sent it. ToolTipHtml does the escaping and turns
    // line ends into breaks.
    const QString html = UserTreeDelegate::ToolTipHtml(Row(user).data(Qt::ToolTipRole).toString());
    EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt;")) << html.toStdString();
    EXPECT_TRUE(html.contains("&lt;img src=a&gt; &amp; more")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>"));
    // Four lines, a blank line, the message.
    EXPECT_EQ(html.count("<br/>"), 5) << html.toStdString();
}

TEST_F(UserTreeTest, MenuItemsFollowTheFocusedRow) {
    // With this value the chat item must be the menu's default action for a user row, which is
    // checked at the end of each round.
    core.settings().SetSetting(kDefaultActionSetting, 1);
    struct Expect {
        const char* item;
        int state; // -1 absent, 0 disabled, 1 enabled
    };
    struct Case {
        const char* focus; // computer, "#" + group name, or "" for nothing
        std::vector<Expect> items;
    };
    // Absent and disabled are different results. On a user row the group commands RenameGroup and
    // MoveCheckedUsers are present but grey, while BeepToGroup is not there at all.
    const Case cases[] = {
        {"PC1",
         {{"Chatprivat1", 1},
          {"MesajPrivat1", 1},
          {"Beep1", 1},
          {"SendFile1", 1},
          {"SendScreen1", 1},
          {"IgnoraToateMesajele1", 1},
          {"FilterNick", 1},
          {"Ping1", 1},
          {"Info1", 1},
          {"AdaugalaAlerte1", 1},
          {"MoveToGrup", 1},
          {"NewGroup", 1},
          {"RenameGroup", 0},
          {"MoveCheckedUsers", 0},
          {"InviteInChannel", 1},
          {"InviteCanal", 1},
          {"BeepToGroup", -1}}},
        // Nobody invites himself.
        {"PC0", {{"Chatprivat1", 1}, {"InviteInChannel", 0}, {"InviteCanal", 0}}},
        {"#Friends",
         {{"Chatprivat1", -1},
          {"BeepToGroup", 1},
          {"MsgToGroup", 1},
          {"RenameGroup", 1},
          {"MoveCheckedUsers", 1},
          {"MoveToGrup", 0},
          {"FileToGroup", 1},
          {"InviteInChannel", -1}}},
        {"",
         {{"Chatprivat1", -1},
          {"BeepAll", 1},
          {"Beeplaselectie", 1},
          {"MesageAll", 1},
          {"MesageSel", 1},
          {"SendFileSel", 1},
          {"SendFileAll", 1},
          {"NewGroup", 1}}},
    };
    UserMenu& menu = tree->userMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        const QString focus = c.focus;
        // Turns the focus text into a node: null for the empty text, the group named after the #,
        // or else the user at that computer.
        TBasicUserData* node = focus.isEmpty()         ? nullptr
                               : focus.startsWith("#") ? &users.FindGroup(focus.mid(1))->data
                                                       : users.FindUser(focus);
        menu.Rebuild(node);
        for (const Expect& e : c.items) {
            SCOPED_TRACE(e.item);
            QAction* action = menu.Item(e.item);
            // An absent item has no action whose state could be asked, so the round ends here.
            if (e.state < 0) {
                EXPECT_EQ(action, nullptr);
                continue;
            }
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), e.state == 1);
        }
        // Groups and the empty area have no chat item, so the default action is checked for users
        // only.
        if (node && !node->isGroup) {
            EXPECT_EQ(menu.defaultAction(), menu.Item("Chatprivat1"));
        }
    }
}

TEST_F(UserTreeTest, AddToAlertsAppendsTheFocusedUsersNickOnce) {
    TBasicUserData* ana = users.FindUser("PCA");
    UserMenu& menu = tree->userMenu();
    // The count from before is also the index at which the new entry must appear.
    const int before = core.notifier().alerts().Count();
    // The second round repeats the command for the same nick and must add nothing.
    for (int i = 0; i < 2; ++i) {
        menu.Rebuild(ana);
        menu.Item("AdaugalaAlerte1")->trigger();
    }
    ASSERT_EQ(core.notifier().alerts().Count(), before + 1);
    EXPECT_EQ(core.notifier().alerts().Item(before, OnlineAlerts::User), ana->nick);
    // A new alert starts with its Enabled column at "0".
    EXPECT_EQ(core.notifier().alerts().Item(before, OnlineAlerts::Enabled).toStdString(), "0");
}

TEST_F(UserTreeTest, IgnoreSwitchesReachTheSettingsAndShowChecked) {
    TBasicUserData* ana = users.FindUser("PCA");
    // The switches are stored per user under this key, so the settings can be read directly
    // instead of trusting the menu alone.
    const QString key = UnitUserList::IgnoreKey(*ana);
    UserMenu& menu = tree->userMenu();

    menu.Rebuild(ana);
    EXPECT_FALSE(menu.Item("IgnoraToateMesajele1")->isChecked());
    menu.Item("IgnoraToateMesajele1")->trigger();
    EXPECT_TRUE(core.settings().PeekBool(SettingId::IgnoreAll, key));
    EXPECT_EQ(UserTreeDelegate::OverlayName(Row(ana)), "overlay-ignore1.png");

    // The check marks are read after a rebuild, which takes them from the current state.
    menu.Rebuild(ana);
    EXPECT_TRUE(menu.Item("IgnoraToateMesajele1")->isChecked());
    menu.Item("IgnoraMesajelePrivate1")->trigger();
    EXPECT_TRUE(core.settings().PeekBool(SettingId::IgnorePrivate, key));
    // The two switches exclude each other: choosing to ignore private messages cleared the one for
    // all messages, and the overlay changes from ignore1 to ignore0 with it.
    EXPECT_FALSE(core.settings().PeekBool(SettingId::IgnoreAll, key));

    menu.Rebuild(ana);
    EXPECT_TRUE(menu.Item("IgnoraMesajelePrivate1")->isChecked());
    EXPECT_FALSE(menu.Item("IgnoraToateMesajele1")->isChecked());
    EXPECT_EQ(UserTreeDelegate::OverlayName(Row(ana)), "overlay-ignore0.png");
}

TEST_F(UserTreeTest, AltSpaceTicksTheFocusedUserButNotAGroup) {
    TBasicUserData* ana = users.FindUser("PCA");
    Focus(Row(ana));
    tree->ToggleFocusedCheck();
    EXPECT_TRUE(ana->checked);
    EXPECT_EQ(Row(ana).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // One of the two members is ticked, so the group's own box is half set. Ticking ana alone must
    // not reach bob.
    EXPECT_EQ(GroupRow("Friends").data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);

    Focus(GroupRow("Work"));
    tree->ToggleFocusedCheck();
    // Focusing a group and toggling leaves its members and its own box as they were.
    EXPECT_FALSE(users.FindUser("PCC")->checked);
    EXPECT_EQ(GroupRow("Work").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    Focus(Row(ana));
    tree->ToggleFocusedCheck();
    EXPECT_FALSE(ana->checked);
}

TEST_F(UserTreeTest, RenameInPlaceIsCutToThirtyCharactersAndRewritesMembers) {
    tree->setFocus();
    Focus(GroupRow("Friends"));
    QTest::keyClick(tree.get(), Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Friends"); // the bare name, without the count
    // Forty characters are typed and the first thirty must remain, which is the ten letters three
    // times over. The old name does not survive in front of them, so typing replaces the text the
    // editor opened with.
    const QString typed = QString("abcdefghij").repeated(4);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);

    // The editor hands its text over after the key press.
    const QString name = typed.left(30);
    ASSERT_TRUE(WaitFor([&] { return users.FindGroup(name) != nullptr; }));
    EXPECT_EQ(users.FindGroup("Friends"), nullptr);
    // The members' stored groups must follow the new name, or they would still point at a group
    // that no longer exists.
    EXPECT_EQ(core.settings().GetSetting(SettingId::UserGroup, "ana_PCA"), name);
    EXPECT_EQ(UserTreeDelegate::RowText(GroupRow(name)), name + "  [2]");
}

TEST_F(UserTreeTest, RenameOnAUserOpensNoEditor) {
    Focus(Row(users.FindUser("PCA")));
    // Both ways in are tried, the method and the F2 key, and neither may open an editor on a user
    // row.
    tree->RenameFocusedGroup();
    QTest::keyClick(tree.get(), Qt::Key_F2);
    EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr);
}

TEST_F(UserTreeTest, DropMovesTheSelectedUserIntoTheTargetGroup) {
    TBasicUserData* ana = users.FindUser("PCA");
    Focus(Row(ana));
    // No QDrag is started here to take over the data, so the test owns it and must keep it alive
    // until the drop has been handled.
    std::unique_ptr<QMimeData> data(tree->DragData());
    ASSERT_NE(data, nullptr);

    // The position is in viewport coordinates, which is why the events go to the viewport and not
    // to the tree itself.
    const QPoint at = tree->visualRect(GroupRow("Work")).center();
    // Enter, move and drop are sent in the order of a real drag. The accepted move shows that the
    // row is a valid target before anything is dropped.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);

    EXPECT_EQ(GroupOf("PCA"), "Work");
    // The move must also be stored, because the setting decides the user's group when he is added
    // again.
    EXPECT_EQ(core.settings().GetSetting(SettingId::UserGroup, "ana_PCA"), "Work");
    EXPECT_EQ(UserTreeDelegate::RowText(GroupRow("Work")), "Work  [2]");
    // The dragged user keeps the focus in its new place.
    EXPECT_EQ(tree->FocusedUser(), ana);
}

TEST_F(UserTreeTest, DropOutsideTheRowsMovesNothing) {
    Focus(Row(users.FindUser("PCA")));
    std::unique_ptr<QMimeData> data(tree->DragData());
    const QPoint below(10, tree->viewport()->height() - 2);
    // Makes sure the point really lies below the last row. With more rows or a lower window it
    // would hit one, and the test would check something else.
    ASSERT_FALSE(tree->indexAt(below).isValid());
    QDropEvent drop(below, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_EQ(GroupOf("PCA"), "Friends");
}

TEST_F(UserTreeTest, ExpansionFocusAndSelectionSurviveAResort) {
    tree->collapse(GroupRow("Work"));
    // Collapsing in the view is written to the settings under the group's name.
    EXPECT_FALSE(core.settings().GetBool(SettingId::GroupExpanded, "Work"));
    TBasicUserData* bob = users.FindUser("PCB");
    Focus(Row(bob));

    // A new sort key, a reversed group order and an added user each disturb the rows while bob has
    // the focus.
    users.ChooseSortKey(UnitUserList::ByComputer);
    users.SetGroupOrder(true);
    Add("dora", "PCD", "Friends");

    // Descending order gives Work, VelkChat, Friends, so the row that used to be last now comes
    // first.
    EXPECT_EQ(tree->listModel().index(0, 0).data(Qt::EditRole).toString(), "Work"); // re-sorted
    EXPECT_FALSE(tree->isExpanded(GroupRow("Work")));
    EXPECT_TRUE(tree->isExpanded(GroupRow("Friends")));
    EXPECT_TRUE(tree->isExpanded(GroupRow("VelkChat")));
    EXPECT_EQ(tree->FocusedUser(), bob);
    EXPECT_TRUE(tree->selectionModel()->isSelected(Row(bob)));
}

TEST_F(UserTreeTest, AltKeysWalkUsersAcrossGroupsAndOpenOrCloseGroups) {
    // Groups in order: Friends (ana, bob), VelkChat (PC0's and PC1's nicks), Work (carl).
    Focus(GroupRow("Work"));
    tree->CollapseFocusedGroup();
    EXPECT_FALSE(tree->isExpanded(GroupRow("Work")));
    EXPECT_FALSE(core.settings().GetBool(SettingId::GroupExpanded, "Work"));
    tree->ExpandFocusedGroup();
    EXPECT_TRUE(tree->isExpanded(GroupRow("Work")));
    // Closed again on purpose, so that the walk below arrives at a closed group.
    tree->CollapseFocusedGroup();

    Focus(Row(users.FindUser("PCB")));
    tree->FocusNextUser(); // leaves Friends
    EXPECT_EQ(users.GroupOf(tree->FocusedUser())->data.displayName, "VelkChat");
    // The first step from bob reached the first user of VelkChat. This one goes to the second, and
    // the next leaves the group for carl.
    tree->FocusNextUser();
    tree->FocusNextUser(); // enters the closed Work group, which opens
    EXPECT_EQ(tree->FocusedUser(), users.FindUser("PCC"));
    EXPECT_TRUE(tree->isExpanded(GroupRow("Work")));
    tree->FocusNextUser(); // the last user: stays
    EXPECT_EQ(tree->FocusedUser(), users.FindUser("PCC"));

    Focus(GroupRow("VelkChat"));
    tree->FocusPreviousUser(); // from a group: the last user above it
    EXPECT_EQ(tree->FocusedUser(), users.FindUser("PCB"));
    EXPECT_EQ(tree->FocusedDisplayName(), "bob");
}

TEST_F(UserTreeTest, DoubleClickRunsTheDefaultAction) {
    TBasicUserData* ana = users.FindUser("PCA");
    QSignalSpy messages(tree.get(), &UserTree::privateMessageRequested);
    const QPoint at = tree->visualRect(Row(ana)).center();

    // The setting is changed while the tree is open, so it must be read at the moment of the
    // click.
    core.settings().SetSetting(kDefaultActionSetting, 0);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).value<TBasicUserData*>(), ana);
    // Pages are found by the user's reply address; -1 means that no chat page was opened.
    EXPECT_EQ(core.pages().IndexOfKey(ana->replyAddress), -1);

    core.settings().SetSetting(kDefaultActionSetting, 1);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The count is still one, so the chat action did not emit the signal as well.
    EXPECT_EQ(messages.count(), 1);
    const int page = core.pages().IndexOfKey(ana->replyAddress);
    ASSERT_GE(page, 0);
    EXPECT_EQ(core.pages().Page(page).caption, "ana");

    // A group does nothing.
    const int pages = core.pages().Count();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->visualRect(GroupRow("Work")).center());
    EXPECT_EQ(core.pages().Count(), pages);
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(UserTreeTest, HeaderRefreshesAndTheSortMenuChoosesKeyAndGroupOrder) {
    // The refresh time must be unset at first, or the click on the header would prove nothing.
    ASSERT_FALSE(core.mainTimer().LastRefreshPing.isValid());
    QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_TRUE(core.mainTimer().LastRefreshPing.isValid());

    QMenu& sort = tree->sortMenu();
    sort.findChild<QAction*>("Comp1")->trigger();
    EXPECT_EQ(users.SortType(), 1);
    // Choosing another key sets it, and choosing the same key again reverses it: the sort type
    // goes from 1 to 5, four higher for the opposite direction.
    sort.findChild<QAction*>("Comp1")->trigger();
    EXPECT_EQ(users.SortType(), 5); // same key: the direction flips
    sort.findChild<QAction*>("GrDesc")->trigger();
    EXPECT_EQ(tree->listModel().index(0, 0).data(Qt::EditRole).toString(), "Work");
    // The menu is never really shown here, so the signal is sent by hand to bring its check marks
    // up to date before they are read.
    Q_EMIT sort.aboutToShow();
    EXPECT_TRUE(sort.findChild<QAction*>("Comp1")->isChecked());
    EXPECT_TRUE(sort.findChild<QAction*>("GrDesc")->isChecked());
    EXPECT_FALSE(sort.findChild<QAction*>("Nume1")->isChecked());
}

TEST_F(UserTreeTest, TypingOnTheListGoesToTheInputButSpaceTicks) {
    QSignalSpy typed(tree.get(), &UserTree::typedToInput);
    TBasicUserData* ana = users.FindUser("PCA");
    Focus(Row(ana));
    QTest::keyClick(tree.get(), Qt::Key_H);
    QTest::keyClick(tree.get(), Qt::Key_Space);
    // Three keys are pressed but only the plain H is passed on. Space ticks the focused user
    // instead, and a key held with Ctrl is not text for the input.
    QTest::keyClick(tree.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toString(), "h");
    EXPECT_TRUE(ana->checked);
}

} // namespace
