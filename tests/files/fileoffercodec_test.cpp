/*
 * Pins down the byte format of file offers and of the reports that answer them. An offer is a kind
 * digit, a counted path, a counted name and the size; a report is a status digit, a kind digit, a
 * counted name and then the path as the rest. Builders are compared with literal bytes, parsers
 * run through tables in which nullopt means rejection, and whatever parses is built and parsed
 * again to show that nothing is lost.
 */
#include "files/fileoffercodec.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using FileOfferCodec::Offer;
using FileOfferCodec::Report;

TEST(FileOfferCodec, BuildsTheOfferAndItsReportByteForByte) {
    // After the command word, "18#" is kind 1 followed by path length 8, with no separator between
    // them because the kind is a single character. The name is counted as 5 bytes and the size
    // runs to the end.
    EXPECT_EQ(FileOfferCodec::BuildOffer({'1', "C:\\a.txt", "a.txt", 1234}),
              QByteArray("COMD/SENDFILE18#C:\\a.txt#5#a.txt1234"));
    // "115$" reads as status 1, kind 1 and name length 5. The path has no length because it takes
    // all that remains.
    EXPECT_EQ(FileOfferCodec::BuildReport({'1', '1', "a.txt", "C:\\a.txt"}),
              QByteArray("COMD/RECVFILE115$a.txtC:\\a.txt"));
    EXPECT_EQ(FileOfferCodec::BuildReport({'0', '2', "PictureAna.jpg", "/v/Temp/tmpVCTYR"}),
              QByteArray("COMD/RECVFILE0214$PictureAna.jpg/v/Temp/tmpVCTYR"));
    // Lengths count bytes: "ș" is two.
    EXPECT_EQ(FileOfferCodec::BuildOffer({'1', "/h/\xc8\x99.txt", "\xc8\x99.txt", 7}),
              QByteArray("COMD/SENDFILE19#/h/\xc8\x99.txt#6#\xc8\x99.txt7"));
}

struct OfferCase {
    const char* name;
    // A byte array built from a plain literal ends at the first NUL, so the case containing one
    // passes its length: 13 for the command word, 3 for "13#", 3 for the path, 3 for "#1#" and 2
    // for "x5" make 24.
    QByteArray payload;
    std::optional<Offer> expected;
};

TEST(FileOfferCodec, OfferReadsLengthCountedFieldsAndTheSize) {
    const qint64 max = std::numeric_limits<qint64>::max();
    // Fields are cut by length and not by searching for the separator. In "15#a#b$c#4#1#$23" five
    // bytes give a#b$c, four give 1#$2, and 3 is left as the size. Likewise "2#9910" is the name
    // 99 and the size 10. Lengths must have no leading zeros and sizes must be digits only, up to
    // the largest qint64; one more than that is rejected.
    const OfferCase cases[] = {
        {"the example", "COMD/SENDFILE18#C:\\a.txt#5#a.txt1234", Offer{'1', "C:\\a.txt", "a.txt", 1234}},
        {"a picture", "COMD/SENDFILE216#/v/Temp/tmpVCTYR#14#PictureAna.jpg9",
         Offer{'2', "/v/Temp/tmpVCTYR", "PictureAna.jpg", 9}},
        {"hashes and dollars inside the fields", "COMD/SENDFILE15#a#b$c#4#1#$23",
         Offer{'1', "a#b$c", "1#$2", 3}},
        {"a name that ends in digits", "COMD/SENDFILE15#/x/99#2#9910", Offer{'1', "/x/99", "99", 10}},
        {"multi-byte characters count as bytes", "COMD/SENDFILE19#/h/\xc8\x99.txt#6#\xc8\x99.txt7",
         Offer{'1', "/h/\xc8\x99.txt", "\xc8\x99.txt", 7}},
        {"a NUL byte is a byte", QByteArray("COMD/SENDFILE13#a\0b#1#x5", 24),
         Offer{'1', QByteArray("a\0b", 3), "x", 5}},
        {"empty fields", "COMD/SENDFILE10##0#1", Offer{'1', "", "", 1}},
        {"a ten-digit length", "COMD/SENDFILE110#0123456789#1#x1", Offer{'1', "0123456789", "x", 1}},
        {"any kind digit reads", "COMD/SENDFILE71#a#1#b2", Offer{'7', "a", "b", 2}},
        {"the largest size", "COMD/SENDFILE11#a#1#b9223372036854775807", Offer{'1', "a", "b", max}},
        {"a size of zero", "COMD/SENDFILE11#a#1#b0", Offer{'1', "a", "b", 0}},
        {"a size past 2^63", "COMD/SENDFILE11#a#1#b9223372036854775808", std::nullopt},
        {"a size far past 2^63", "COMD/SENDFILE11#a#1#b99999999999999999999999", std::nullopt},
        {"no size", "COMD/SENDFILE11#a#1#b", std::nullopt},
        {"a negative size", "COMD/SENDFILE11#a#1#b-5", std::nullopt},
        {"a signed size", "COMD/SENDFILE11#a#1#b+5", std::nullopt},
        {"a size with a letter", "COMD/SENDFILE11#a#1#b12x", std::nullopt},
        {"a size with a blank", "COMD/SENDFILE11#a#1#b 12", std::nullopt},
        {"a path length past the end", "COMD/SENDFILE19#a#1#b2", std::nullopt},
        {"a name length past the end", "COMD/SENDFILE11#a#9#b2", std::nullopt},
        {"a length that overflows", "COMD/SENDFILE199999999999999999999999#a#1#b2", std::nullopt},
        {"a length with leading zeros", "COMD/SENDFILE101#a#1#b2", std::nullopt},
        {"no path length", "COMD/SENDFILE1#a#1#b2", std::nullopt},
        {"no name length", "COMD/SENDFILE11#a##b2", std::nullopt},
        {"no separator after the path", "COMD/SENDFILE11#ax1#b2", std::nullopt},
        {"another separator", "COMD/SENDFILE11$a#1$b2", std::nullopt},
        {"a letter for the kind", "COMD/SENDFILEx1#a#1#b2", std::nullopt},
        {"nothing after the command", "COMD/SENDFILE", std::nullopt},
        {"only the kind", "COMD/SENDFILE1", std::nullopt},
        {"another command", "COMD/RECVFILE11#a#1#b2", std::nullopt},
    };
    for (const OfferCase& c : cases) {
        const std::optional<Offer> offer = FileOfferCodec::ParseOfferPayload(c.payload);
        EXPECT_EQ(offer, c.expected) << c.name;
        // The dispatcher hands over the content after the command word.
        if (c.payload.startsWith("COMD/SENDFILE")) {
            // 13 is the length of "COMD/SENDFILE". The case with the other command word has no
            // such prefix to cut and skips this check.
            EXPECT_EQ(FileOfferCodec::ParseOffer(c.payload.mid(13)), c.expected) << c.name;
        }
        if (offer) {
            // Going through the builder and back must give the same offer, including empty fields
            // and separators inside fields.
            EXPECT_EQ(FileOfferCodec::ParseOfferPayload(FileOfferCodec::BuildOffer(*offer)), offer) << c.name;
        }
    }
}

