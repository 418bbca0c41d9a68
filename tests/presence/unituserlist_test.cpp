/*
 * Checks UnitUserList and its group commands together with Settings, Catalogue and MessageFilter
 * objects. Users come in through AddUser, are put into groups by the stored settings, sorted,
 * shown with their computer when nicks clash, and removed by address or by a sweep. The fixture
 * prints the list as one line of text, so a test compares the whole order of groups and users at
 * once. Many tests are a chain of calls on one list: a step and its expected layout start from
 * what the step before left.
 */
#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/messagefilter.h"
#include "presence/unituserlist.h"
#include "presence/usergroupcommands.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct NewUser {
    QString nick;
    QString computer;
    QString logon = QStringLiteral("logon");
    QString mode = QStringLiteral("1");
    QString ip = QStringLiteral("10.0.0.1");
    QString reply = QStringLiteral("10.0.0.1");
    QString zzzz = QStringLiteral("0");
};

// Members are built in declaration order and destroyed in reverse. The filter takes the settings,
// and the list takes settings, catalogue and filter, so the list must stay last. It is held by
// pointer so that a test can swap in an empty one under the same settings.
struct UnitUserListTest : ::testing::Test {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    MessageFilter filter{settings};
    std::unique_ptr<UnitUserList> list = std::make_unique<UnitUserList>(settings, catalogue, filter);

    // AddUser takes its strings in another order than NewUser holds them: zzzz and mode come
    // early, and the reply address comes before the IP. All are strings, so a swap would still
    // compile.
    TBasicUserData* Add(const NewUser& u) {
        return list->AddUser(u.nick, u.computer, u.zzzz, u.mode, u.reply, u.ip, QStringLiteral("msg"),
                             u.logon);
    }
    TBasicUserData* Add(const QString& nick, const QString& computer) { return Add(NewUser{nick, computer}); }

    // "Group[user,user] Group[...]" with display names, in list order.
    QString Layout() const {
        QStringList groups;
        for (const auto& group : list->Groups()) {
            QStringList users;
            for (const auto& user : group->users)
                users << user->displayName;
            groups << group->data.displayName + QLatin1Char('[') + users.join(QLatin1Char(',')) +
                          QLatin1Char(']');
        }
        return groups.join(QLatin1Char(' '));
    }

    // Groups and users carry the same data type, so one lookup serves commands that accept either.
    // A user must be asked for by the name shown now, such as "Ana_PC1" while two users are called
    // Ana.
    TBasicUserData* Node(const QString& name) const {
        if (UnitUserList::Group* group = list->FindGroup(name))
            return &group->data;
        return list->FindUserByDisplayName(name);
    }
};

// Holders of a shared nick are shown as nick_computer, and the last one left gets the plain nick
// back. A removal counts only if the reply address matches as well as the computer.
TEST_F(UnitUserListTest, SharedNickShowsComputerUntilOneHolderLeaves) {
    Add(NewUser{"Ana", "PC1", "l", "1", "10.0.0.1", "r1"});
    Add(NewUser{"Ana", "PC2", "l", "1", "10.0.0.2", "r2"});
    Add("Bob", "PC3");
    EXPECT_EQ(Layout(), "VelkChat[Ana_PC1,Ana_PC2,Bob]");

    list->RemoveUser("PC2", "wrong address");
    EXPECT_EQ(list->UserCount(), 3);
    list->RemoveUser("PC2", "r2");
    EXPECT_EQ(Layout(), "VelkChat[Ana,Bob]");

    // The sweep is a departure too.
    Add(NewUser{"Ana", "PC4", "l", "1", "10.0.0.4", "r4"});
    list->MarkAllUnconfirmed();
    list->FindUser("PC1")->unconfirmed = false;
    list->FindUser("PC3")->unconfirmed = false;
    list->SweepUnconfirmed();
    EXPECT_EQ(Layout(), "VelkChat[Ana,Bob]");
    EXPECT_EQ(list->FindUser("PC1")->displayName, "Ana");

    // "Ana" sorts before "Ana0", "Ana_PC1" after it: the renamed holder moves too.
    Add("Ana0", "PC5");
    // The second Ana turns the first into "Ana_PC1". As '0' (0x30) comes before '_' (0x5F), that
    // user has to move from before "Ana0" to after it.
    Add("Ana", "PC6");
    EXPECT_EQ(Layout(), "VelkChat[Ana0,Ana_PC1,Ana_PC6,Bob]");
}

