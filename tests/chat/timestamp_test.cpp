/*
 * Formats two fixed times through a table of patterns and compares the text exactly; the weekday
 * pattern is checked only by its ending.
 */
#include "chat/timestamp.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeStamp, FormatsTheOfferedChoices) {
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
    const QDateTime morning(QDate(2026, 3, 7), QTime(9, 7, 0, 5));
    // In "[d/m hh:mm]" the lone m is the month and the mm after hh the minutes, so 7 March at
    // 14:05 gives "[7.3 14:05]", with the slash turned into a dot.
    const std::tuple<const char*, QDateTime, const char*> cases[] = {
        {"[hh:nn]", afternoon, "[14:05]"},
        {"[hh:nn]", morning, "[09:07]"},
        {"[hh:nn am/pm]", afternoon, "[02:05 pm]"},
        {"[hh:nn am/pm]", morning, "[09:07 am]"},
        {"[hh:nn:ss]", afternoon, "[14:05:09]"},
        {"[hh:nn:ss:zz]", afternoon, "[14:05:09:42]"},
        {"[d/m hh:mm]", afternoon, "[7.3 14:05]"},
        {"[c]", afternoon, "[03.07.2026 14:05:09]"},
        {"[t]", afternoon, "[14:05]"},
        {"[tt]", afternoon, "[14:05:09]"},
        {"['Time' t]", afternoon, "[Time 14:05]"},
    };
    for (const auto& [format, t, expected] : cases) {
        EXPECT_EQ(FormatTimeStamp(format, t), QString(expected)) << format;
    }
    EXPECT_FALSE(FormatTimeStamp("[dddd hh:mm]", afternoon).isEmpty());
    EXPECT_TRUE(FormatTimeStamp("[dddd hh:mm]", afternoon).endsWith(" 14:05]"));
}

} // namespace
