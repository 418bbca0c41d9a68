/*
 * Checks UserListModel as a view sees it: the groups are top-level rows, their users are child
 * rows, and roles give the texts and states. Changes made on the list must arrive as model
 * signals, and edits made through setData must reach the list and the settings. The last test
 * covers the wrapping of long texts by itself.
 */
#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/messagefilter.h"
#include "presence/unituserlist.h"
#include "presence/usergroupcommands.h"
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The model refers to the list, so it is declared after it and destroyed first. Each user gets the
// reply address "r-" plus the computer, which a later RemoveUser has to repeat, as in "r-PC2".
struct UserListModelTest : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    UnitUserList list{settings, catalogue, filter};
    UserListModel model{list, catalogue};

    TBasicUserData* Add(const QString& nick, const QString& computer, const QString& message = {}) {
        return list.AddUser(nick, computer, "1", "2", "r-" + computer, "10.0.0.7", message, "logon");
    }
};

TEST_F(UserListModelTest, StaysConsistentThroughEveryKindOfChange) {
    // The tester checks the model again whenever it signals a change and aborts on the first
    // inconsistency. It has to exist before the first arrival to follow all the steps.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    settings.SetSetting(SettingId::UserGroup, "Friends", "Bob_PC2");
    Add("Ana", "PC1");
    Add("Bob", "PC2");
    Add("Ana", "PC3");
    list.GroupCommands().NewGroup("Empty");
    list.GroupCommands().SetChecked(list.FindUser("PC1"), true);
    list.GroupCommands().SetExpanded(list.FindGroup("Friends"), false);
    list.GroupCommands().MoveToGroup(list.FindUser("PC3"), "Friends");
    list.GroupCommands().DropNodes({&list.FindGroup("Friends")->data}, &list.FindGroup("Empty")->data);
    list.GroupCommands().RenameGroup(list.FindGroup("Friends"), "Pals");
    list.ChooseSortKey(UnitUserList::ByComputer);
    list.RemoveUser("PC2", "r-PC2");
    // No one is confirmed after this, so the sweep empties the list and the next arrival starts
    // from no rows at all.
    list.MarkAllUnconfirmed();
    list.SweepUnconfirmed();
    Add("Cid", "PC4");
    list.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(UserListModelTest, RowsAndRoles) {
    // The state is stored under the group's name before the first arrival creates that group,
    // which then starts collapsed.
    settings.SetSetting(SettingId::GroupExpanded, false, "VelkChat");
    Add("Ana", "PC1", "  Out for lunch  ");
    Add("Ana", "PC2");
    TBasicUserData* bob = Add("Bob", "PC3");
    list.ToggleIgnoreAll(bob);
    list.FilterNick(bob);

    ASSERT_EQ(model.rowCount(), 1);
    // Indexes are taken only after the last arrival, because a change of rows resets the model and
    // makes older indexes invalid.
    const QModelIndex group = model.index(0, 0);
    ASSERT_EQ(model.rowCount(group), 3);
    const QModelIndex ana = model.index(0, 0, group);
    const QModelIndex bobRow = model.index(2, 0, group);
    EXPECT_EQ(model.parent(ana), group);
    EXPECT_EQ(model.NodeAt(bobRow), bob);
    EXPECT_EQ(model.IndexOf(bob), bobRow);

    EXPECT_EQ(group.data().toString(), "VelkChat  [3]");
    // The display text carries the user count, but the edit text is the bare name, so an editor
    // does not put "[3]" into a rename.
    EXPECT_EQ(group.data(Qt::EditRole).toString(), "VelkChat");
    EXPECT_EQ(group.data(Qt::ToolTipRole).toString(), "VelkChat\rUtilizatori:3");
    EXPECT_TRUE(group.data(UserListModel::IsGroupRole).toBool());
    EXPECT_FALSE(group.data(UserListModel::ExpandedRole).toBool());
    EXPECT_EQ(group.data(UserListModel::ImageStateRole).toInt(), -1);

    EXPECT_EQ(ana.data().toString(), "Ana_PC1");
    EXPECT_EQ(ana.data(Qt::ToolTipRole).toString(),
              "Nume-- Ana\rComputer-- PC1\rLogon-- logon\rIP : 10.0.0.7\r\rMesaj-- Out for lunch");
    // Mode 2 with a third AddUser argument of 1 gives (2 - 1) + 3 * 1 = 4.
    EXPECT_EQ(ana.data(UserListModel::ImageStateRole).toInt(), 4);
    EXPECT_EQ(ana.data(UserListModel::ComputerRole).toString(), "PC1");
    EXPECT_EQ(ana.data(UserListModel::IgnoreStateRole).toInt(), -1);
    EXPECT_FALSE(ana.data(UserListModel::IsFilteredRole).toBool());
    EXPECT_EQ(bobRow.data(UserListModel::IgnoreStateRole).toInt(), 1);
    EXPECT_TRUE(bobRow.data(UserListModel::IsFilteredRole).toBool());

    EXPECT_TRUE(model.flags(group) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(ana) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(ana) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Utilizatori:3");
}

TEST_F(UserListModelTest, CheckBoxesAndGroupRename) {
    Add("Ana", "PC1");
    Add("Bob", "PC2");
    const QModelIndex group = model.index(0, 0);
    const QModelIndex ana = model.index(0, 0, group);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The user's own row must be signalled first. The group's box is derived from its users, so
    // one checked out of two makes it partly checked.
    ASSERT_TRUE(model.setData(ana, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(list.FindUser("PC1")->checked);
    EXPECT_EQ(ana.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(group.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), ana);

    // Checking the group checks every user; unchecking clears them again.
    ASSERT_TRUE(model.setData(group, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(list.CheckedUsers().size(), 2);
    EXPECT_EQ(group.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_TRUE(model.setData(group, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(list.CheckedUsers().isEmpty());

    EXPECT_FALSE(model.setData(group, "   ", Qt::EditRole));
    EXPECT_FALSE(model.setData(ana, "NewName", Qt::EditRole));
    // The rename trims the name and also writes it as the stored group of the users inside. Blank
    // names and edits of a user row are refused above.
    ASSERT_TRUE(model.setData(group, " Team ", Qt::EditRole));
    EXPECT_EQ(model.index(0, 0).data().toString(), "Team  [2]");
    EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, "Ana_PC1"), "Team");
}

TEST_F(UserListModelTest, UserChangesAndCountReachTheView) {
    TBasicUserData* ana = Add("Ana", "PC1");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    // Writing the field alone tells the view nothing; NotifyChanged turns it into a dataChanged
    // for that row.
    ana->modeMessage = "Busy";
    list.NotifyChanged(ana);
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.IndexOf(ana));
    Add("Bob", "PC2");
    EXPECT_EQ(header.size(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Utilizatori:2");
}

TEST_F(UserListModelTest, WrapText) {
    // A line holds up to 40 characters and breaks at the last blank or full stop that fits; the
    // blank is dropped, the full stop stays. "The quick brown fox jumps over the lazy" has 39, and
    // "dog" would no longer fit. A word with no break in reach runs on to its next one, as the 53
    // characters up to "z." do. An empty text still gives one empty line, and "\r\n" counts as a
    // single break.
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"Short message", {"Short message"}},
        {QString(40, 'a'), {QString(40, 'a')}},
        {QString(40, 'a') + " b", {QString(40, 'a'), "b"}},
        {"The quick brown fox jumps over the lazy dog again and again",
         {"The quick brown fox jumps over the lazy", "dog again and again"}},
        {"Gone fishing.Back at five in the afternoon, maybe later",
         {"Gone fishing.Back at five in the", "afternoon, maybe later"}}, // the later blank wins
        {"I am away now.Back-tomorrow-morning-at-nine-thirty",
         {"I am away now.", "Back-tomorrow-morning-at-nine-thirty"}}, // the full stop is the last break
        {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.next part",
         {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.", "next part"}}, // a long word stays whole
        {"www.example.com/a/very/long/address/that/goes/on/and/on",
         {"www.example.", "com/a/very/long/address/that/goes/on/and/on"}},
        {"line one\r\nline two", {"line one", "line two"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserListModel::WrapText(c.text), c.lines) << c.text.toStdString();
}

} // namespace
