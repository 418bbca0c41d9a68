/*
 * Exercises the two aids for typing, the history of sent lines and the completion of names with
 * Tab. Both take an Input and return a new one, while InputEditing keeps the position between
 * calls. The caller therefore has to pass each result back in, and to report other keys through
 * OtherKey so that a running completion ends.
 */
#include "chat/inputediting.h"

#include <gtest/gtest.h>

namespace {

TEST(InputEditing, HistoryWalksBackAndForthAndKeepsWhatWasBeingTyped) {
    InputEditing editing;
    // "two" comes twice in a row and is kept once, so four calls leave three entries.
    for (const char* line : {"one", "two", "two", "three"})
        editing.Remember(line);
    EXPECT_EQ(editing.History(), (QStringList{"one", "two", "three"}));

    InputEditing::Input input{"draft", 5};
    input = editing.Back(input); // the draft is kept first
    EXPECT_EQ(editing.History().last(), QString("draft"));
    // The draft has become the newest entry, so the first step back shows it again and the next
    // one reaches "three".
    EXPECT_EQ(input.text, QString("draft"));
    input = editing.Back(input);
    EXPECT_EQ(input.text, QString("three"));
    EXPECT_EQ(input.caret, 5);
    // Two steps, from "three" over "two" to "one".
    input = editing.Back(input);
    input = editing.Back(input);
    EXPECT_EQ(input.text, QString("one"));
    input = editing.Back(input); // at the oldest: stays
    EXPECT_EQ(input.text, QString("one"));
    input = editing.Forward(input);
    EXPECT_EQ(input.text, QString("two"));
    // From "two" the steps pass "three" and "draft" and then run off the end; the remaining ones
    // must stay on the empty input.
    for (int i = 0; i < 5; ++i)
        input = editing.Forward(input);
    EXPECT_EQ(input.text, QString()); // past the newest: an empty input

    // More lines than the history holds: the oldest are dropped and the newest stays last.
    for (int i = 0; i < 40; ++i)
        editing.Remember(QString::number(i));
    EXPECT_EQ(editing.History().size(), InputEditing::kMaxHistory);
    EXPECT_EQ(editing.History().last(), QString("39"));
}

TEST(InputEditing, TabCompletesTheWordAtTheCaretAndCyclesThroughMatches) {
    const QStringList users = {"Ana_PC1", "bob", "Ana_PC2", "andrei"};
    InputEditing editing;
    // The caret stands right behind "an". Case is ignored, so "an" fits both Ana entries and
    // andrei, taken in list order, and the text behind the caret is kept.
    InputEditing::Input input{"hi an how", 5};
    input = editing.CompleteNick(input, users);
    EXPECT_EQ(input.text, QString("hi Ana_PC1 how"));
    // The word starts at 3 and the name has 7 characters, so 3 + 7 = 10.
    EXPECT_EQ(input.caret, 10);
    // The next Tab still looks for "an" and not for the name just inserted; otherwise the cycle
    // could never reach andrei.
    input = editing.CompleteNick(input, users);
    EXPECT_EQ(input.text, QString("hi Ana_PC2 how"));
    input = editing.CompleteNick(input, users);
    EXPECT_EQ(input.text, QString("hi andrei how"));
    input = editing.CompleteNick(input, users); // wraps round
    EXPECT_EQ(input.text, QString("hi Ana_PC1 how"));

    // Ends the cycle, so the next Tab starts afresh from the word at the caret.
    editing.OtherKey();
    InputEditing::Input none{"zz", 2};
    EXPECT_EQ(editing.CompleteNick(none, users).text, QString("zz"));
    // The cycling flag is set even without a match; a changed word is left alone.
    EXPECT_EQ(editing.CompleteNick({"bo", 2}, users).text, QString("bo"));
    editing.OtherKey();
    EXPECT_EQ(editing.CompleteNick({"bo", 2}, users).text, QString("bob"));
    EXPECT_EQ(editing.CompleteNick({"", 0}, {}).text, QString());
}

} // namespace