struct ReportCase {
    const char* name;
    QByteArray payload;
    // nullopt marks a payload that the parser has to reject.
    std::optional<Report> expected;
};

TEST(FileOfferCodec, ReportReadsStatusKindNameAndTheRestAsPath) {
    // In "123$$$$$$" the status is 1, the kind 2 and the length 3; the first dollar is the
    // separator, the next three are the name and the last two the path. An empty name or an empty
    // path is still valid, and any digit is accepted as the status, but a letter is not.
    const ReportCase cases[] = {
        {"the example", "COMD/RECVFILE115$a.txtC:\\a.txt", Report{'1', '1', "a.txt", "C:\\a.txt"}},
        {"not taken", "COMD/RECVFILE015$a.txt/h/a.txt", Report{'0', '1', "a.txt", "/h/a.txt"}},
        {"dollars inside", "COMD/RECVFILE123$$$$$$", Report{'1', '2', "$$$", "$$"}},
        {"an empty name", "COMD/RECVFILE110$/p", Report{'1', '1', "", "/p"}},
        {"an empty path", "COMD/RECVFILE111$a", Report{'1', '1', "a", ""}},
        {"another status digit", "COMD/RECVFILE911$ab", Report{'9', '1', "a", "b"}},
        {"a name length past the end", "COMD/RECVFILE119$ab", std::nullopt},
        {"a length with leading zeros", "COMD/RECVFILE1101$ab", std::nullopt},
        {"a hash for the separator", "COMD/RECVFILE111#ab", std::nullopt},
        {"no length", "COMD/RECVFILE11$ab", std::nullopt},
        {"a letter for the status", "COMD/RECVFILEx11$ab", std::nullopt},
        {"a letter for the kind", "COMD/RECVFILE1x1$ab", std::nullopt},
        {"only the status", "COMD/RECVFILE1", std::nullopt},
        {"nothing after the command", "COMD/RECVFILE", std::nullopt},
        {"a length that overflows", "COMD/RECVFILE1199999999999999999999$a", std::nullopt},
        {"another command", "COMD/SENDFILE115$a.txtC:\\a.txt", std::nullopt},
    };
    for (const ReportCase& c : cases) {
        const std::optional<Report> report = FileOfferCodec::ParseReportPayload(c.payload);
        EXPECT_EQ(report, c.expected) << c.name;
        if (c.payload.startsWith("COMD/RECVFILE")) {
            // The entry point without the command word must agree with the full parser, for
            // rejected payloads as well.
            EXPECT_EQ(FileOfferCodec::ParseReport(c.payload.mid(13)), c.expected) << c.name;
        }
        if (report) {
            EXPECT_EQ(FileOfferCodec::ParseReportPayload(FileOfferCodec::BuildReport(*report)), report)
                << c.name;
        }
    }
}

TEST(FileOfferCodec, CountedFieldLeavesPosPastTheField) {
    const QByteArray data = "3#abc5#";
    qsizetype pos = 0;
    // The length 3 and its separator take positions 0 and 1 and the field takes 2 to 4, so the
    // position ends at 5, where the next length begins.
    EXPECT_EQ(FileOfferCodec::TakeCountedField(data, pos, '#'), QByteArray("abc"));
    EXPECT_EQ(pos, 5);
    qsizetype untouched = 5;
    // From position 5 the text "5#" promises five bytes but none follow. The call fails and leaves
    // the position where it was.
    EXPECT_EQ(FileOfferCodec::TakeCountedField(data, untouched, '#'), std::nullopt);
    EXPECT_EQ(untouched, 5);
    qsizetype zero = 0;
    // A length of zero is a present but empty field, not a failure, and the position still moves
    // past "0#" to 2.
    EXPECT_EQ(FileOfferCodec::TakeCountedField("0#", zero, '#'), QByteArray(""));
    EXPECT_EQ(zero, 2);
}

} // namespace
