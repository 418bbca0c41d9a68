/*
 * Exercises the editable lists behind the options: nicks, broadcast addresses, filters, online
 * alerts and favourite channels. The tests work on bare OptionLists objects, with no settings or
 * network. Single edits report by their return value whether the entry was accepted, and the tests
 * then read the list back to see its cleaned form. Whole lists, as they would come from storage,
 * go through setters that repair or drop bad entries instead of refusing the lot. Indexes shift
 * down after a removal, which several checks rely on.
 */
#include "settings/optionlists.h"

#include <gtest/gtest.h>

namespace {

// Names are trimmed, lose control characters and are cut to 20 characters, so the alphabet ends at
// "t". A leading # is refused, and so is the program's name in either case tested.
TEST(OptionLists, NicksFollowTheRenameRules) {
    struct Case {
        const char* typed;
        const char* stored; // empty: refused
    };
    // The literal with \x07 is split in two because a hex escape swallows every hex digit after
    // it, and "b" is one.
    const Case cases[] = {
        {"  ana  ", "ana"},
        {"#canal", ""},
        {"VelkChat", ""},
        {"velkchat", ""},
        {"PrivateMessages", ""},
        {"privatemessages", "privatemessages"}, // only the exact word is refused
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"a\x07"
         "b",
         "ab"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps the refusal of duplicates from affecting the result.
        OptionLists lists;
        const bool added = lists.AddNick(QString::fromUtf8(c.typed));
        // An empty stored text marks a refusal, so its first character tells which result is
        // expected.
        EXPECT_EQ(added, *c.stored != '\0') << c.typed;
        if (added) {
            EXPECT_EQ(lists.Nicks(), QStringList{QString::fromUtf8(c.stored)}) << c.typed;
        }
    }
    OptionLists lists;
    ASSERT_TRUE(lists.AddNick("ana"));
    ASSERT_TRUE(lists.AddNick("dan"));
    EXPECT_FALSE(lists.AddNick("ana"));
    EXPECT_FALSE(lists.EditNick(1, "ana")); // would list it twice
    EXPECT_TRUE(lists.EditNick(1, "dana"));
    EXPECT_FALSE(lists.EditNick(5, "x"));
    // Removing entry 0 moves "dana" from index 1 to 0.
    EXPECT_TRUE(lists.RemoveNick(0));
    EXPECT_EQ(lists.Nicks(), QStringList{"dana"});
}

// The list begins with the limited broadcast address and goes back to it whenever nothing else
// would be left.
TEST(OptionLists, TheBroadcastListHoldsAddressesAndNeverEmpties) {
    OptionLists lists;
    EXPECT_EQ(lists.Broadcast(), QStringList{"255.255.255.255"});
    EXPECT_TRUE(lists.AddBroadcastAddress(" 192.168.1.255 "));
    // The first entry is refused as a repeat of the trimmed one just added; the others are not
    // four-part addresses with octets up to 255.
    for (const char* bad : {"192.168.1.255", "host.lan", "300.1.1.1", "", "1.2.3"})
        EXPECT_FALSE(lists.AddBroadcastAddress(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(lists.Broadcast(), (QStringList{"255.255.255.255", "192.168.1.255"}));
    EXPECT_TRUE(lists.RemoveBroadcastAddress(0));
    // This takes out the last entry, 192.168.1.255. The call still succeeds, and the default
    // address fills the empty list.
    EXPECT_TRUE(lists.RemoveBroadcastAddress(0));
    EXPECT_EQ(lists.Broadcast(), QStringList{"255.255.255.255"});
    EXPECT_FALSE(lists.RemoveBroadcastAddress(3));

    // What a hand-edited file holds: only the addresses survive, and never nothing.
    lists.SetBroadcast({"10.0.0.255", "garbage", "10.0.0.255", "127.0.0.3"});
    EXPECT_EQ(lists.Broadcast(), (QStringList{"10.0.0.255", "127.0.0.3"}));
    lists.SetBroadcast({"garbage"});
    EXPECT_EQ(lists.Broadcast(), QStringList{"255.255.255.255"});
}

// Entries are cleaned before they are compared or stored. A text made of blanks and a control
// character ends up empty and is refused, while "10.0.0.\x07" followed by "9" is stored as
// 10.0.0.9.
TEST(OptionLists, FiltersRefuseEmptyAndRepeatedEntries) {
    OptionLists lists;
    EXPECT_TRUE(lists.AddFilter(OptionLists::FilterUsers, "Ana"));
    EXPECT_FALSE(lists.AddFilter(OptionLists::FilterUsers, "ANA")); // nicks match in any case
    EXPECT_TRUE(lists.AddFilter(OptionLists::FilterWords, "Vin"));
    EXPECT_TRUE(lists.AddFilter(OptionLists::FilterWords, "vin")); // words match exactly
    EXPECT_FALSE(lists.AddFilter(OptionLists::FilterWords, " \x07 "));
    // Joined into one literal, \x079 would be read as a single escape, so the 9 stands in a second
    // one.
    EXPECT_TRUE(lists.AddFilter(OptionLists::FilterIps, "10.0.0.\x07"
                                                        "9"));
    EXPECT_EQ(lists.FilterList(OptionLists::FilterIps), QStringList{"10.0.0.9"});
    EXPECT_TRUE(lists.RemoveFilter(OptionLists::FilterWords, 0));
    EXPECT_EQ(lists.FilterList(OptionLists::FilterWords), QStringList{"vin"});
    lists.ClearFilter(OptionLists::FilterUsers);
    EXPECT_TRUE(lists.FilterList(OptionLists::FilterUsers).isEmpty());
}

// In columns 3 to 6 and 9 a leading 0 or 1 is a switch and the rest is its value. For columns 4
// and 9 that is two numbers: "12000#50" means on, 2000 and 50, while "12001#50" fails at 2001 and
// "199#50" at 99. The second number may be 10 but not 9 or 301. The digit alone is also accepted.
TEST(OptionLists, AlertItemsKeepTheirColumnsForm) {
    struct Case {
        int column;
        const char* item;
        bool valid;
    };
    const Case cases[] = {
        {0, "ana", true},
        {0, "*", true},
        {0, " ", false},
        {1, "1", true},
        {1, "2", false},
        {1, "", false},
        {3, "1/snd/a.wav", true},
        {3, "0", true},
        {3, "x.wav", false},
        {4, "1500#100", true},
        {4, "12000#50", true},
        {4, "199#50", false},
        {4, "12001#50", false},
        {4, "1500#9", false},
        {4, "1500#301", false},
        {4, "1500", false},
        {4, "1", true},
        {9, "0100#10", true},
        {5, "1xterm|-e top", true},
        {5, "1a\nb", false},
        {12, "1", true},
        {13, "1", false},
        {-1, "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionLists::ValidAlertItem(c.column, QString::fromUtf8(c.item)), c.valid)
            << c.column << " '" << c.item << "'";
    // The limit of 1000 characters applies to the text after the switch digit.
    EXPECT_TRUE(OptionLists::ValidAlertItem(6, QLatin1Char('1') + QString(1000, u'x')));
    EXPECT_FALSE(OptionLists::ValidAlertItem(6, QLatin1Char('1') + QString(1001, u'x')));
}

// Column 0 sets the number of rows, here two. Shorter columns are filled with "0", longer ones are
// cut, and an invalid item becomes "0" without disturbing its row.
TEST(OptionLists, StoredAlertsAreEvenedOutAndNewOnesStartOff) {
    std::array<QStringList, OptionLists::kAlertColumns> columns;
    columns[0] = {"ana", "dan"};
    columns[1] = {"1"};                     // short
    columns[4] = {"1500#100", "1900000#5"}; // the second cannot sound
    columns[12] = {"1", "1", "1"};          // long
    OptionLists lists;
    lists.SetAlerts(columns);
    ASSERT_EQ(lists.AlertCount(), 2);
    for (const QStringList& column : lists.Alerts())
        EXPECT_EQ(column.size(), 2);
    EXPECT_EQ(lists.AlertItem(0, 1), "1");
    EXPECT_EQ(lists.AlertItem(1, 1), "0");
    EXPECT_EQ(lists.AlertItem(1, 4), "0");
    EXPECT_EQ(lists.AlertItem(1, 12), "1");

    const int added = lists.AddAlert();
    EXPECT_EQ(lists.AlertItem(added, 0), "*");
    // Column 0 holds the name, "*" for a new alert, so the switched-off check starts at column 1.
    for (int c = 1; c < OptionLists::kAlertColumns; ++c)
        EXPECT_EQ(lists.AlertItem(added, c), "0") << c;
    EXPECT_FALSE(lists.SetAlertItem(added, 4, "15#1"));
    EXPECT_TRUE(lists.SetAlertItem(added, 4, "11000#200"));
    EXPECT_TRUE(lists.RemoveAlert(0));
    // The new alert was row 2 and has moved to row 1 now that row 0 is gone.
    EXPECT_EQ(lists.AlertItem(1, 4), "11000#200");
}

// A stored entry is an auto-join digit, then # for an open channel or @ for one with a password,
// then the name. "secret" with "pw 1" therefore becomes "1@secret". A name starting with @ but
// given no password is refused, as is a bare #.
TEST(OptionLists, FavouritesAreChannelNamesWithTheirPasswords) {
    OptionLists lists;
    EXPECT_TRUE(lists.AddFavourite("sport", ""));
    EXPECT_TRUE(lists.AddFavourite("secret", "pw 1"));
    EXPECT_TRUE(lists.AddFavourite("#pe/ste", ""));
    EXPECT_FALSE(lists.AddFavourite("@nopw", ""));
    EXPECT_FALSE(lists.AddFavourite("sport", ""));
    EXPECT_FALSE(lists.AddFavourite("#", ""));
    EXPECT_EQ(lists.Favourites().mid(0, 2), (QStringList{"1#sport", "1@secret"}));
    EXPECT_EQ(lists.FavouritePasswords().mid(0, 2), (QStringList{"", "pw 1"}));
    EXPECT_TRUE(lists.SetAutoJoin(0, false));
    EXPECT_FALSE(lists.AddFavourite("sport", "")); // listed with either digit
    EXPECT_TRUE(lists.RemoveFavourite(1));
    EXPECT_EQ(lists.Favourites().front(), "0#sport");
    // The two lists are matched by index, so removing a favourite must also remove its password.
    EXPECT_EQ(lists.Favourites().size(), lists.FavouritePasswords().size());

    // A stored list with entries that cannot be joined: they go, the passwords stay beside their channels.
    lists.SetFavourites({"1#a", "x", "0@b", "1c"}, {"", "p", "q", "r"});
    // "x" and "1c" lack the digit and marker and are dropped together with "p" and "r". "q" stays
    // with "0@b", though both have moved from index 2 to 1.
    EXPECT_EQ(lists.Favourites(), (QStringList{"1#a", "0@b"}));
    EXPECT_EQ(lists.FavouritePasswords(), (QStringList{"", "q"}));
}

} // namespace