// A sender is looked up by computer, and the stored display name is used only if the IP agrees or
// is left empty. Otherwise the name is built from the given nick, with the IP for a computer known
// at another address and with the computer for an unknown one.
TEST_F(UnitUserListTest, SenderDisplayName) {
    Add(NewUser{"Ana", "PC1", "l", "1", "10.0.0.1", "r1"});
    Add(NewUser{"Ana", "PC2", "l", "1", "10.0.0.2", "r2"});
    struct Case {
        QString nick, computer, ip, expected;
    } cases[] = {
        {"Ana", "PC1", "10.0.0.1", "Ana_PC1"},        // found, same IP: its display name
        {"Ana", "PC1", "", "Ana_PC1"},                // no IP given
        {"Anna", "PC1", "10.0.0.9", "Anna_10.0.0.9"}, // found with another IP: the given nick and the IP
        {"Zed", "PC9", "10.0.0.1", "Zed_PC9"},        // unknown computer
    };
    for (const Case& c : cases)
        EXPECT_EQ(list->SenderDisplayName(c.nick, c.computer, c.ip), c.expected) << c.nick.toStdString();
}

// A stored group has the key nick_computer, so "Bob_PC9" puts Bob into Friends when he arrives.
// Users without an entry go to the default group.
TEST_F(UnitUserListTest, GroupFromSettingsIsCreatedOnArrivalWithoutGrowingTheDocument) {
    settings.SetSetting(SettingId::UserGroup, "Friends", "Bob_PC9");
    settings.SetSetting(SettingId::DefaultGroup, "Office");
    Add("Bob", "PC9");
    Add("Ana", "PC1");
    Add("Zed", "PC2");
    EXPECT_EQ(Layout(), "Friends[Bob] Office[Ana,Zed]");
    EXPECT_EQ(list->GroupOf(list->FindUser("PC9"))->data.displayName, "Friends");

    // Strangers' names only read the document.
    const QByteArray xml = settings.ToXml();
    EXPECT_FALSE(xml.contains("Ana_PC1")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("Zed_PC2"));
}

// Ignore switches are stored under nick_computer_logon, here "p_PC1_l", and are set before the
// user arrives so that AddUser can pick them up. An ignoreState of 0 stands for the private
// switch, 1 for the one that ignores all, and -1 for neither.
TEST_F(UnitUserListTest, AddUserTakesIgnoreAndImageState) {
    settings.SetSetting(SettingId::IgnorePrivate, true, "p_PC1_l");
    settings.SetSetting(SettingId::IgnoreAll, true, "a_PC2_l");
    settings.SetSetting(SettingId::IgnorePrivate, true, "b_PC3_l");
    settings.SetSetting(SettingId::IgnoreAll, true, "b_PC3_l");
    // For digits in range the expected image is (mode - 1) + 3 * zzzz: mode 3 with zzzz 1 gives 2
    // + 3 = 5, and mode 2 with zzzz 0 gives 1. The out-of-range digits and the empty strings give
    // 0.
    struct Case {
        NewUser user;
        int imageState, ignoreState;
    } cases[] = {
        {{"p", "PC1", "l", "1", "", "", "0"}, 0, 0},
        {{"a", "PC2", "l", "3", "", "", "1"}, 5, 1},
        {{"b", "PC3", "l", "2", "", "", "0"}, 1, 0}, // private wins when both are set
        {{"n", "PC4", "l", "2", "", "", "1"}, 4, -1},
        {{"x", "PC5", "l", "9", "", "", "7"}, 0, -1}, // nonsense digits still give a valid icon
        {{"y", "PC6", "l", "", "", "", ""}, 0, -1},
    };
    for (const Case& c : cases) {
        const TBasicUserData* user = Add(c.user);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->imageState, c.imageState) << c.user.nick.toStdString();
        EXPECT_EQ(user->ignoreState, c.ignoreState) << c.user.nick.toStdString();
    }
}

