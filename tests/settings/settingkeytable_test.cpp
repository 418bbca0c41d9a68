/*
 * Pins down the table that turns a numeric setting id into a document path, a value kind and a
 * default text. One test compares sample rows field by field, and a second looks at the rows whose
 * default is computed or whose text has several lines, and at ids that have no row. The last two
 * cover ids that insert a caller's parameter into the path and then walk every id for uniqueness
 * and form. The table is reached through static calls, so the tests share no state and can run in
 * any order.
 */
#include "settings/settingkeytable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The expected lookup result for one id that needs no parameter. The texts are plain Latin-1
// literals and become QString at the comparison.
struct Row {
    int id;
    const char* path;
    SettingKind kind;
    const char* defaultValue;
};

constexpr SettingKind I = SettingKind::Integer;
constexpr SettingKind B = SettingKind::Boolean;
constexpr SettingKind T = SettingKind::Text;
constexpr SettingKind L = SettingKind::BelList;

// Both ends of every numbered family, the odd spellings and the defaults that are easy to get wrong.
const Row kRows[] = {
    {100, "WindowsSettings/MainWnd/Top", I, "100"},
    {109, "WindowsSettings/MainWnd/InboxIndex", I, "0"},
    {115, "WindowsSettings/MainWnd/ScanFtp", I, "1"},
    {1118, "WindowsSettings/MainWnd/ToolbarPosition", I, "0"},
    {303, "WindowsSettings/PrivateMessageSendWnd/Height", I, "200"},
    {502, "WindowsSettings/FileDownloadWnd/Limit", I, "1"},
    {616, "WindowsSettings/UserInfoWnd/MyInfo/Obs", T, ""},
    {704, "WindowsSettings/MessageArchiveWnd/Position", I, "300"},
    {901, "WindowsSettings/InsertQuoteWnd/Height", I, "100"},
    {1000, "Setings/CurentLanguage", I, "1"},
    {1010, "Setings/OldMode", T, "1"},
    {1012, "Setings/OUTBOX", L, ""},
    {1108, "Setings/General/RefreshNetOnConect", B, "True"},
    {1110, "Setings/General/HotKey", T, "Ctrl+Shift+C"},
    {1111, "Setings/General/DefaultGroup", T, "VelkChat"},
    {1218, "Setings/Interface/QuoteColor", I, "12632256"},
    {1300, "Setings/Fonts/Font1/Color", I, "255"},
    {1301, "Setings/Fonts/Font2/Color", I, "8388608"},
    {1303, "Setings/Fonts/Font4/Color", I, "32768"},
    {1306, "Setings/Fonts/Font7/Color", I, "-16777207"},
    {1307, "Setings/Fonts/Font8/Color", I, "-16777214"},
    {1310, "Setings/Fonts/Font11/Color", I, "-16777211"},
    {1312, "Setings/Fonts/Font13/Color", I, "32768"},
    {1332, "Setings/Fonts/Font13/Size", I, "8"},
    {1340, "Setings/Fonts/Font1/Style", B, "0"},
    {1352, "Setings/Fonts/Font13/Style", B, "0"},
    {1372, "Setings/Fonts/Font13/Name", T, "Tahoma"},
    {1392, "Setings/Fonts/Font13/Charset", I, "238"},
    {1406, "Setings/Messages/BringChatToFront1", B, "False"},
    {1409, "Setings/Messages/BringChatToFront4", B, "False"},
    {1500, "Setings/Systemmessages/Message1/show", B, "True"},
    {1533, "Setings/Systemmessages/Message14/baloon", B, "True"},
    {1614, "Setings/Filters/FilterActive5", B, "True"},
    {1721, "Setings/Logs/LogOption2", B, "True"},
    {1702, "Setings/Logs/MaxTotalSize", I, "200"},
    {1810, "Setings/Modes/AVLB/Option1", B, "False"},
    {1823, "Setings/Modes/BUSY/Option4", B, "True"},
    {1833, "Setings/Modes/AWAY/Option4", B, "True"},
    {1900, "Setings/OnlineAlerts/Alert1", L, ""},
    {1912, "Setings/OnlineAlerts/Alert13", L, ""},
    {2017, "Setings/Download/Misc/Option8", B, "False"},
    {2023, "Setings/Download/After/Option4", B, "True"},
    {2120, "Setings/Sounds/Sound1/Enabled", I, "2"},
    {2136, "Setings/Sounds/Sound17/Enabled", I, "2"},
    {2156, "Setings/Sounds/Sound17/Wave", T, ""},
    {2160, "Setings/Sounds/Sound1/BeepHZ", I, "500"},
    {2196, "Setings/Sounds/Sound17/BeepMsec", I, "50"},
    {2203, "Setings/TrayIcon/FlashWindow", B, "0"},
    {2226, "Setings/TrayIcon/Option17", B, "True"},
    {2400, "Setings/Connection/UDPPort", I, "7550"},
    {2401, "Setings/Connection/TCPPort", I, "7551"},
    {2402, "Setings/Connection/BroadcastList", L, "255.255.255.255"},
    {2450, "Setings/Connection/Type", I, "0"},
    {2460, "Setings/Connection/MessengerPort", I, "7552"},
    {2461, "Setings/Connection/UpdateAddress", T, ""},
    {2462, "Setings/Connection/NetbiosPort", I, "138"},
};

