/*
 * Drives an Inbox directly, with no network behind it. The id returned by Add is the handle for
 * Find, Remove and SetPercent, so the first test holds on to ids while entries come and go. The
 * second fills the list to see when Accepts turns a sender away.
 */
#include "files/inbox.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

InboxEntry From(const QString& replyAddress, const QString& computer) {
    InboxEntry entry;
    entry.replyAddress = replyAddress;
    entry.computer = computer;
    return entry;
}

TEST(Inbox, IdsStayWithTheirEntriesWhileOthersGo) {
    Inbox inbox;
    QSignalSpy changed(&inbox, &Inbox::changed);
    const quint64 a = inbox.Add(From("R1", "PC1"));
    const quint64 b = inbox.Add(From("R2", "PC2"));
    const quint64 c = inbox.Add(From("R1", "PC1"));
    EXPECT_TRUE(inbox.Remove(a));
    EXPECT_FALSE(inbox.Remove(a));
    ASSERT_NE(inbox.Find(c), nullptr);
    EXPECT_EQ(inbox.Find(c)->replyAddress, "R1");
    const quint64 d = inbox.Add(From("R3", "PC3"));
    EXPECT_NE(d, a); // a removed entry's id is never handed out again
    EXPECT_EQ(inbox.Find(a), nullptr);
    inbox.SetPercent(b, 250);
    EXPECT_EQ(inbox.Find(b)->percent, 100);
    // Four adds and one successful removal make five signals; the failed second removal and
    // SetPercent add none. The last signal carries 3, matching b, c and d.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(changed.last().at(0).toInt(), 3);
}

TEST(Inbox, TheLimitCountsOneSenderAndAllSendersHaveABound) {
    Inbox inbox;
    inbox.Add(From("R1", "PC1"));
    inbox.Add(From("R1", "PC1"));
    inbox.Add(From("R1", "PC2"));
    EXPECT_EQ(inbox.CountFrom("R1", "PC1"), 2);
    // Two entries from R1 on PC1 reach a limit of 2, while PC2 at the same reply address has only
    // one. A limit of 0 switches this check off.
    EXPECT_FALSE(inbox.Accepts("R1", "PC1", 2));
    EXPECT_TRUE(inbox.Accepts("R1", "PC2", 2));
    EXPECT_TRUE(inbox.Accepts("R1", "PC1", 3));
    EXPECT_TRUE(inbox.Accepts("R1", "PC1", 0));
    // No limit still has an end: a peer inventing computer names cannot fill memory.
    while (inbox.Count() < Inbox::kMaxEntries)
        inbox.Add(From("R9", "PC" + QString::number(inbox.Count())));
    // This sender has no entry yet, so the refusal comes from the total alone.
    EXPECT_FALSE(inbox.Accepts("R1", "new", 0));
    EXPECT_FALSE(inbox.Accepts("R1", "new", 5));
}

} // namespace