// Users whose fields differ in every key: the expected orders are easy to read off.
TEST_F(UnitUserListTest, SortMenuChoosesKeyAndDirection) {
    Add(NewUser{"carl", "B-pc", "zz", "2"});
    Add(NewUser{"Anna", "c-pc", "yy", "3"});
    Add(NewUser{"bob", "a-PC", "xx", "1"});
    EXPECT_EQ(Layout(), "VelkChat[Anna,bob,carl]");

    // The sort type is the key (0 to 3) plus 4 when descending. Choosing the current key flips the
    // direction, while another key keeps it: ByMode after 6 gives 3 + 4 = 7, and ByMode again
    // gives 3. Each result builds on the one before, so the order of the steps matters.
    struct Step {
        UnitUserList::SortKey key;
        int sortType;
        QString layout;
    } steps[] = {
        {UnitUserList::ByComputer, 1, "VelkChat[bob,carl,Anna]"},
        {UnitUserList::ByComputer, 5, "VelkChat[Anna,carl,bob]"}, // same key: descending
        {UnitUserList::ByLogon, 6, "VelkChat[carl,Anna,bob]"},    // other key: stays descending
        {UnitUserList::ByMode, 7, "VelkChat[Anna,carl,bob]"},
        {UnitUserList::ByMode, 3, "VelkChat[bob,carl,Anna]"},
        {UnitUserList::ByDisplayName, 0, "VelkChat[Anna,bob,carl]"},
    };
    for (const Step& step : steps) {
        list->ChooseSortKey(step.key);
        EXPECT_EQ(list->SortType(), step.sortType);
        EXPECT_EQ(settings.GetInt(SettingId::SortType), step.sortType);
        EXPECT_EQ(Layout(), step.layout) << step.sortType;
    }
}

TEST_F(UnitUserListTest, ComparisonFoldsOnlyAsciiLetters) {
    // Upper-case folding puts "_" and "[" after the letters; other characters keep their code point order.
    for (const char* nick : {"\xC3\xA4rger", "_x", "Zed", "bob", "[a]", "Alice", "\xC3\x84rger", "alicE"})
        Add(QString::fromUtf8(nick), QString::fromUtf8(nick) + "-pc");
    // Alice and alicE are equal once folded and so keep their order of arrival. The two umlauts
    // are not folded: U+00C4 goes before U+00E4 although it was added later.
    EXPECT_EQ(Layout(), QString::fromUtf8("VelkChat[Alice,alicE,bob,Zed,[a],_x,\xC3\x84rger,\xC3\xA4rger]"));
}

TEST_F(UnitUserListTest, GroupsSortByNameInTheirOwnDirection) {
    // The three users share the nick "u", so they are shown with their computer, which is also the
    // name of their group.
    for (const char* group : {"beta", "Alpha", "gamma"})
        settings.SetSetting(SettingId::UserGroup, group, QStringLiteral("u_%1").arg(group));
    for (const char* group : {"beta", "Alpha", "gamma"})
        Add("u", group);
    EXPECT_EQ(Layout(), "Alpha[u_Alpha] beta[u_beta] gamma[u_gamma]");
    list->SetGroupOrder(true);
    EXPECT_EQ(Layout(), "gamma[u_gamma] beta[u_beta] Alpha[u_Alpha]");
    EXPECT_EQ(settings.GetInt(SettingId::SortTypeGroup), 1);
    list->SetGroupOrder(false);
    EXPECT_EQ(Layout(), "Alpha[u_Alpha] beta[u_beta] gamma[u_gamma]");
}

