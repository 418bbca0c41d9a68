/*
 * Checks the buttons and dialogs that put markup into an edit box. A Box carries the text, the
 * selection and optionally a length limit, and the functions change it in place, so successive
 * calls continue where the last one left the caret. The return value of ToggleFormat tells whether
 * the format is now open and waits for its closing word.
 */
#include "chat/markupediting.h"

#include <gtest/gtest.h>

namespace {

using Box = MarkupEditing::Box;

TEST(MarkupEditing, FormatButtonsWrapASelectionOrOpenAndCloseAtTheCaret) {
    Box box{"say hello now", 4, 9};
    EXPECT_FALSE(MarkupEditing::ToggleFormat(MarkupEditing::Bold, true, box));
    EXPECT_EQ(box.text, QString("say [B]hello[/B] now"));
    // The selection ended at 9; "[B]" adds 3 and "[/B]" adds 4, which makes 16.
    EXPECT_EQ(box.selectionEnd, 16);

    // With start and end equal there is no selection, so just the opening word goes in, and the
    // result is true.
    Box typing{"ab", 1, 1};
    EXPECT_TRUE(MarkupEditing::ToggleFormat(MarkupEditing::Italic, true, typing));
    EXPECT_EQ(typing.text, QString("a[I]b"));
    // Plays the user typing: "[I]" moved the caret from 1 to 4, and three letters take it to 7.
    typing.text.insert(4, "xyz");
    typing.selectionStart = typing.selectionEnd = 7;
    EXPECT_FALSE(MarkupEditing::ToggleFormat(MarkupEditing::Italic, false, typing));
    EXPECT_EQ(typing.text, QString("a[I]xyz[/I]b"));
    // The closing word has 4 characters, 7 + 4 = 11, and the rule below is inserted at that place.
    EXPECT_EQ(typing.selectionEnd, 11);

    MarkupEditing::InsertRule(typing);
    EXPECT_EQ(typing.text, QString("a[I]xyz[/I][HR]b"));
}

TEST(MarkupEditing, InsertDialogsReplaceTheSelectionAndRespectTheLimit) {
    Box box{"see this", 4, 8};
    // An empty field leaves the text and the selection as they were, so the next call still
    // replaces "this".
    MarkupEditing::WrapField("[URL]", "", "[/URL]", box);
    EXPECT_EQ(box.text, QString("see this"));
    MarkupEditing::WrapField("[URL]", "http://x/", "[/URL]", box);
    EXPECT_EQ(box.text, QString("see [URL]http://x/[/URL]"));
    EXPECT_EQ(box.selectionStart, box.text.size());

    // Room for three characters, so just "[IM" of the opening word goes in and the old text is
    // kept whole.
    Box full{QString(MarkupEditing::kMaxLength - 3, 'a'), 0, 0};
    MarkupEditing::WrapField("[IMG]", "pic.png", "[/IMG]", full);
    EXPECT_EQ(full.text.size(), MarkupEditing::kMaxLength);
    EXPECT_TRUE(full.text.startsWith("[IM"));

    // A smaller box (the private message editor's 1400) cuts at its own limit, a toggle as well.
    Box small{QString(1398, 'a'), 1398, 1398, 1400};
    EXPECT_TRUE(MarkupEditing::ToggleFormat(MarkupEditing::Bold, true, small));
    // 1398 + 2 = 1400: "[B" fits and the bracket is cut off, yet the toggle still reports the
    // format as open.
    EXPECT_EQ(small.text.size(), 1400);
    EXPECT_TRUE(small.text.endsWith("a[B"));
    EXPECT_EQ(small.selectionEnd, 1400);
}

} // namespace
