#include "net/frame.h"

#include <gtest/gtest.h>

namespace {

TEST(Frame, BuildsCountedFieldsThenPayload) {
    EXPECT_EQ(BuildFrame({"Ana", "PC7", "ana", "COMD/PING"}), QByteArray("3%Ana%3%PC7%3%ana%COMD/PING"));
    EXPECT_EQ(BuildFrame({"", "", "", "X"}), QByteArray("0%%0%%0%%X"));
    // Lengths count bytes, not characters.
    EXPECT_EQ(CountedField(QString::fromUtf8("Ină").toUtf8()), QByteArray("4%Ină%"));
}

TEST(Frame, ParsesWhatPeersSendAndSurvivesMalformedText) {
    struct Case {
        QByteArray wire;
        Frame expected;
    };
    const Case cases[] = {
        {"3%Ana%3%PC7%3%ana%COMD/PING", {"Ana", "PC7", "ana", "COMD/PING"}},
        {"0%%0%%0%%COMD/PING", {"", "", "", "COMD/PING"}},
        {"12%nick%with%pc%2%PC%1%x%TEXT0hi", {"nick%with%pc", "PC", "x", "TEXT0hi"}},
        // The separator is skipped by position, whatever it is.
        {"3#Ana#3#PC7#3#ana#TEXT0", {"Ana", "PC7", "ana", "TEXT0"}},
        // A leading zero counts as the separator; the field shifts and the rest falls apart.
        {"03%Ana%3%PC7%3%ana%X", {"%An", "", "", "%3%ana%X"}},
        // No digits at all reads as length 0.
        {"garbage", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        // Lengths beyond the text take what is there and leave nothing.
        {"99999999999999999999999%Ana", {"Ana", "", "", ""}},
        {"5%Ana", {"Ana", "", "", ""}},
    };
    for (const Case& c : cases) {
        const Frame f = ParseFrame(c.wire);
        EXPECT_EQ(f.nick, c.expected.nick) << c.wire.constData();
        EXPECT_EQ(f.computer, c.expected.computer) << c.wire.constData();
        EXPECT_EQ(f.logon, c.expected.logon) << c.wire.constData();
        EXPECT_EQ(f.payload, c.expected.payload) << c.wire.constData();
    }
}

TEST(Frame, RoundTripsAnyBytes) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const Frame f{all, "PC%7", "", "TEXT0" + all};
    const Frame back = ParseFrame(BuildFrame(f));
    EXPECT_EQ(back.nick, f.nick);
    EXPECT_EQ(back.computer, f.computer);
    EXPECT_EQ(back.logon, f.logon);
    EXPECT_EQ(back.payload, f.payload);
}

TEST(CleanName, ReplacesUnsafeCharactersAndRemovesMarkupTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b[b]c", "a_bc"},
        {",/\\|?<>*:\"", "__________"},
        {"[URL]x[/URL]", "x[_URL]"}, // closing words stay, their slash replaced
        {"[quote][Img][hr][i][u]ok", "ok"},
        {"Ana Maria", "Ana Maria"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