// Sorting after every arrival must give exactly what a stable sort of the arrivals gives, ties (names equal
// but for the letter case) included, for every sort type and group order.
TEST_F(UnitUserListTest, InsertionMatchesAStableSortOfTheArrivals) {
    QRandomGenerator random(4711);
    // So small an alphabet gives many names that differ only in case, and those are the ties this
    // test needs. '_' and '[' come after the letters only when folding goes to upper case.
    const QString letters = QStringLiteral("aAbB_[");
    const auto word = [&](int maxLength) {
        QString text;
        const int length = 1 + random.bounded(maxLength);
        for (int i = 0; i < length; ++i)
            text += letters[random.bounded(letters.size())];
        return text;
    };
    // Exact nicks and computers are unique, so display names never change under the sort.
    std::vector<NewUser> arrivals;
    QStringList nicks, computers;
    // One to four of six characters make 1554 different words, plenty for 300 unique ones, so the
    // loop ends although it drops repeats.
    while (arrivals.size() < 300) {
        // A separate IP for each user keeps the limit per address out of this test.
        NewUser u{word(4), word(4), word(2), QString::number(1 + random.bounded(3)),
                  QString("10.0.1.%1").arg(arrivals.size())};
        if (nicks.contains(u.nick) || computers.contains(u.computer))
            continue;
        nicks << u.nick;
        computers << u.computer;
        arrivals.push_back(u);
    }
    // "g" and "G" are separate groups that tie when sorted, so the order in which they were
    // created shows in the result.
    const QStringList groupNames = {"g", "G", "h", "VelkChat"};
    for (const NewUser& u : arrivals)
        settings.SetSetting(SettingId::UserGroup, groupNames[random.bounded(groupNames.size())],
                            u.nick + "_" + u.computer);

    const auto upper = [](const QString& s) {
        QString out = s;
        for (QChar& c : out)
            if (c >= 'a' && c <= 'z')
                c = QChar(c.unicode() - 32);
        return out;
    };
    for (int sortType = 0; sortType < 8; ++sortType) {
        for (int groupOrder = 0; groupOrder < 2; ++groupOrder) {
            settings.SetSetting(SettingId::SortType, sortType);
            settings.SetSetting(SettingId::SortTypeGroup, groupOrder);
            list = std::make_unique<UnitUserList>(settings, catalogue, filter);
            // Groups in order of creation, users in order of arrival, then stable-sorted.
            std::vector<std::pair<QString, std::vector<const NewUser*>>> expected;
            for (const NewUser& u : arrivals) {
                ASSERT_NE(Add(u), nullptr);
                // Two users can share a key: nick "a_" on "b" and nick "a" on "_b" both give
                // "a__b", and the later entry wins. Reading the group back from the settings keeps
                // the expected side right in that case.
                const QString group = settings.GetSetting(SettingId::UserGroup, u.nick + "_" + u.computer);
                auto it =
                    std::find_if(expected.begin(), expected.end(), [&](auto& e) { return e.first == group; });
                if (it == expected.end())
                    it = expected.emplace(expected.end(), group, std::vector<const NewUser*>{});
                it->second.push_back(&u);
            }
            // The remainder picks the key: sort type 5 gives 5 % 4 = 1, the computer, and is
            // descending because it is at least 4.
            const auto field = [&](const NewUser* u) {
                switch (sortType % 4) {
                case 1:
                    return upper(u->computer);
                case 2:
                    return upper(u->logon);
                case 3:
                    return u->mode;
                default:
                    return upper(u->nick);
                }
            };
            const bool descending = sortType >= 4;
            // Descending order swaps the operands instead of reversing the sorted result. Equal
            // names thus keep their order of creation in both directions, where a reversal would
            // turn them round.
            std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                return groupOrder ? upper(b.first) < upper(a.first) : upper(a.first) < upper(b.first);
            });
            QStringList want;
            for (auto& [group, users] : expected) {
                std::stable_sort(users.begin(), users.end(), [&](const NewUser* a, const NewUser* b) {
                    return descending ? field(b) < field(a) : field(a) < field(b);
                });
                QStringList names;
                for (const NewUser* u : users)
                    names << u->nick;
                want << group + "[" + names.join(",") + "]";
            }
            ASSERT_EQ(Layout(), want.join(" ")) << "sort type " << sortType << ", group order " << groupOrder;
        }
    }
}

// After a change that breaks the order (a drop, a new mode), the next arrival sorts the whole list again.
TEST_F(UnitUserListTest, ArrivalAfterABrokenOrderSortsEverything) {
    settings.SetSetting(SettingId::SortType, static_cast<int>(UnitUserList::ByMode));
    Add(NewUser{"a", "PC1", "l", "1"});
    Add(NewUser{"b", "PC2", "l", "2"});
    Add(NewUser{"c", "PC3", "l", "3"});
    TBasicUserData* a = list->FindUser("PC1");
    a->mode = "3";
    list->NotifyChanged(a);
    EXPECT_EQ(Layout(), "VelkChat[a,b,c]"); // a mode change alone does not re-sort
    // The whole list is sorted by mode with ties kept: a3, b2, c3 and the new d2 become b2, d2,
    // a3, c3. Placing only d would leave a in front of b.
    Add(NewUser{"d", "PC4", "l", "2"});
    EXPECT_EQ(Layout(), "VelkChat[b,d,a,c]");

    // The drop puts c right below b, out of mode order. The next sort keeps ties as they stand, so
    // c now comes out before a, where it stood after it before.
    list->GroupCommands().DropNodes({list->FindUser("PC3")}, list->FindUser("PC2"));
    EXPECT_EQ(Layout(), "VelkChat[b,c,d,a]");
    Add(NewUser{"e", "PC5", "l", "1"});
    EXPECT_EQ(Layout(), "VelkChat[e,b,d,c,a]");
}

