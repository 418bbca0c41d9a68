/*
 * Checks the text helpers that describe the local machine: names, operating system, memory,
 * processor, sizes, channel lists and hardware addresses. Most tests walk a table of inputs and
 * expected strings, passing in the text that would otherwise come from the system, so the parsing
 * is tested with fixed data. Where a helper can also be called without that text, a looser check
 * follows, because the result then depends on the machine running the test. The exact strings
 * matter, down to trailing spaces and line ends.
 */
#include "services/velkutils.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The limit counts bytes, not characters. Fourteen letters plus a 2-byte character make 16 bytes;
// a plain cut at 15 would keep half of that character, so the whole character goes and 14 bytes
// remain. Four 4-byte characters, also 16 bytes, shrink to three, which is 12.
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
    // The buffer starts zeroed and its last byte is withheld, so the name stays terminated even
    // when gethostname truncates it.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // The expected value goes through CutUtf8 as well, so the check holds for host names longer
    // than 15 bytes.
    EXPECT_EQ(VelkUtils::ComputerName().toUtf8(), VelkUtils::CutUtf8(host, 15));
    EXPECT_FALSE(VelkUtils::LogonName().isEmpty());
    EXPECT_LE(VelkUtils::LogonName().toUtf8().size(), 15);
}

// PRETTY_NAME wins over NAME, which is used when the former is missing. The kernel release is
// split into version, build and rest: "6.1.0-28-amd64" gives "6.1", "0" and "28-amd64". A missing
// build becomes 0 and a missing rest leaves the trailing space, as in "Alpine 5.15 0 ".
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

