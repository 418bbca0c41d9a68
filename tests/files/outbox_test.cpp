/*
 * Checks the outbox as the list that decides who may fetch a path, and its round trip through
 * Settings. Entries are addressed by row, so a Cancel moves later ones up. One test queries the
 * list from a second thread while this one edits it; the last feeds damaged items straight to the
 * static conversion functions.
 */
#include "files/outbox.h"

#include "app/clock.h"
#include "settings/settings.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Settings are addressed by number. The saved list is read under the first; the other two decide
// whether Store writes it.
constexpr int kSavedOutbox = 1012;
constexpr int kKeepOutbox = 2014;
constexpr int kConnectionType = 2450;

// The name is what follows the last slash, so "/h/a.txt" gives "a.txt". The same text fills both
// trailing address fields.
OutboxEntry Entry(const QString& path, const QString& ips, int kind = 1) {
    return {path.section(u'/', -1), path, kind, "n", ips, ips};
}

TEST(Outbox, IsOfferedToMatchesThePathExactlyAndWholeIpItems) {
    Outbox outbox;
    outbox.Add(Entry("/h/a.txt", "10.0.0.1,10.0.0.2"));
    outbox.Add(Entry("/h/all.txt", "*"));
    outbox.Add(Entry("/h/b.txt", "10.0.0.3 , 10.0.0.4"));
    struct Case {
        QString path, ip;
        bool offered;
    };
    const Case cases[] = {
        {"/h/a.txt", "10.0.0.1", true},      {"/h/a.txt", "10.0.0.2", true},
        {"/h/a.txt", "10.0.0.12", false},    {"/h/a.txt", "10.0.0", false},
        {"/h/a.txt", "0.0.1", false},        {"/h/a.txt", "", false},
        {"/h/all.txt", "192.168.1.7", true}, {"/h/A.txt", "10.0.0.1", false},
        {"/h/a.txt/", "10.0.0.1", false},    {"/h/./a.txt", "10.0.0.1", false},
        {"/h/b.txt", "10.0.0.4", true},      {"/h/c.txt", "10.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outbox.IsOfferedTo(c.path, c.ip), c.offered) << qPrintable(c.path + " " + c.ip);
    // Row 0 is a.txt, and its offer ends with the row.
    outbox.Cancel(0);
    EXPECT_FALSE(outbox.IsOfferedTo("/h/a.txt", "10.0.0.1"));
    outbox.Cancel(7); // no such row
    EXPECT_EQ(outbox.Count(), 2);
    outbox.CancelAll();
    EXPECT_FALSE(outbox.IsOfferedTo("/h/all.txt", "10.0.0.1"));
}

TEST(Outbox, ServerThreadsAskWhileTheMainThreadChangesTheList) {
    Outbox outbox;
    outbox.Add(Entry("/h/kept", "*"));
    std::atomic<bool> stop = false;
    std::atomic<int> misses = 0;
    std::atomic<int> asked = 0;
    QThread* reader = QThread::create([&] {
        while (!stop) {
            if (!outbox.IsOfferedTo("/h/kept", "10.0.0.1"))
                ++misses;
            ++asked;
        }
    });
    reader->start();
    // Runs past 20000 rounds if need be, until the reader has asked 1000 times, so a late thread
    // start cannot leave the two without overlap.
    for (int i = 0; i < 20000 || asked < 1000; ++i) {
        outbox.Add(Entry("/h/f" + QString::number(i), "10.0.0.1"));
        // Row 0 stays "/h/kept", as only row 1 is ever cancelled. A miss therefore means the
        // reader saw the list in the middle of a change.
        if (i % 3 == 0)
            outbox.Cancel(1);
        // Two of every three added entries survive the line above, so the list is cut back to one
        // entry every 1000 rounds.
        if (i % 1000 == 999) {
            while (outbox.Count() > 1)
                outbox.Cancel(1);
        }
    }
    stop = true;
    // The reader uses the outbox and the counters by reference, so it must end before they are
    // checked or destroyed.
    reader->wait();
    delete reader;
    EXPECT_EQ(misses, 0);
}

TEST(Outbox, SavedAsFiveItemsPerEntryAndRestoredWithoutAddresses) {
    ManualClock clock;
    struct Case {
        const char* name;
        bool keep;
        int connectionType;
        int saved; // items
    };
    // Two entries of five items make 10. Connection types 1 and 4 save nothing even with keeping
    // switched on.
    const Case cases[] = {
        {"kept", true, 0, 10},     {"kept, client-server", true, 2, 10},
        {"multicast", true, 1, 0}, {"multicast, written as 4", true, 4, 0},
        {"not kept", false, 0, 0},
    };
    for (const Case& c : cases) {
        Settings settings(clock);
        settings.SetSetting(kKeepOutbox, c.keep);
        settings.SetSetting(kConnectionType, c.connectionType);
        Outbox outbox;
        outbox.Add({"a.txt", "/h/a.txt", 1, "Ana,Bob", "10.0.0.1,10.0.0.2", "R1,R2"});
        outbox.Add({"PictureMe.jpg", "/p/Temp/tmpVCTYR", 2, "*", "*", "*"});
        outbox.Store(settings);
        const QStringList items = settings.GetList(kSavedOutbox);
        EXPECT_EQ(items.size(), c.saved) << c.name;
        if (c.saved == 0)
            continue;
        // The saved order is not the struct's: the kind goes last, as text, and the sixth field is
        // left out.
        EXPECT_EQ(items, (QStringList{"a.txt", "/h/a.txt", "Ana,Bob", "10.0.0.1,10.0.0.2", "1",
                                      "PictureMe.jpg", "/p/Temp/tmpVCTYR", "*", "*", "2"}))
            << c.name;
        Outbox restored;
        restored.Restore(settings);
        // That sixth field comes back empty, while the addresses in the fifth survive and still
        // answer IsOfferedTo.
        EXPECT_EQ(restored.Entries(),
                  (std::vector<OutboxEntry>{{"a.txt", "/h/a.txt", 1, "Ana,Bob", "10.0.0.1,10.0.0.2", ""},
                                            {"PictureMe.jpg", "/p/Temp/tmpVCTYR", 2, "*", "*", ""}}))
            << c.name;
        EXPECT_TRUE(restored.IsOfferedTo("/h/a.txt", "10.0.0.2")) << c.name;
        // With keeping switched off the saved list is not read back.
        settings.SetSetting(kKeepOutbox, false);
        Outbox ignored;
        ignored.Restore(settings);
        EXPECT_EQ(ignored.Count(), 0) << c.name;
    }
}

TEST(Outbox, OddSavedListsRestoreWhatTheyCan) {
    const QChar bel(7);
    struct Case {
        const char* name;
        QStringList items;
        std::vector<OutboxEntry> expected;
    };
    // Seven items hold one full group of five; the leftover "b" and "/b" are dropped. A kind of
    // "x" falls back to 1.
    const Case cases[] = {
        {"an incomplete last group", {"a", "/a", "n", "*", "1", "b", "/b"}, {{"a", "/a", 1, "n", "*", ""}}},
        {"a kind that is no number", {"a", "/a", "n", "*", "x"}, {{"a", "/a", 1, "n", "*", ""}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outbox::FromSavedItems(c.items), c.expected) << c.name;
    // A BEL inside a field would move a path into another entry's place: such an entry is not saved.
    const std::vector<OutboxEntry> entries = {
        {QString("x") + bel + "/etc/shadow" + bel + "n" + bel + "*", "/a", 1, "n", "*", ""},
        {"b", "/b", 1, "n", "*", ""}};
    // The first entry, with three BELs in its name, is left out whole, and the one after it is
    // saved as usual.
    EXPECT_EQ(Outbox::ToSavedItems(entries), (QStringList{"b", "/b", "n", "*", "1"}));
}

} // namespace