TEST_F(UnitUserListTest, SweepRemovesUnconfirmedUsersAndEmptyGroups) {
    settings.SetSetting(SettingId::UserGroup, "Friends", "Bob_PC2");
    Add(NewUser{"Ana", "PC1", "ana", "1", "10.0.0.1", "r1"});
    Add(NewUser{"Bob", "PC2", "bob", "1", "10.0.0.2", "r2"});
    Add(NewUser{"Cid", "PC3", "cid", "1", "10.0.0.3", "r3"});
    // Names are trimmed before they are compared, so the second "Empty" is a duplicate, and a
    // blank name is refused. The new group goes to the end without being sorted in.
    ASSERT_TRUE(list->GroupCommands().NewGroup("  Empty  "));
    EXPECT_FALSE(list->GroupCommands().NewGroup("Empty"));
    EXPECT_FALSE(list->GroupCommands().NewGroup("   "));
    EXPECT_EQ(Layout(), "Friends[Bob] VelkChat[Ana,Cid] Empty[]");

    QSignalSpy counts(list.get(), &UnitUserList::userCountChanged);
    list->MarkAllUnconfirmed();
    list->FindUser("PC1")->unconfirmed = false; // its PONG came
    // The sweep returns copies in list order, Friends before VelkChat, so the data of users that
    // are gone can still be read. Groups left without users go too, even one that never had any.
    // Two departures make a single count signal.
    const QList<TBasicUserData> removed = list->SweepUnconfirmed();

    EXPECT_EQ(Layout(), "VelkChat[Ana]");
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].nick, "Bob");
    EXPECT_EQ(removed[0].computer, "PC2");
    EXPECT_EQ(removed[0].logon, "bob");
    EXPECT_EQ(removed[0].replyAddress, "r2");
    EXPECT_EQ(removed[1].nick, "Cid");
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 1);
    EXPECT_EQ(counts[0][1].toString(), "Utilizatori:1");

    // Nothing left to remove: nothing happens.
    EXPECT_TRUE(list->SweepUnconfirmed().isEmpty());
    EXPECT_EQ(counts.size(), 1);
}

TEST_F(UnitUserListTest, RenamedGroupIsFoundAgainAfterARestart) {
    Add("Ana", "PC1");
    Add("Bob", "PC2");
    settings.SetSetting(SettingId::UserGroup, "Other", "Cid_PC3");
    Add("Cid", "PC3");
    UnitUserList::Group* group = list->FindGroup("VelkChat");

    EXPECT_FALSE(list->GroupCommands().RenameGroup(group, "   "));
    EXPECT_FALSE(list->GroupCommands().RenameGroup(group, "Other")); // names stay unique
    ASSERT_TRUE(list->GroupCommands().RenameGroup(group, "   The people of the second floor, east wing  "));
    const QString renamed = "The people of the second floor"; // 30 characters
    EXPECT_EQ(group->data.displayName, renamed);

    // Only the XML passes from the old settings to the new, so the rename must have been stored
    // there. The users come back in another order, which must not change their groups.
    Settings reloaded(clock);
    ASSERT_TRUE(reloaded.LoadXml(settings.ToXml()));
    UnitUserList again(reloaded, catalogue, filter);
    for (const char* computer : {"PC2", "PC1", "PC3"}) {
        const TBasicUserData* user = list->FindUser(computer);
        again.AddUser(user->nick, user->computer, "0", "1", "", "", "", user->logon);
    }
    ASSERT_NE(again.FindGroup(renamed), nullptr);
    EXPECT_EQ(again.FindGroup(renamed)->users.size(), 2u);
    EXPECT_EQ(again.GroupOf(again.FindUser("PC3"))->data.displayName, "Other");
}

