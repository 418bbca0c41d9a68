/*
 * Checks the texts and the timing of a transfer's progress display. Tick is given the time in
 * milliseconds and the bytes done so far, so no real clock is involved, and it returns a report
 * only when a refresh is due.
 */
#include "files/transferprogress.h"

#include <gtest/gtest.h>

namespace {

// Widened before the shift, so that products such as 5 * GiB are computed in 64 bits.
constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;

TEST(TransferProgress, SizeText) {
    // The unit is chosen before rounding: one byte less than a MiB is still KB and rounds up to
    // 1024.0. Zero gives an empty text, and plain bytes ignore the decimals.
    const struct {
        qint64 bytes;
        int decimals;
        const char* text;
    } cases[] = {{0, 1, ""},
                 {1, 1, "1 Bytes"},
                 {1023, 1, "1023 Bytes"},
                 {1024, 1, "1.0 KB"},
                 {1536, 2, "1.50 KB"},
                 {MiB, 1, "1.0 MB"},
                 {MiB - 1, 1, "1024.0 KB"},
                 {GiB, 1, "1.0 GB"},
                 {5 * GiB, 1, "5.0 GB"},
                 {6 * GiB + GiB / 2, 2, "6.50 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(TransferProgress::SizeText(c.bytes, c.decimals, QLocale::c()), QString::fromUtf8(c.text))
            << c.bytes;
}

// At most five refreshes a second, and always one at the end.
TEST(TransferProgress, RefreshesOnlyAfterMoreThan200Ms) {
    // The wait counts from the last refresh: 300 is 99 ms after 201, while 402 is 201 ms after it.
    // 403 and 404 are due only because the transfer is finished.
    const struct {
        qint64 at;
        bool finished;
        bool due;
    } steps[] = {{100, false, false}, {200, false, false}, {201, false, true}, {300, false, false},
                 {402, false, true},  {403, true, true},   {404, true, true}};
    TransferProgress p(MiB, 0, {}, QLocale::c());
    for (const auto& s : steps)
        EXPECT_EQ(p.Tick(s.at, 1000, s.finished).has_value(), s.due) << s.at;
}

TEST(TransferProgress, ReportsSizesSpeedAndTimeLeft) {
    TransferProgress p(4 * MiB, 1000, {}, QLocale::c());
    const auto first = p.Tick(2000, MiB, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->caption, "[1.0 MB/4.0 MB][25%]");
    EXPECT_EQ(first->percent, 25);
    // 1 MiB in the second since the start at 1000; the 3 MiB left take 3 seconds at that rate.
    EXPECT_EQ(first->speed, "Viteza 1024.00 KB/s; ");
    EXPECT_EQ(first->remaining, "Timp ramas ~ 0: 0: 3");

    // Nothing arrived since: no estimate can be made.
    const auto stalled = p.Tick(3000, MiB, false);
    ASSERT_TRUE(stalled);
    // Speed covers the time since the last refresh, not the whole transfer, which would give 512
    // KB/s here.
    EXPECT_EQ(stalled->speed, "Viteza 0.00 KB/s; ");
    EXPECT_EQ(stalled->remaining, "");

    // 3 MiB left at 512 bytes a second: hours, minutes and seconds, each padded to two places.
    const auto slow = p.Tick(4000, MiB + 512, false);
    ASSERT_TRUE(slow);
    // 3 MiB less 512 bytes is 3145216; divided by 512 that is 6143 seconds, or 1 h 42 min 23 s.
    EXPECT_EQ(slow->remaining, "Timp ramas ~ 1:42:23");
}

TEST(TransferProgress, CountsPastFourGiB) {
    TransferProgress p(6 * GiB, 0, {}, QLocale::c());
    const auto r = p.Tick(1000, 5 * GiB, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->caption, "[5.0 GB/6.0 GB][83%]");
    EXPECT_EQ(TransferProgress::Percent(2, 3), 67);
    // An empty file counts as complete, which also avoids dividing by zero.
    EXPECT_EQ(TransferProgress::Percent(0, 0), 100);
}

TEST(TransferProgress, UsesTranslatedTexts) {
    // The %s takes the value together with its unit and the closing "; ", so a translation holds
    // neither.
    TransferProgress p(2048, 0, {QStringLiteral("Speed %s"), QStringLiteral("Left %s")}, QLocale::c());
    const auto r = p.Tick(1000, 1024, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->speed, "Speed 1.00 KB/s; ");
    EXPECT_EQ(r->remaining, "Left  0: 0: 1");
}

} // namespace