// A missing row ends the whole test, because the lines after the check dereference the optional. A
// wrong field is reported and the loop goes on, with the trace naming the id.
TEST(SettingsKeyTable, RowsHoldTheirPathKindAndDefault) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.id);
        const auto key = SettingKeyTable::Lookup(row.id);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->path, QString::fromLatin1(row.path));
        EXPECT_EQ(key->kind, row.kind);
        EXPECT_EQ(key->defaultValue, QString::fromLatin1(row.defaultValue));
        // Every row listed above must have a fixed default and a single line. Ids such as 1008,
        // whose default is worked out when read, belong in the next test instead.
        EXPECT_EQ(key->dynamicDefault, DynamicDefault::None);
        EXPECT_FALSE(key->multiLine);
    }
}

TEST(SettingsKeyTable, DynamicMultiLineAndMissingRows) {
    EXPECT_TRUE(SettingKeyTable::Lookup(1007)->multiLine);
    EXPECT_EQ(SettingKeyTable::Lookup(1008)->dynamicDefault, DynamicDefault::Now);
    EXPECT_EQ(SettingKeyTable::Lookup(1011)->dynamicDefault, DynamicDefault::ModeMessage);
    // 3000 is a keyed id, so the lookup gets a name. Its default is not a fixed text but refers to
    // the default group setting.
    EXPECT_EQ(SettingKeyTable::Lookup(3000, "x")->dynamicDefault, DynamicDefault::DefaultGroup);

    // Holes between families and values outside the range must give no row. 2137 directly follows
    // 2136, the last of the Sound Enabled ids, 3002 directly follows the keyed id 3001, and 1 <<
    // 30 lies far above them all.
    for (int gap : {-1, 0, 114, 801, 1113, 1813 + 1, 1999, 2137, 3002, 1 << 30})
        EXPECT_FALSE(SettingKeyTable::Lookup(gap).has_value()) << gap;
}

TEST(SettingsKeyTable, KeyedFamiliesTakeTheParameterWithQuotesReplaced) {
    // The parameter sits between double quotes in the path, so a quote inside it would end the
    // attribute value early. Each one becomes two underscores.
    EXPECT_EQ(SettingKeyTable::Lookup(1005, "Bob \"the\" Builder")->path,
              "Setings/IgnoreList1/User[@name=\"Bob __the__ Builder\"]");
    EXPECT_EQ(SettingKeyTable::Lookup(1002, "14")->path, "Setings/Modes/Available/Msg[@number=\"14\"]");
    // A slash in the parameter is kept although slashes also separate the steps of a path. Code
    // that splits a path must therefore leave the part in brackets whole.
    EXPECT_EQ(SettingKeyTable::Lookup(1440, "a/b")->path,
              "Setings/Messages/BlockMessages/Message[@user=\"a/b\"]");
    // A parameter is inserted as it is, never read as a format.
    EXPECT_EQ(SettingKeyTable::Lookup(3001, "%s %1")->path, "Groups/Expand/Group[@name=\"%s %1\"]");
    // Other ids ignore a parameter.
    EXPECT_EQ(SettingKeyTable::Lookup(1000, "x")->path, "Setings/CurentLanguage");

    // The ids that take a parameter. The loop compares in both directions: a keyed row that is not
    // listed here fails, and so does a listed row that is not keyed. A new keyed family has to be
    // added here too.
    const QSet<int> keyed = {805, 1002, 1003, 1004, 1005, 1006, 1009, 1140, 1141, 1440, 2500, 3000, 3001};
    for (int id : SettingKeyTable::AllIds())
        EXPECT_EQ(SettingKeyTable::IsKeyed(id), keyed.contains(id)) << id;
}

// Catches rows pasted twice or typed into the wrong tree, over the whole table.
TEST(SettingsKeyTable, EveryRowIsWellFormed) {
    // Two ids with the same path would read and overwrite one element, so each path may occur
    // once. Every lookup below uses the same parameter, which makes two keyed families with an
    // equal pattern collide as well.
    QSet<QString> paths;
    for (int id : SettingKeyTable::AllIds()) {
        SCOPED_TRACE(id);
        const auto key = SettingKeyTable::Lookup(id, "p");
        ASSERT_TRUE(key.has_value());
        EXPECT_TRUE(key->path.startsWith("Setings/") || key->path.startsWith("WindowsSettings/") ||
                    key->path.startsWith("Groups/"));
        EXPECT_FALSE(paths.contains(key->path)) << qPrintable(key->path);
        paths.insert(key->path);
        if (key->kind == SettingKind::Boolean) {
            // The font style rows and 2203 spell their false default as a digit, the other Boolean
            // rows as a capitalised word. So 1345 must hold 0, while 1108 must hold True or False,
            // and a lower-case true would fail.
            const bool zeroDefault = (id >= 1340 && id <= 1352) || id == 2203;
            if (zeroDefault)
                EXPECT_EQ(key->defaultValue, "0");
            else
                EXPECT_TRUE(key->defaultValue == "True" || key->defaultValue == "False");
        }
        if (key->kind == SettingKind::Integer) {
            // The flag turns true when the whole text is a number that fits an int. An empty
            // default or one like 12a fails, while a negative colour such as -16777207 passes.
            bool ok = false;
            key->defaultValue.toInt(&ok);
            EXPECT_TRUE(ok);
        }
    }
}

} // namespace
