/*
 * Pins the byte format of board messages, both as parsed and as built. ParseSend takes one digit
 * and hands on the rest as text; ParseTransfer takes three fields, each led by its length in
 * bytes, and then the rest as text. Both work on the content after the leading "BORD" that the
 * builders put in front, and answer malformed input with an empty optional. Tables list accepted
 * and refused inputs, and the last test sends built transfers back through the parser.
 */
#include "messages/boardpayload.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using BoardPayload::ParseSend;
using BoardPayload::ParseTransfer;

struct SendCase {
    const char* name;
    QByteArray content;
    // Empty where the parser must refuse the content; the text is then not compared.
    std::optional<char> digit;
    QByteArray text;
};

TEST(BoardPayload, SendReadsTheDigitAndKeepsTheRestAsItCame) {
    // Lengths are given for the bytes that are not UTF-8 because the zero byte among them would
    // end a plain literal early: 6 bytes of "/SEND1" and 4 of text make 10.
    const SendCase cases[] = {
        {"announced", "/SEND1Salut!", '1', "Salut!"},
        {"silent digit", "/SEND7quiet", '7', "quiet"},
        {"the delete command", "/SEND1 ", '1', " "},
        {"no text at all", "/SEND1", '1', ""},
        {"lines and hashes stay", "/SEND112#a\r\nb#", '1', "12#a\r\nb#"},
        {"bytes that are not UTF-8", QByteArray("/SEND1\xff\xfe\x00z", 10), '1',
         QByteArray("\xff\xfe\x00z", 4)},
        {"no digit", "/SEND", std::nullopt, ""},
        {"a letter for the digit", "/SENDxtext", std::nullopt, ""},
        {"another command", "/TRSF1abc", std::nullopt, ""},
        {"lower case", "/send1abc", std::nullopt, ""},
        {"empty", "", std::nullopt, ""},
    };
    for (const SendCase& c : cases) {
        const std::optional<BoardPayload::Send> send = ParseSend(c.content);
        ASSERT_EQ(send.has_value(), c.digit.has_value()) << c.name;
        if (!send)
            continue;
        EXPECT_EQ(send->digit, *c.digit) << c.name;
        EXPECT_EQ(send->text, c.text) << c.name;
    }
}

struct TransferCase {
    const char* name;
    QByteArray content;
    bool ok;
    BoardPayload::Transfer expected;
};

TEST(BoardPayload, TransferReadsThreeCountedFieldsAndTheText) {
    const QByteArray date = "01.05.2026 12:30:00";
    // A field is its length, "#", that many bytes and "#" again: the date takes 19 bytes, and a
    // two-byte letter followed by "a" counts as 3. With a length of 2 the field is "An" and the
    // next byte is "a" in place of "#", so the input is refused. 18446744073709551619 is 2^64 + 3,
    // which 64-bit arithmetic would wrap to 3, the very length of "Ana".
    const TransferCase cases[] = {
        {"plain", "/TRSF3#Ana#3#PC1#19#" + date + "#hello", true, {"Ana", "PC1", date, "hello"}},
        {"hashes inside the fields",
         "/TRSF3#a#b#3#P#C#19#" + date + "#x#y",
         true,
         {"a#b", "P#C", date, "x#y"}},
        {"lengths count bytes",
         "/TRSF3#\xc8\x98"
         "a#3#PC1#19#" +
             date + "#\xc8\x98",
         true,
         {"\xc8\x98"
          "a",
          "PC1", date, "\xc8\x98"}},
        {"empty fields and text", "/TRSF0##0##0##", true, {"", "", "", ""}},
        {"the text keeps its breaks", "/TRSF1#A#1#B#1#C#a\r\nb", true, {"A", "B", "C", "a\r\nb"}},
        {"length past the end", "/TRSF30#Ana#3#PC1#19#" + date + "#hello", false, {}},
        {"length past the end in the last field", "/TRSF3#Ana#3#PC1#99#" + date + "#hello", false, {}},
        {"length one short", "/TRSF2#Ana#3#PC1#19#" + date + "#hello", false, {}},
        {"negative length", "/TRSF-3#Ana#3#PC1#19#" + date + "#hello", false, {}},
        {"huge length", "/TRSF99999999999999999999#Ana", false, {}},
        {"overflowing length", "/TRSF18446744073709551619#Ana#", false, {}},
        {"leading zeros", "/TRSF003#Ana#3#PC1#19#" + date + "#hello", false, {}},
        {"no separator after the length", "/TRSF3Ana#3#PC1#19#" + date + "#hello", false, {}},
        {"other separator", "/TRSF3$Ana$3$PC1$19$" + date + "$hello", false, {}},
        {"no separator after the field", "/TRSF3#Ana3#PC1#19#" + date + "#hello", false, {}},
        {"no date", "/TRSF3#Ana#3#PC1#", false, {}},
        {"cut after the date", "/TRSF3#Ana#3#PC1#19#" + date, false, {}},
        {"nothing", "/TRSF", false, {}},
        {"digits only", "/TRSF12345", false, {}},
        {"another command", "/SEND3#Ana#3#PC1#19#" + date + "#hello", false, {}},
    };
    for (const TransferCase& c : cases) {
        const std::optional<BoardPayload::Transfer> t = ParseTransfer(c.content);
        ASSERT_EQ(t.has_value(), c.ok) << c.name;
        if (!t)
            continue;
        EXPECT_EQ(t->nick, c.expected.nick) << c.name;
        EXPECT_EQ(t->computer, c.expected.computer) << c.name;
        EXPECT_EQ(t->date, c.expected.date) << c.name;
        EXPECT_EQ(t->text, c.expected.text) << c.name;
    }
}

TEST(BoardPayload, WhatIsBuiltReadsBackTheSame) {
    // In the second entry the separators are the content: it is built as "/TRSF1###2####0###1#"
    // after the "BORD", and only the counts tell where each field ends.
    const BoardPayload::Transfer entries[] = {
        {"Ana", "PC1", "01.05.2026 12:30:00", "hello"},
        {"#", "##", "", "#1#"},
        {QByteArray(300, 'n'), "\xc8\x98\xc8\x9b", "12.31.1999 23:59:59", QByteArray(5000, 'x')},
    };
    for (const BoardPayload::Transfer& entry : entries) {
        const QByteArray payload = BoardPayload::BuildTransfer(entry);
        ASSERT_TRUE(payload.startsWith("BORD"));
        // The parser starts at the slash, so the 4 bytes of "BORD" are cut off first.
        const std::optional<BoardPayload::Transfer> back = ParseTransfer(payload.mid(4));
        ASSERT_TRUE(back.has_value()) << payload.left(60).constData();
        EXPECT_EQ(back->nick, entry.nick);
        EXPECT_EQ(back->computer, entry.computer);
        EXPECT_EQ(back->date, entry.date);
        EXPECT_EQ(back->text, entry.text);
    }
    EXPECT_EQ(BoardPayload::BuildTransfer({"Ana", "PC1", "D", "hi"}),
              QByteArray("BORD/TRSF3#Ana#3#PC1#1#D#hi"));
    // A single blank as text is the delete command of the first table; the digit 1 is put in by
    // BuildSend.
    EXPECT_EQ(BoardPayload::BuildSend(" "), QByteArray("BORD/SEND1 "));
}

} // namespace