// The unit is chosen before rounding: 1048575 bytes is just under 1 MB, so it stays in KB and
// 1023.999 rounds to "1,024.0 KB". Zero and negative sizes give an empty text, and byte counts
// below 1024 carry no decimals. 2500 GB is not carried over to a larger unit.
TEST(VelkUtils, SizeTextUsesTheLocalesSeparators) {
    // Locales are passed explicitly so that the expected separators don't depend on the machine's
    // own settings.
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        qint64 bytes;
        int decimals;
        QLocale locale;
        const char* text;
    } cases[] = {
        {0, 2, english, ""},
        {-5, 2, english, ""},
        {1, 2, english, "1 Bytes"},
        {1023, 2, english, "1023 Bytes"},
        {1024, 2, english, "1.00 KB"},
        {1024, 2, german, "1,00 KB"},
        {qint64(1) << 20, 2, english, "1.00 MB"},
        {(qint64(1) << 20) - 1, 1, english, "1,024.0 KB"},
        {(qint64(1) << 20) - 1, 1, german, "1.024,0 KB"},
        {qint64(2500) << 30, 2, english, "2,500.00 GB"},
        {qint64(2500) << 30, 1, german, "2.500,0 GB"},
        {1536, 1, c, "1.5 KB"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(VelkUtils::SizeText(t.bytes, t.decimals, t.locale), QString::fromUtf8(t.text)) << t.bytes;
}

// Both figures round up: 523469 kB / 1024 is 511.2 and becomes 512, and a single free kB still
// shows as 1MB. MemAvailable is preferred over MemFree, which serves when the former is absent. A
// missing or unreadable number counts as 0.
TEST(VelkUtils, MemoryTextRoundsUpToWholeMiB) {
    const struct {
        const char* meminfo;
        const char* text;
    } cases[] = {
        // 511.2 MiB total, 132.1 MiB available
        {"MemTotal:         523469 kB\nMemFree:           20000 kB\nMemAvailable:     135270 kB\n",
         "512MB total  133MB free"},
        {"MemTotal:        1048576 kB\nMemFree:          1024 kB\n", "1024MB total  1MB free"},
        {"MemTotal:        1048577 kB\nMemFree:             1 kB\n", "1025MB total  1MB free"},
        {"", "0MB total  0MB free"},
        {"MemTotal: lots\n", "0MB total  0MB free"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelkUtils::MemoryText(QString::fromUtf8(c.meminfo)), QString::fromUtf8(c.text))
            << c.meminfo;
    EXPECT_TRUE(VelkUtils::MemoryText().endsWith("MB free"));
    // A total of 0MB is what unparsable text yields, so this shows that the real memory figures
    // were found and read.
    EXPECT_FALSE(VelkUtils::MemoryText().startsWith("0MB"));
}

// The accepted values include round tens as well as the 33 and 66 steps. 2041 is 8 away from 2033
// and 9 from 2050, so it goes down to 2033. A tie goes to the lower value: 2063 lies 3 from both
// 2060 and 2066 and becomes 2060. Zero and negative clocks give 0.
TEST(VelkUtils, ClockMovesToTheNearestCustomaryValue) {
    const std::pair<double, qint64> cases[] = {
        {2096.03, 2100}, {1466.5, 1466}, {2410, 2400}, {2411, 2420}, {1333.2, 1333},
        {999.9, 1000},   {2041, 2033},   {2045, 2050}, {2064, 2066}, {2063, 2060},
        {2085, 2080},    {2095, 2090},   {0, 0},       {-5, 0},
    };
    for (const auto& [mhz, rounded] : cases)
        EXPECT_EQ(VelkUtils::RoundClock(mhz), rounded) << mhz;
}

// The name comes from the model name, then the vendor, then the family number, with outer blanks
// trimmed. The clock is rounded the way RoundClock does it, so 2445.406 shows as 2450, and a
// missing clock shows as 0.
TEST(VelkUtils, CpuTextFromCpuinfo) {
    const struct {
        const char* cpuinfo;
        const char* text;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel name\t: AMD EPYC 7763 64-Core "
         "Processor   \ncpu MHz\t\t: 2445.406\n",
         "AMD EPYC 7763 64-Core Processor ~2450 MHz"},
        {"vendor_id\t: GenuineIntel\ncpu family\t: 6\ncpu MHz\t\t: 1996.312\n", "GenuineIntel ~2000 MHz"},
        {"cpu family\t: 6\n", "6 ~0 MHz"},
        {"", " ~0 MHz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelkUtils::CpuText(QString::fromUtf8(c.cpuinfo)), QString::fromUtf8(c.text)) << c.cpuinfo;
    EXPECT_TRUE(VelkUtils::CpuText().endsWith(" MHz"));
}

// Each name ends with CRLF, the last one included. showActive governs only the joined channels and
// disableMain only the main one, so with the first off and the second on the text is empty.
TEST(VelkUtils, ChannelListTextFollowsBothSwitches) {
    const QStringList channels{"#chat", "secret"};
    const struct {
        bool showActive, disableMain;
        const char* text;
    } cases[] = {
        {true, false, "#Main\r\n#chat\r\nsecret\r\n"},
        {true, true, "#chat\r\nsecret\r\n"},
        {false, false, "#Main\r\n"},
        {false, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelkUtils::ChannelListText("#Main", channels, c.showActive, c.disableMain),
                  QString::fromUtf8(c.text))
            << c.showActive << c.disableMain;
}

TEST(VelkUtils, RemoteMacAddressFromTheNeighbourTable) {
    const QString arp = "IP address       HW type     Flags       HW address            Mask     Device\n"
                        "192.168.1.7      0x1         0x2         00:0C:29:3E:1A:05     *        eth0\n"
                        "192.168.1.8      0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                        "192.168.1.70     0x1         0x2         aa:bb:cc:dd:ee:ff     *        eth0\n"
                        "192.168.1.9      0x1         0x2         garbage               *        eth0\n";
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.7", "00:0c:29:3e:1a:05"},
        {" 192.168.1.7 ", "00:0c:29:3e:1a:05"},
        {"192.168.1.70", "aa:bb:cc:dd:ee:ff"},
        {"192.168.1.8", ""}, // still being resolved
        {"192.168.1.9", ""},
        {"192.168.1.1", ""},
        {"", ""},
    };
    for (const auto& [ip, mac] : cases)
        EXPECT_EQ(VelkUtils::RemoteMacAddress(ip, arp), QString::fromUtf8(mac)) << ip;
    EXPECT_EQ(VelkUtils::RemoteMacAddress("not an address"), QString());
    // Loopback has no hardware address.
    EXPECT_EQ(VelkUtils::RemoteMacAddress("127.0.0.1"), QString());
}

} // namespace
