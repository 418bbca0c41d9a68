/*
 * Verifies the rules that decide which values a setting may hold and how a setting is named by the
 * user. Check judges typed text and returns either a normalised value or an error, while Repair
 * turns whatever was stored into something usable. ResolveKey maps an id or a path to a key and
 * its parameter. The first test holds the rule table against the key table, so a change to either
 * one can break it; the others run rows of ids and texts through the rules.
 */
#include "settings/optionrules.h"
#include "settings/settingkeytable.h"

#include <gtest/gtest.h>
#include <map>

namespace {

TEST(OptionRules, EveryRuleNamesARealKeyOnceAndItsDefaultPasses) {
    // Counts each id across all groups, not within one, so a key claimed by two groups ends up at
    // 2 and fails below.
    std::map<int, int> seen;
    for (int g = 0; g < int(OptionGroup::Count); ++g) {
        const std::vector<int> ids = OptionRules::Ids(OptionGroup(g));
        EXPECT_FALSE(ids.empty()) << "group " << g;
        for (const int id : ids) {
            ++seen[id];
            const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, QStringLiteral("0"));
            // A fatal check, because the lines below dereference the key.
            ASSERT_TRUE(key) << id;
            // A range that shut out the key's own default would repair every fresh install.
            if (key->dynamicDefault == DynamicDefault::None && key->kind != SettingKind::BelList &&
                !(key->kind == SettingKind::Text && key->defaultValue.isEmpty())) {
                // Reached only for keys with a fixed default. Dynamic defaults, lists of kind
                // BelList and empty text defaults are skipped; an empty text may well be refused,
                // as it is for 1360.
                EXPECT_TRUE(OptionRules::Check(id, key->defaultValue).ok)
                    << id << " " << key->defaultValue.toStdString();
            }
        }
    }
    for (const auto& [id, count] : seen)
        EXPECT_EQ(count, 1) << id;
    // Keys no page edits have no rule.
    for (const int id : {100, 110, 1000, 1007, 1010, 1702, 2303, 2406, 2500, 3000})
        EXPECT_FALSE(OptionRules::Owned(id)) << id;
}

TEST(OptionRules, ChecksKindRangeAndForm) {
    struct Case {
        int id;
        const char* text;
        bool ok;
        const char* value;
    };
    const Case cases[] = {
        {1106, "5", true, "5"},
        {1106, " 7 ", true, "7"},
        {1106, "0", false, ""},
        {1106, "10", false, ""},
        {1106, "abc", false, ""},
        {1106, "", false, ""},
        {1103, "true", true, "True"},
        {1103, "FALSE", true, "False"},
        {1103, "0", true, "False"},
        {1103, "yes", false, ""},
        {1340, "0", true, "False"},
        {1211, "800", true, "800"},
        {1211, "810", false, ""},
        {1414, "-10", false, ""},
        {2405, "255", true, "255"},
        {2405, "256", false, ""},
        {2400, "0", false, ""},
        {2400, "65535", true, "65535"},
        {2400, "65536", false, ""},
        {2450, "3", false, ""},
        {2202, "4", true, "4"},
        {1218, "-16777211", true, "-16777211"},
        {1300, "4294967296", false, ""},
        {2404, "224.0.0.1", true, "224.0.0.1"},
        {2404, "239.255.1.1", true, "239.255.1.1"},
        {2404, "223.255.255.255", false, ""},
        {2404, "240.0.0.1", false, ""},
        {2404, "231.0.0", false, ""},
        {2404, "231.0.0.256", false, ""},
        {2404, "0xe7.0.0.1", false, ""},
        {2403, "0.0.0.0", true, "0.0.0.0"},
        {2403, " 10.0.0.5 ", true, "10.0.0.5"},
        {2403, "localhost", false, ""},
        {2403, "1", false, ""},
        {1360, "Tahoma", true, "Tahoma"},
        {1360, "Ta\"homa", false, ""},
        {1360, "<b>", false, ""},
        {1360, "", false, ""},
        {1216, "Citat", true, "Citat"},
        {1216,
         "a\x07"
         "b",
         false, ""},
        {1110, "Ctrl+Alt+V", true, "Ctrl+Alt+V"},
        // Keys no page edits: by kind only.
        {100, "12", true, "12"},
        {100, "x", false, ""},
        {110, "TRUE", true, "True"},
        {1007, "line one\r\nline two", true, "line one\r\nline two"},
        {9999, "1", false, ""},
    };
    for (const Case& c : cases) {
        const OptionRules::Result r = OptionRules::Check(c.id, QString::fromUtf8(c.text));
        EXPECT_EQ(r.ok, c.ok) << c.id << " '" << c.text << "' " << r.error.toStdString();
        // The value is compared only on success; a refusal must instead carry an error text to
        // show.
        if (c.ok) {
            EXPECT_EQ(r.value.toStdString(), c.value) << c.id << " '" << c.text << "'";
        } else {
            EXPECT_FALSE(r.error.isEmpty()) << c.id;
        }
    }
}