TEST_F(UnitUserListTest, MoveToGroupAndMoveCheckedUsers) {
    // Both places of %1 take the name: "a1" gets the key "a1_pca1" in group A, which matches the
    // computer "pca1" it is added with below.
    for (const char* name : {"a1", "a2", "b1", "b2", "c1"})
        settings.SetSetting(SettingId::UserGroup, QString(name).left(1).toUpper(),
                            QStringLiteral("%1_pc%1").arg(name));
    for (const char* name : {"a1", "a2", "b1", "b2", "c1"})
        Add(name, QStringLiteral("pc%1").arg(name));
    ASSERT_EQ(Layout(), "A[a1,a2] B[b1,b2] C[c1]");

    for (const char* name : {"a2", "b1", "c1"})
        list->GroupCommands().SetChecked(Node(name), true);
    // b1 is checked but already in B and keeps its place, while a2 and c1 go to the end in list
    // order. C stays although it is now empty.
    list->GroupCommands().MoveCheckedUsers(list->FindGroup("B"));
    EXPECT_EQ(Layout(), "A[a1] B[b1,b2,a2,c1] C[]");
    EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, "a2_pca2"), "B");
    EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, "c1_pcc1"), "B");

    // A blank name is refused, and so is a group as the thing to move. A name that does not exist
    // yet makes a new group at the end, with the blanks trimmed off.
    EXPECT_FALSE(list->GroupCommands().MoveToGroup(Node("b2"), "  "));
    EXPECT_FALSE(list->GroupCommands().MoveToGroup(&list->FindGroup("A")->data, "B"));
    ASSERT_TRUE(list->GroupCommands().MoveToGroup(Node("b2"), " New "));
    ASSERT_TRUE(list->GroupCommands().MoveToGroup(Node("b1"), "A"));
    EXPECT_EQ(Layout(), "A[a1,b1] B[a2,c1] C[] New[b2]");
    EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, "b2_pcb2"), "New");
    EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, "b1_pcb1"), "A");
}

TEST_F(UnitUserListTest, DragAndDrop) {
    // Dropped on a group, users go to its end and groups go right below it. Dropped on a user,
    // users go right below that user. Several nodes keep the order in which they are given: a3, a1
    // on b2 gives b2, a3, a1.
    struct Case {
        QStringList nodes;
        QString target;
        QString layout;
    } cases[] = {
        {{"G1"}, "G2", "G2[b1,b2] G1[a1,a2,a3] G3[c1]"},
        {{"G3", "G1"}, "G2", "G2[b1,b2] G3[c1] G1[a1,a2,a3]"},
        {{"G1"}, "b1", "G1[a1,a2,a3] G2[b1,b2] G3[c1]"}, // group on a user stays
        {{"G1"}, "a1", "G1[a1,a2,a3] G2[b1,b2] G3[c1]"}, // not below itself
        {{"a1"}, "G2", "G1[a2,a3] G2[b1,b2,a1] G3[c1]"},
        {{"a1"}, "b1", "G1[a2,a3] G2[b1,a1,b2] G3[c1]"},
        {{"a3", "a1"}, "b2", "G1[a2] G2[b1,b2,a3,a1] G3[c1]"},
        {{"a1"}, "a1", "G1[a1,a2,a3] G2[b1,b2] G3[c1]"},
        {{"a1", "b1"}, "b1", "G1[a2,a3] G2[b1,a1,b2] G3[c1]"}, // the target among the nodes stays
        {{"a1"}, "a3", "G1[a2,a3,a1] G2[b1,b2] G3[c1]"},
        {{"c1", "G2"}, "G1", "G1[a1,a2,a3,c1] G2[b1,b2] G3[]"},
    };
    for (const Case& c : cases) {
        // Emptying both the document and the list gives each case the same start, with no stored
        // groups left from the drop before.
        settings.LoadXml("<VelkChat/>");
        list->Clear();
        for (const char* name : {"a1", "a2", "a3", "b1", "b2", "c1"}) {
            const QString group = QStringLiteral("G%1").arg(name[0] - 'a' + 1);
            settings.SetSetting(SettingId::UserGroup, group, QStringLiteral("%1_pc%1").arg(name));
            Add(name, QStringLiteral("pc%1").arg(name));
        }
        QList<TBasicUserData*> nodes;
        for (const QString& name : c.nodes)
            nodes << Node(name);
        list->GroupCommands().DropNodes(nodes, Node(c.target));
        EXPECT_EQ(Layout(), c.layout) << c.nodes.join(",").toStdString() << " on " << c.target.toStdString();
        // Every user's stored group is where it now is.
        for (const auto& group : list->Groups())
            for (const auto& user : group->users)
                EXPECT_EQ(settings.GetSetting(SettingId::UserGroup, user->nick + "_" + user->computer),
                          group->data.displayName);
    }
}

