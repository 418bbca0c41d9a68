#include "services/velkutils.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(VelkUtils, CutsUtf8WithoutSplittingACharacter) {
    const std::tuple<QByteArray, int, QByteArray> cases[] = {
        {"short", 15, "short"},
        {"exactly15bytes!", 15, "exactly15bytes!"},
        {"sixteen-bytes-xx", 15, "sixteen-bytes-x"},
        {"abcdefghijklmn\xc4\x83", 15, "abcdefghijklmn"},             // 2-byte char straddles the cut
        {"abcdefghijklm\xe2\x82\xac", 15, "abcdefghijklm"},           // 3-byte char straddles the cut
        {"abcdefghijkl\xe2\x82\xac", 15, "abcdefghijkl\xe2\x82\xac"}, // fits exactly
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 15,
         "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80"},
    };
    for (const auto& [in, max, out] : cases)
        EXPECT_EQ(VelkUtils::CutUtf8(in, max), out) << in.constData();
}

TEST(VelkUtils, NamesComeFromTheSystem) {
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(VelkUtils::ComputerName().toUtf8(), VelkUtils::CutUtf8(host, 15));
    EXPECT_FALSE(VelkUtils::LogonName().isEmpty());
    EXPECT_LE(VelkUtils::LogonName().toUtf8().size(), 15);
}

TEST(VelkUtils, OsNameKeepsTheProductVersionBuildServicePackShape) {
    const QString debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n";
    const std::tuple<QString, QString, QString> cases[] = {
        {debian, "6.1.0-28-amd64", "Debian GNU/Linux 12 (bookworm) 6.1 0 28-amd64"},
        {debian, "6.18.44-cloud", "Debian GNU/Linux 12 (bookworm) 6.18 44 cloud"},
        {"NAME=Alpine\n", "5.15", "Alpine 5.15 0 "},
        {"", "garbage", " 0.0 0 "},
    };
    for (const auto& [osRelease, kernel, text] : cases)
        EXPECT_EQ(VelkUtils::OsNameText(osRelease, kernel), text) << kernel.toStdString();
    EXPECT_FALSE(VelkUtils::OsNameText().isEmpty());
}

} // namespace