TEST(OptionRules, RepairClampsNumbersAndFallsBackToTheDefault) {
    struct Case {
        int id;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {1106, "42", "9"},
        {1106, "-3", "1"},
        {1106, "abc", "5"},
        {1106, "6", "6"},
        {1103, "maybe", "True"},
        {1340, "0", "False"},
        {2404, "1.2.3.4", "231.0.0.1"},
        {2403, "my-pc", "0.0.0.0"},
        {1216,
         "a\x01"
         "b",
         "Quote"},
        {1360, "<x>", "Tahoma"},
        {2160, "99999999999", "2000"},
        {2001, "", "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionRules::Repair(c.id, QString::fromUtf8(c.stored)).toStdString(), c.shown)
            << c.id << " '" << c.stored << "'";
}

// An id may carry a leading #, and a path may use slashes or dots, in lower case too in the dotted
// form. The parameter stands in brackets, either bare or as a quoted name. Dots inside the quotes
// belong to the parameter: "Setings.Plugins.Plugin[@name="a.b.so"]" gives "a.b.so" and is not
// split there. "Setings" is the spelling the lookup matches.
TEST(OptionRules, ResolvesKeysByIdOrPath) {
    struct Case {
        const char* text;
        int id; // 0: not a key
        const char* parameter;
    };
    const Case cases[] = {
        {"2400", 2400, ""},
        {"#2400", 2400, ""},
        {"Setings/Connection/UDPPort", 2400, ""},
        {"/Setings/Connection/UDPPort", 2400, ""},
        {"setings.connection.udpport", 2400, ""},
        {"WindowsSettings/MainWnd/Top", 100, ""},
        {"2500[plug.in.so]", 2500, "plug.in.so"},
        {"Setings/Plugins/Plugin[@name=\"a.b.so\"]", 2500, "a.b.so"},
        {"Setings.Plugins.Plugin[@name=\"a.b.so\"]", 2500, "a.b.so"},
        {"1002[3]", 1002, "3"},
        {"2500", 0, ""},    // a keyed family needs its parameter
        {"2400[x]", 0, ""}, // and a plain key has none
        {"9999", 0, ""},
        {"114", 0, ""},
        {"Setings/Nope", 0, ""},
        {"", 0, ""},
        {"/", 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<OptionRules::KeyRef> key = OptionRules::ResolveKey(QString::fromUtf8(c.text));
        if (c.id == 0) {
            EXPECT_FALSE(key) << c.text;
            // A refused text has no key to look into, so the checks below are skipped.
            continue;
        }
        ASSERT_TRUE(key) << c.text;
        EXPECT_EQ(key->id, c.id) << c.text;
        EXPECT_EQ(key->parameter.toStdString(), c.parameter) << c.text;
    }
}

} // namespace