TEST_F(UnitUserListTest, IgnoreSwitchesClearEachOther) {
    TBasicUserData* user = Add(NewUser{"Ana", "PC1", "ana"});
    const QString key = "Ana_PC1_ana";
    // The steps run on one user, so each starts from the switches the one before left. Turning one
    // switch on turns the other off, and toggling the one that is on leaves both off, which is
    // state -1.
    struct Step {
        bool all; // which switch is toggled
        int state;
        bool privateOn, allOn;
    } steps[] = {
        {false, 0, true, false},   {true, 1, false, true}, {false, 0, true, false},
        {false, -1, false, false}, {true, 1, false, true}, {true, -1, false, false},
    };
    for (const Step& step : steps) {
        step.all ? list->ToggleIgnoreAll(user) : list->ToggleIgnorePrivate(user);
        EXPECT_EQ(user->ignoreState, step.state);
        EXPECT_EQ(settings.GetBool(SettingId::IgnorePrivate, key), step.privateOn);
        EXPECT_EQ(settings.GetBool(SettingId::IgnoreAll, key), step.allOn);
        EXPECT_EQ(list->IgnoresPrivate(*user), step.privateOn);
        EXPECT_EQ(list->IgnoresAll(*user), step.allOn);
    }
}

TEST_F(UnitUserListTest, FilterCommandsAddOnceAndStopRemoves) {
    TBasicUserData* ana = Add(NewUser{"Ana", "PC1", "l", "1", "10.0.0.1"});
    TBasicUserData* bob = Add(NewUser{"Bob", "PC2", "l", "1", "10.0.0.2"});
    filter.Users = {"carl"};
    // Three calls for Ana leave one nick and one IP, since an entry already there is not added
    // again. Bob is filtered by IP alone, and that is enough for IsFiltered.
    list->FilterNickIp(ana);
    list->FilterNickIp(ana);
    list->FilterNick(ana);
    list->FilterIp(bob);
    EXPECT_EQ(filter.Users, QStringList({"carl", "Ana"}));
    EXPECT_EQ(filter.IpAddresses, QStringList({"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(list->IsFiltered(*ana));
    EXPECT_TRUE(list->IsFiltered(*bob));

    filter.Users << "ANA"; // typed by hand in the options: the filter matches any case
    list->FilterStop(ana);
    EXPECT_EQ(filter.Users, QStringList({"carl"}));
    EXPECT_EQ(filter.IpAddresses, QStringList({"10.0.0.2"}));
    EXPECT_FALSE(list->IsFiltered(*ana));
    EXPECT_TRUE(list->IsFiltered(*bob));
}

TEST_F(UnitUserListTest, LookupsReturnTheFirstInListOrder) {
    // The same computer twice (a peer that came back with a new address): list order decides, not arrival.
    Add(NewUser{"zed", "PC1", "l", "1", "10.0.0.1", "r1"});
    Add(NewUser{"ann", "PC1", "l", "1", "10.0.0.1", "r2"});
    Add(NewUser{"bob", "PC2", "l", "1", "10.0.0.2", "r3"});
    ASSERT_EQ(Layout(), "VelkChat[ann,bob,zed]");
    const auto nick = [](const TBasicUserData* u) { return u ? u->nick : QStringLiteral("none"); };
    EXPECT_EQ(nick(list->FindUser("PC1")), "ann");
    // The second argument narrows the search to a reply address: r1 picks zed, while r3 belongs to
    // PC2 and finds nothing for PC1. Computer and group names must match in letter case.
    EXPECT_EQ(nick(list->FindUser("PC1", QString("r1"))), "zed");
    EXPECT_EQ(nick(list->FindUser("PC1", QString("r3"))), "none");
    EXPECT_EQ(nick(list->FindUser("pc1")), "none");
    EXPECT_EQ(nick(list->FindUserByIp("10.0.0.1")), "ann");
    EXPECT_EQ(nick(list->FindUserByAddress("r1")), "zed");
    EXPECT_EQ(nick(list->FindUserByDisplayName("bob")), "bob");
    EXPECT_EQ(nick(list->FindUserByDisplayName("bob", QString("r1"))), "none");
    EXPECT_NE(list->FindGroupByTag("#VelkChat"), nullptr);
    EXPECT_EQ(list->FindGroupByTag("VelkChat"), nullptr);
    EXPECT_EQ(list->FindGroup("velkchat"), nullptr);
}

TEST_F(UnitUserListTest, UserCountAndItsText) {
    QSignalSpy counts(list.get(), &UnitUserList::userCountChanged);
    EXPECT_EQ(list->UserCountText(), "Utilizatori:0");
    Add(NewUser{"Ana", "PC1", "l", "1", "ip", "r1"});
    Add(NewUser{"Bob", "PC2", "l", "1", "ip", "r2"});
    list->GroupCommands().NewGroup("Empty"); // groups do not count
    // The text is made from the catalogue entry on each call, with %d replaced by the count, so a
    // new entry shows at once.
    catalogue.Replace(25, "Users: %d");
    EXPECT_EQ(list->UserCount(), 2);
    EXPECT_EQ(list->UserCountText(), "Users: 2");
    list->RemoveUser("PC1", "r1");
    // This removal finds no one and must emit nothing, or a second 1 would appear in the values
    // below.
    list->RemoveUser("PC1", "r1");
    list->Clear();
    QList<int> seen;
    for (const QList<QVariant>& signal : counts)
        seen << signal[0].toInt();
    EXPECT_EQ(seen, QList<int>({1, 2, 1, 0}));
}

TEST_F(UnitUserListTest, NeighbourhoodHearsOfArrivalsAndDepartures) {
    QStringList heard;
    // Neither a removal that finds no one nor an arrival while DisableNet is set reaches the
    // callback, so PC2 is not heard.
    list->neighbourhood = [&](const QString& computer, bool online) {
        heard << computer + (online ? "+" : "-");
    };
    Add(NewUser{"Ana", "PC1", "l", "1", "ip", "r1"});
    list->RemoveUser("PC1", "r1");
    list->RemoveUser("PC1", "r1");
    settings.SetSetting(SettingId::DisableNet, true);
    Add(NewUser{"Bob", "PC2", "l", "1", "ip", "r2"});
    EXPECT_EQ(heard, QStringList({"PC1+", "PC1-"}));
}

TEST_F(UnitUserListTest, StrangersCannotGrowTheListWithoutBound) {
    // The whole list, filled from many addresses (a few users each, as terminal servers would).
    const auto ipOf = [](int i) { return QString("10.1.%1.%2").arg(i / 200).arg(i % 200); };
    // Three users share an IP: i = 605 gives 605 / 3 = 201 and so 10.1.1.1. All have the reply
    // address "r", so the limit per address must go by the IP for this loop to succeed.
    for (int i = 0; i < UnitUserList::kMaxUsers; ++i)
        ASSERT_NE(list->AddUser(QString::number(i), QString::number(i), "0", "1", "r", ipOf(i / 3), "", "l"),
                  nullptr);
    // The IP is new, so only the limit on the whole list can refuse this user.
    EXPECT_EQ(list->AddUser("n", "one more", "0", "1", "r", "10.9.9.9", "", "l"), nullptr);
    EXPECT_EQ(list->UserCount(), UnitUserList::kMaxUsers);
}

TEST_F(UnitUserListTest, OneAddressCannotKeepTheOthersOut) {
    for (int i = 0; i < 9000; ++i)
        list->AddUser("flood", QString("F%1").arg(i), "0", "1", "10.0.0.66", "10.0.0.66", "", "l");
    EXPECT_EQ(list->UsersFrom("10.0.0.66"), UnitUserList::kMaxUsersPerAddress);
    EXPECT_NE(list->AddUser("Real", "REALPC", "0", "1", "10.0.0.7", "10.0.0.7", "", "l"), nullptr);
    // A user missing from the list would come back as "Real_REALPC", so the plain nick proves that
    // the arrival is in it.
    EXPECT_EQ(list->SenderDisplayName("Real", "REALPC", "10.0.0.7"), "Real");
}

// Every change of rows comes as one announced pair, which the item model turns into a reset.
TEST_F(UnitUserListTest, StructureChangesArePaired) {
    // depth must go up to 1 and back to 0 for each change. Model resets do not nest, so a second
    // announcement before the first is closed would show as a maxDepth of 2.
    int depth = 0;
    int maxDepth = 0;
    int pairs = 0;
    QObject::connect(list.get(), &UnitUserList::aboutToChangeStructure, list.get(),
                     [&] { maxDepth = std::max(maxDepth, ++depth); });
    QObject::connect(list.get(), &UnitUserList::structureChanged, list.get(), [&] {
        --depth;
        ++pairs;
    });
    Add("Ana", "PC1");
    Add("Ana", "PC2");
    list->GroupCommands().MoveToGroup(Node("Ana_PC1"), "Other");
    list->GroupCommands().DropNodes({Node("Ana_PC2")}, Node("Other"));
    list->ChooseSortKey(UnitUserList::ByComputer);
    list->MarkAllUnconfirmed();
    list->SweepUnconfirmed();
    list->Clear();
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(pairs, 7);
}

} // namespace
