#include "app/clock.h"
#include "services/contactcard.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

using Fields = ContactCard::Fields;

TEST(ContactCard, PayloadIsSevenCountedFields) {
    const struct {
        Fields fields;
        QByteArray payload;
    } cases[] = {
        {{"Ana"}, "3|Ana|0||0||0||0||0||0||"},
        {{}, "0||0||0||0||0||0||0||"},
        {{"Ana", "Pop", "0721", "", "ana@x.ro", "http://x.ro", "hi | there"},
         "3|Ana|3|Pop|4|0721|0||8|ana@x.ro|11|http://x.ro|10|hi | there|"},
        // Lengths count bytes: "Ș" is two.
        {{"Ștefan"}, "7|\xc8\x98tefan|0||0||0||0||0||0||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContactCard::Build(c.fields), c.payload);
        const std::optional<Fields> back = ContactCard::Parse(c.payload);
        ASSERT_TRUE(back) << c.payload.constData();
        EXPECT_EQ(*back, c.fields);
    }
}

TEST(ContactCard, PayloadComesFromTheSettings) {
    ManualClock clock;
    Settings settings(clock);
    settings.SetSetting(SettingId::MyInfoName1, QStringLiteral("Ana"));
    EXPECT_EQ(ContactCard::Payload(settings), QByteArray("3|Ana|0||0||0||0||0||0||"));
    ContactCard::Store(settings, {"A", "B", "C", "D", "E", "F", "G"});
    EXPECT_EQ(ContactCard::Payload(settings), QByteArray("1|A|1|B|1|C|1|D|1|E|1|F|1|G|"));
}

TEST(ContactCard, MalformedCardsAreRefused) {
    const QByteArray cases[] = {
        "",
        "3|Ana|",                   // one field only
        "3|Ana|0||0||0||0||0||0|",  // last bar missing
        "4|Ana|0||0||0||0||0||0||", // count runs past the field
        "2|Ana|0||0||0||0||0||0||", // count stops before the bar
        "x|Ana|0||0||0||0||0||0||", // no count
        "|0||0||0||0||0||0||",      // empty count
        "-1||0||0||0||0||0||0||",
        "99999999999999999999|a|0||0||0||0||0||0||",             // count overflow
        "5000|" + QByteArray(5000, 'a') + "|0||0||0||0||0||0||", // past the field limit
        "3|Ana0||0||0||0||0||0||",
    };
    for (const QByteArray& payload : cases)
        EXPECT_FALSE(ContactCard::Parse(payload)) << payload.left(40).constData();
    // Bytes after the seventh field are left alone.
    EXPECT_TRUE(ContactCard::Parse("0||0||0||0||0||0||0||trailing"));
}

} // namespace
