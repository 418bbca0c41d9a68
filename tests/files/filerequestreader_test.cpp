/*
 * Checks how a requested path is put together from bytes arriving in arbitrary pieces. Feed
 * collects until it meets two slashes in a row or passes 1000 bytes, Finish settles what is there
 * when the sender goes quiet, and Path stays empty until the status is Complete.
 */
#include "files/filerequestreader.h"

#include <gtest/gtest.h>

namespace {

using Status = FileRequestReader::Status;

struct Case {
    const char* name;
    QByteArray bytes;
    bool finish; // the sender goes quiet after these bytes
    Status status;
    QByteArray path;
};

class FileRequestReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(FileRequestReaderTest, ReadsTheRequestAtOnceAndByteByByte) {
    const Case& c = GetParam();
    FileRequestReader whole;
    whole.Feed(c.bytes);
    FileRequestReader single;
    // Fed singly, "a.txt///" completes at the second slash and the third is never read, yet the
    // path must equal that of the whole piece, where all three are stripped.
    for (char b : c.bytes)
        single.Feed(QByteArray(1, b));
    for (FileRequestReader* r : {&whole, &single}) {
        if (c.finish)
            r->Finish();
        EXPECT_EQ(r->status(), c.status);
        EXPECT_EQ(r->Path(), c.path);
    }
}

// Exactly at the limit: 1000 bytes still wait, and one more completes the request without a
// terminator.
const QByteArray kLong(1000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, FileRequestReaderTest,
    ::testing::Values(
        Case{"PathAndTerminator", "/home/ana/a.txt///", false, Status::Complete, "/home/ana/a.txt"},
        Case{"WindowsPath", "C:\\Docs\\a b.txt///", false, Status::Complete, "C:\\Docs\\a b.txt"},
        Case{"TwoSlashesEnough", "a.txt//", false, Status::Complete, "a.txt"},
        Case{"SlashesOnly", "////", false, Status::Complete, ""},
        Case{"NotYet", "/home/ana/a.txt/", false, Status::NeedMore, ""},
        Case{"QuietAfterPartial", "/home/ana/a.txt/", true, Status::Complete, "/home/ana/a.txt"},
        Case{"QuietBeforeAnything", "", true, Status::Closed, ""},
        Case{"ThousandBytesWait", kLong, false, Status::NeedMore, ""},
        Case{"MoreThanThousandTaken", kLong + "y", false, Status::Complete, kLong + "y"},
        Case{"SingleSlashesStay", "/a/b/c.txt///", false, Status::Complete, "/a/b/c.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// What arrives in the same piece as the terminator belongs to the text; later pieces are never read.
TEST(FileRequestReader, TakesWholePiecesOfAtMost128Bytes) {
    FileRequestReader samePiece;
    EXPECT_EQ(samePiece.Feed("a///junk"), Status::Complete);
    EXPECT_EQ(samePiece.Path(), "a///junk");

    // 125 and 3 make 128, so "junk" starts a second piece and is dropped.
    const QByteArray first = QByteArray(125, 'p') + "///"; // exactly one piece
    FileRequestReader nextPiece;
    EXPECT_EQ(nextPiece.Feed(first + "junk"), Status::Complete);
    EXPECT_EQ(nextPiece.Path(), QByteArray(125, 'p'));

    // Once complete, neither more bytes nor Finish changes the status or the path.
    FileRequestReader later;
    later.Feed("a///");
    EXPECT_EQ(later.Feed("more"), Status::Complete);
    EXPECT_EQ(later.Finish(), Status::Complete);
    EXPECT_EQ(later.Path(), "a");

    FileRequestReader overLimit; // the piece that passes 1000 bytes is taken whole
    // Seven pieces give 896 bytes, and the eighth brings the remaining 106.
    EXPECT_EQ(overLimit.Feed(kLong + "yz"), Status::Complete);
    EXPECT_EQ(overLimit.Path(), kLong + "yz");
}

} // namespace
