/*
 * Builds, on first use, one table that gives each setting id its element path, value kind and
 * default, and answers lookups from it. The Add functions fill the rows through TableBuilder,
 * Table() keeps the finished result for the rest of the run, and FindRow is the checked way to a
 * single row. Lookup copies that row into a SettingKey and, for a keyed family, puts the caller's
 * parameter into the path. Nothing changes the rows after they are built, so pointers into them
 * stay valid.
 */
#include "settings/settingkeytable.h"

#include <array>
#include <initializer_list>

namespace {

// Every id of the catalogue is below this; the rows live in a flat array indexed by id.
constexpr int kIdLimit = 3002;

// One catalogue entry. The path of a keyed row is cut at its slot once, while building, so a
// lookup only has to join three texts.
struct Row {
    // Stays false for the gaps between ids, which is how FindRow tells an unused number from a
    // real setting.
    bool valid = false;
    // Keyed rows keep the text before and after "%s"; other rows keep the whole path in prefix.
    bool keyed = false;
    QString prefix;
    QString suffix;
    SettingKind kind = SettingKind::Text;
    QString defaultValue;
    // When this is not None, defaultValue is left empty and Settings works out the text at the
    // time of the read.
    DynamicDefault dynamicDefault = DynamicDefault::None;
    bool multiLine = false;
};

using Rows = std::vector<Row>;

constexpr SettingKind I = SettingKind::Integer;
constexpr SettingKind B = SettingKind::Boolean;
constexpr SettingKind T = SettingKind::Text;
// The value is one text with its items separated by character 7. Empty text gives an empty list,
// not a list with one empty item.
constexpr SettingKind L = SettingKind::BelList;

// Writes rows into a vector it only borrows. The vector must already have its full size, and each
// id should be added once, because a later Add for the same id writes over the earlier row.
class TableBuilder {
public:
    explicit TableBuilder(Rows& rows) : m_rows(rows) {}

    // The other overloads and helpers all end here. Rows with a dynamic default call it directly
    // with a QString path, as the overloads for plain literals have no parameter for one.
    void Add(int id, const QString& path, SettingKind kind, const QString& defaultValue = {},
             DynamicDefault dynamicDefault = DynamicDefault::None) {
        // The index is not checked, so the id must be from 0 to kIdLimit - 1.
        Row& row = m_rows[static_cast<size_t>(id)];
        row.valid = true;
        row.kind = kind;
        row.defaultValue = defaultValue;
        row.dynamicDefault = dynamicDefault;
        // For Setings/Modes/Busy/Msg[@number="%s"] the prefix ends just after the opening quote
        // and the suffix is the closing quote and bracket. Parameter 3 then gives
        // Msg[@number="3"]. Only the first slot is recognised.
        const qsizetype slot = path.indexOf(QLatin1String("%s"));
        if (slot >= 0) {
            row.keyed = true;
            row.prefix = path.left(slot);
            row.suffix = path.mid(slot + 2);
        } else {
            row.prefix = path;
        }
    }

    void Add(int id, const char* path, SettingKind kind, const char* defaultValue = "") {
        Add(id, QString::fromLatin1(path), kind, QString::fromLatin1(defaultValue));
    }

    // A literal 0 matches int exactly, so it selects this overload instead of being taken as a
    // null text pointer. The number is kept as text like any other default.
    void Add(int id, const char* path, SettingKind kind, int defaultValue) {
        Add(id, QString::fromLatin1(path), kind, QString::number(defaultValue));
    }

    // Consecutive ids sharing a folder: each name gets the default at the same position.
    void AddRun(int firstId, const char* folder, std::initializer_list<const char*> names, SettingKind kind,
                std::initializer_list<int> defaults) {
        // Needs at least one default. If there are fewer defaults than names, the last one serves
        // the remaining names, because the pointer stops before the end.
        auto def = defaults.begin();
        int id = firstId;
        // Ids follow the position in the list, so a name inserted in the middle would move every
        // later name to another id. Add new names at the end, and only where the next id is free.
        for (const char* name : names) {
            Add(id++, QStringLiteral("%1/%2").arg(QLatin1String(folder), QLatin1String(name)), kind,
                QString::number(*def));
            if (def + 1 != defaults.end())
                ++def;
        }
    }

    // Numbered family: id base + k addresses item k + 1, the number placed where "%n" stands.
    void AddNumbered(int base, int count, const char* pattern, SettingKind kind,
                     const QString& defaultValue) {
        // With base 1610 and count 5, ids 1610 to 1614 stand for items 1 to 5. The number is
        // filled in while building, so each item is a plain row of its own and takes no parameter
        // on lookup.
        for (int k = 0; k < count; ++k)
            Add(base + k, QString::fromLatin1(pattern).replace(QLatin1String("%n"), QString::number(k + 1)),
                kind, defaultValue);
    }

private:
    Rows& m_rows;
};

// The same spelling Settings writes for a bool. Reading ignores case and also takes numbers, where
// anything but 0 is true.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

void AddWindows(TableBuilder& t) {
    // The lists pair up by position: Width is the third name, so it gets id 102 and default 580,
    // and InboxIndex ends the run at 109.
    t.AddRun(100, "WindowsSettings/MainWnd",
             {"Top", "Left", "Width", "Height", "ListWidth", "EditorHeight", "InboxHeight", "FtpHeight",
              "ListIndex", "InboxIndex"},
             I, {100, 100, 580, 400, 350, 250, 210, 210, 0, 0});
    t.Add(110, "WindowsSettings/MainWnd/Transparent", B, "False");
    t.Add(111, "WindowsSettings/MainWnd/Alwaysontop", B, "False");
    t.Add(112, "WindowsSettings/MainWnd/Sorttype", I, 0);
    t.Add(113, "WindowsSettings/MainWnd/Sorttypegroup", I, 0);
    t.Add(115, "WindowsSettings/MainWnd/ScanFtp", I, 1);
    t.Add(116, "WindowsSettings/MainWnd/MuteSound", B, "False");
    t.Add(117, "WindowsSettings/MainWnd/MessageSort", I, 0);
    t.Add(118, "WindowsSettings/MainWnd/MessageSortType", B, "True");
    t.Add(119, "WindowsSettings/MainWnd/MessageBoardEnabled", B, "True");
    t.Add(120, "WindowsSettings/MainWnd/Maximized", B, "False");
    t.Add(121, "WindowsSettings/MainWnd/CompactMode", B, "False");
    // These three ids lie in the 1100 range although their elements are under MainWnd. An id does
    // not tell the folder, so always take the path from the row.
    t.Add(1118, "WindowsSettings/MainWnd/ToolbarPosition", I, 0);
    t.Add(1119, "WindowsSettings/MainWnd/TabsPosition", I, 0);
    t.Add(1120, "WindowsSettings/MainWnd/UserListPosition", I, 0);

    t.AddRun(200, "WindowsSettings/OptionsWnd", {"Top", "Left"}, I, {300, 100});
    t.AddRun(300, "WindowsSettings/PrivateMessageSendWnd", {"Top", "Left", "Width", "Height"}, I,
             {100, 100, 300, 200});
    t.AddRun(400, "WindowsSettings/PrivateMessageReceiveWnd", {"Top", "Left", "Width", "Height"}, I,
             {100, 100, 300, 200});
    t.AddRun(500, "WindowsSettings/FileDownloadWnd", {"Top", "Left", "Limit"}, I, {100, 100, 1});
    t.AddRun(600, "WindowsSettings/UserInfoWnd", {"Top", "Left"}, I, {300, 100});
    t.Add(602, "WindowsSettings/UserInfoWnd/GetMacAddress", B, "False");
    t.Add(603, "WindowsSettings/UserInfoWnd/ActiveTab", I, 0);
    // The seven names take ids 610 to 616 in this order, all with an empty default.
    int id = 610;
    for (const char* name : {"Name1", "Name2", "Phone", "Fax", "Email", "Web", "Obs"})
        t.Add(id++, QStringLiteral("WindowsSettings/UserInfoWnd/MyInfo/") + QLatin1String(name), T);
    t.AddRun(700, "WindowsSettings/MessageArchiveWnd", {"Top", "Left", "Width", "Height", "Position"}, I,
             {300, 100, 400, 500, 300});
    t.Add(800, "WindowsSettings/SmileWnd/Animate", B, "True");
    t.Add(802, "WindowsSettings/SmileWnd/ShowMenu", B, "True");
    t.Add(803, "WindowsSettings/SmileWnd/EnableSmileSounds", B, "True");
    t.Add(804, "WindowsSettings/SmileWnd/ShowHidden", B, "False");
    // A category without an element reads as True. GetBool also creates that element on the first
    // read, while PeekBool leaves the document as it is.
    t.Add(805, "WindowsSettings/SmileWnd/CatCollapsed/Category[@name=\"%s\"]", B, "True");
    t.AddRun(850, "WindowsSettings/SmileEditorWnd", {"Top", "Left", "Width", "Height"}, I,
             {100, 100, 500, 500});
    t.Add(860, "WindowsSettings/SmileEditorWnd/Animate", B, "False");
    t.AddRun(900, "WindowsSettings/InsertQuoteWnd", {"Width", "Height"}, I, {300, 100});
}

void AddRootAndGeneral(TableBuilder& t) {
    // The spelling of every path is part of the stored format. If a letter of an element name
    // changes, values saved under the former name are no longer found and the default is returned
    // instead.
    t.Add(1000, "Setings/CurentLanguage", I, 1);
    t.Add(1001, "Setings/FtpList", L);
    t.Add(1002, "Setings/Modes/Available/Msg[@number=\"%s\"]", T);
    t.Add(1003, "Setings/Modes/Busy/Msg[@number=\"%s\"]", T);
    t.Add(1004, "Setings/Modes/Away/Msg[@number=\"%s\"]", T);
    // A user without an entry in either ignore list reads as False, that is, not listed.
    t.Add(1005, "Setings/IgnoreList1/User[@name=\"%s\"]", B, "False");
    t.Add(1006, "Setings/IgnoreList2/User[@name=\"%s\"]", B, "False");
    t.Add(1007, "Setings/Message", T);
    // The first GetSetting stores the current time in the new element, and later reads return that
    // stored text. PeekSetting stores nothing, so it gives a fresh time until a value exists.
    t.Add(1008, QStringLiteral("Setings/DateMessage"), T, {}, DynamicDefault::Now);
    t.Add(1009, "Setings/QuickMessages/Message[@number=\"%s\"]", T);
    // Kept as text, so the default is the quoted "1" and not an integer.
    t.Add(1010, "Setings/OldMode", T, "1");
    // The text comes from the provider given to Settings, and is empty when none is set.
    t.Add(1011, QStringLiteral("Setings/OldModeMessage"), T, {}, DynamicDefault::ModeMessage);
    t.Add(1012, "Setings/OUTBOX", L);

    t.Add(1100, "Setings/General/NickOptions", I, 1);
    t.Add(1101, "Setings/General/DefaultNick", I, 0);
    t.Add(1102, "Setings/General/NickList", L);
    t.Add(1103, "Setings/General/Magnet", B, "True");
    t.Add(1104, "Setings/General/OpenChat", B, "True");
    t.Add(1105, "Setings/General/ShowInTaskbar", B, "False");
    t.Add(1106, "Setings/General/TransLevel", I, 5);
    t.Add(1107, "Setings/General/RefreshTime", I, 5);
    t.Add(1108, "Setings/General/RefreshNetOnConect", B, "True");
    t.Add(1109, "Setings/General/DisableNet", B, "False");
    t.Add(1110, "Setings/General/HotKey", T, "Ctrl+Shift+C");
    t.Add(1111, "Setings/General/DefaultGroup", T, "VelkChat");
    t.Add(1112, "Setings/General/DefaultAction", I, 0);
    t.Add(1115, "Setings/General/DisableMain", B, "False");
    t.Add(1130, "Setings/General/Avatar/ShowInTooltip", B, "True");
    t.Add(1131, "Setings/General/Avatar/ShowInChat", B, "False");
    t.Add(1132, "Setings/General/Avatar/ShowAvatarUsername", B, "True");
    t.Add(1133, "Setings/General/Avatar/ShowInUserList", B, "False");
    t.Add(1136, "Setings/General/Avatar/MaxSizeInChat", I, 25);
    t.Add(1137, "Setings/General/Avatar/MaxSizeInList", I, 14);
    // The two avatar lists have opposite defaults: a user without an entry is not blocked, and
    // refreshing is allowed.
    t.Add(1140, "Setings/General/Avatar/BlockList/User[@name=\"%s\"]", B, "False");
    t.Add(1141, "Setings/General/Avatar/AllowRefresh/User[@name=\"%s\"]", B, "True");
}

void AddInterfaceAndFonts(TableBuilder& t) {
    t.Add(1200, "Setings/Interface/ShowTime", B, "True");
    t.Add(1201, "Setings/Interface/ShowTimeS", B, "True");
    t.Add(1202, "Setings/Interface/ShowTimeN", B, "True");
    t.Add(1203, "Setings/Interface/TimeSFormat", T, "[hh:nn]");
    t.Add(1204, "Setings/Interface/TimeNFormat", T, "[hh:nn]");
    t.Add(1205, "Setings/Interface/ShowSmiles", B, "True");
    t.Add(1206, "Setings/Interface/SmileLimit", I, 7);
    t.Add(1207, "Setings/Interface/ShowAnimatedSmile", B, "True");
    t.Add(1208, "Setings/Interface/ShowIMG", B, "True");
    t.Add(1209, "Setings/Interface/ShowIMGLink", B, "True");
    t.Add(1210, "Setings/Interface/ImageNormalSize", B, "True");
    t.Add(1211, "Setings/Interface/ImageWidth", I, 200);
    t.Add(1212, "Setings/Interface/ImageHeight", I, 0);
    t.Add(1213, "Setings/Interface/ShowHR", B, "True");
    t.Add(1214, "Setings/Interface/ShowQuote", B, "True");
    t.Add(1215, "Setings/Interface/ShowQuoteTitle", B, "True");
    t.Add(1216, "Setings/Interface/QuoteTitle", T, "Quote");
    t.Add(1217, "Setings/Interface/ShowQuoteColor", B, "True");
    t.Add(1218, "Setings/Interface/QuoteColor", I, 12632256);
    t.Add(1219, "Setings/Interface/UsernameIsLink", B, "True");

    // Plain colours are BGR with red lowest; negative values name a system colour.
    constexpr std::array<int, 13> kFontColors = {
        255, 8388608, 0, 32768, 0, 0, -16777207, -16777214, -16777211, -16777211, -16777211, 32768, 32768};
    // Font k + 1 takes entry k. Font 1 has 255, full red; font 2 has 8388608, which is 128 * 65536
    // and so blue at 128; font 4 has 32768, which is 128 * 256 and so green at 128.
    for (int k = 0; k < static_cast<int>(kFontColors.size()); ++k)
        t.Add(1300 + k, QStringLiteral("Setings/Fonts/Font%1/Color").arg(k + 1), I,
              QString::number(kFontColors[static_cast<size_t>(k)]));
    // The font families run in parallel 20 ids apart: font 3 has colour 1302, size 1322, style
    // 1342, name 1362 and charset 1382. Their count must match the number of colours above, and
    // more than 20 fonts would run into the next family.
    t.AddNumbered(1320, 13, "Setings/Fonts/Font%n/Size", I, QStringLiteral("8"));
    // Written as "0" by default, not "False"; it still reads as False.
    t.AddNumbered(1340, 13, "Setings/Fonts/Font%n/Style", B, QStringLiteral("0"));
    t.AddNumbered(1360, 13, "Setings/Fonts/Font%n/Name", T, QStringLiteral("Tahoma"));
    t.AddNumbered(1380, 13, "Setings/Fonts/Font%n/Charset", I, QStringLiteral("238"));
}

void AddMessagesFiltersLogs(TableBuilder& t) {
    t.Add(1400, "Setings/Messages/SingleClick", B, "False");
    t.Add(1401, "Setings/Messages/SendPrivateText", B, "False");
    t.Add(1402, "Setings/Messages/ShowSentPM", B, "True");
    t.Add(1403, "Setings/Messages/ShowMessageDelimiter", B, "True");
    t.Add(1404, "Setings/Messages/InterceptMessenger", B, "True");
    t.Add(1405, "Setings/Messages/BaloonTime", I, 5);
    // Fills 1406 to 1409 completely. A fifth item would fall on 1410, which the next row uses.
    t.AddNumbered(1406, 4, "Setings/Messages/BringChatToFront%n", B, kFalse);
    t.Add(1410, "Setings/Messages/PrivateMessagePlace", I, 0);
    t.Add(1411, "Setings/Messages/BlockMessagesOlderThan", I, 0);
    t.Add(1412, "Setings/Messages/IgnoreMassMessages", B, "False");
    t.Add(1413, "Setings/Messages/InvertSendMessages", B, "False");
    t.Add(1414, "Setings/Messages/KeepMaxChatLines", I, 200);
    t.Add(1440, "Setings/Messages/BlockMessages/Message[@user=\"%s\"]", T);

    // Show and balloon flags of one event are 20 ids apart, so event 14 has 1513 and 1533.
    t.AddNumbered(1500, 14, "Setings/Systemmessages/Message%n/show", B, kTrue);
    t.AddNumbered(1520, 14, "Setings/Systemmessages/Message%n/baloon", B, kTrue);
    t.Add(1540, "Setings/Systemmessages/enableBaloons", B, "True");

    t.Add(1600, "Setings/Filters/UsersList", L);
    t.Add(1601, "Setings/Filters/IpList", L);
    t.Add(1602, "Setings/Filters/WordList", L);
    t.AddNumbered(1610, 5, "Setings/Filters/FilterActive%n", B, kTrue);

    // No folder is supplied here: an unset value reads as empty text, which the caller has to
    // handle.
    t.Add(1700, "Setings/Logs/Dir", T);
    t.Add(1701, "Setings/Logs/LogSize", I, 1024);
    // Most megabytes all chat logs of the log folder may take together.
    t.Add(1702, "Setings/Logs/MaxTotalSize", I, 200);
    t.AddNumbered(1710, 4, "Setings/Logs/CreateLog%n", B, kTrue);
    t.AddNumbered(1720, 2, "Setings/Logs/LogOption%n", B, kTrue);
}

void AddModesAlertsDownload(TableBuilder& t) {
    t.Add(1801, "Setings/Modes/RememberMode", B, "True");
    // Option k of mode m is id 1800 + 10 * m + (k - 1).
    t.AddNumbered(1810, 4, "Setings/Modes/AVLB/Option%n", B, kFalse);
    // Option 3 of mode 2 is 1800 + 20 + 2 = 1822.
    t.AddNumbered(1820, 4, "Setings/Modes/BUSY/Option%n", B, kTrue);
    t.AddNumbered(1830, 4, "Setings/Modes/AWAY/Option%n", B, kTrue);

    t.AddNumbered(1900, 13, "Setings/OnlineAlerts/Alert%n", L, {});

    t.Add(2000, "Setings/Download/Dir", T);
    t.Add(2001, "Setings/Download/InboxLimit", I, 12);
    t.AddNumbered(2010, 8, "Setings/Download/Misc/Option%n", B, kFalse);
    t.AddNumbered(2020, 4, "Setings/Download/After/Option%n", B, kTrue);
}

void AddSoundsTrayChannelsConnection(TableBuilder& t) {
    t.Add(2100, "Setings/Sounds/OnlyInBack", B, "False");
    t.Add(2101, "Setings/Sounds/SoundToOwnMsg", B, "True");
    // Enabled is an Integer with default 2, not a Boolean, so read it with GetInt to keep the
    // number. Sound 5 has its four values at 2124, 2144, 2164 and 2184.
    t.AddNumbered(2120, 17, "Setings/Sounds/Sound%n/Enabled", I, QStringLiteral("2"));
    t.AddNumbered(2140, 17, "Setings/Sounds/Sound%n/Wave", T, {});
    t.AddNumbered(2160, 17, "Setings/Sounds/Sound%n/BeepHZ", I, QStringLiteral("500"));
    t.AddNumbered(2180, 17, "Setings/Sounds/Sound%n/BeepMsec", I, QStringLiteral("50"));

    t.Add(2200, "Setings/TrayIcon/HideTrayIcon", B, "False");
    t.Add(2201, "Setings/TrayIcon/OnlyInBack", B, "True");
    t.Add(2202, "Setings/TrayIcon/Icon", I, 0);
    // The default "0" reads as False, since numeric text is accepted for a Boolean.
    t.Add(2203, "Setings/TrayIcon/FlashWindow", B, "0");
    t.AddNumbered(2210, 17, "Setings/TrayIcon/Option%n", B, kTrue);

    t.Add(2300, "Setings/Channels/FavoriteChannels", L);
    t.Add(2301, "Setings/Channels/ShowActiveChannels", B, "True");
    t.Add(2302, "Setings/Channels/ChannelsPasswords", L);
    // Key text of the stored channel passwords; every copy reading the same file must use the same one.
    t.Add(2303, "Setings/Channels/PasswordKey", T, "VelkChat-favourite-password");

    // The transport's built-in ports.
    t.Add(2400, "Setings/Connection/UDPPort", I, 7550);
    t.Add(2401, "Setings/Connection/TCPPort", I, 7551);
    // A default without a separator character makes a list of one address.
    t.Add(2402, "Setings/Connection/BroadcastList", L, "255.255.255.255");
    t.Add(2403, "Setings/Connection/Binding", T, "0.0.0.0");
    t.Add(2404, "Setings/Connection/MulticastGroup", T, "231.0.0.1");
    t.Add(2405, "Setings/Connection/MulticastTTL", I, 3);
    // Shared key texts of the envelope: every peer of a network must hold the same ones.
    t.Add(2406, "Setings/Connection/BroadcastKey", T, "KLUDpine");
    t.Add(2407, "Setings/Connection/MulticastKey", T, "sorbelina");
    t.Add(2450, "Setings/Connection/Type", I, 0);
    // The pop-up messenger bridge's port for copies that may not bind the NetBIOS datagram port (138).
    t.Add(2460, "Setings/Connection/MessengerPort", I, 7552);
    // Base address of the update check ("http://host[:port]"); empty: no check.
    t.Add(2461, "Setings/Connection/UpdateAddress", T);
    // Where Windows machines listen for pop-up messages; 0 leaves it alone even when it could be bound.
    t.Add(2462, "Setings/Connection/NetbiosPort", I, 138);

    t.Add(2500, "Setings/Plugins/Plugin[@name=\"%s\"]", B, "False");
    // The first GetSetting for a user stores the default group of that moment, so a later change
    // of id 1111 does not move that user. A user without an element, or with an empty one, follows
    // the current value when peeked.
    t.Add(3000, QStringLiteral("Groups/Users/User[@name=\"%s\"]"), T, {}, DynamicDefault::DefaultGroup);
    // This is the highest id in the table. A higher one needs kIdLimit raised first, or Add would
    // write past the end of the rows.
    t.Add(3001, "Groups/Expand/Group[@name=\"%s\"]", B, "True");
}

// The local static is built by the first caller, and the language makes any other thread wait
// until it is complete. After that it is only read.
const Rows& Table() {
    static const Rows rows = [] {
        // Creates all rows up front, each marked as not valid, because the builder assigns by
        // index and never grows the vector.
        Rows r(kIdLimit);
        TableBuilder t(r);
        AddWindows(t);
        AddRootAndGeneral(t);
        AddInterfaceAndFonts(t);
        AddMessagesFiltersLogs(t);
        AddModesAlertsDownload(t);
        AddSoundsTrayChannelsConnection(t);
        // Add has no parameter for this flag, so it is set on the finished row. It makes Settings
        // return line breaks as CR LF and mark the written element to keep its white space.
        r[1007].multiLine = true;
        return r;
    }();
    return rows;
}

// Returns null both for a number outside the table, such as 3002, and for a gap inside it, such as
// 114. The pointer leads into the static table, so callers must not free it.
const Row* FindRow(int id) {
    // Must come before the cast, which would turn a negative id into a huge index.
    if (id < 0 || id >= kIdLimit)
        return nullptr;
    const Row& row = Table()[static_cast<size_t>(id)];
    return row.valid ? &row : nullptr;
}

} // namespace

// Returns a copy the caller may change freely. The parameter is ignored for a row that is not
// keyed.
std::optional<SettingKey> SettingKeyTable::Lookup(int id, const QString& parameter) {
    const Row* row = FindRow(id);
    if (!row)
        return std::nullopt;
    SettingKey key;
    if (row->keyed) {
        QString value = parameter;
        // The path parser ends the value at the next double quote, so one inside a name would cut
        // it short: Bob"X is looked up as Bob__X. A slash can stay, because the parser does not
        // split inside quotes.
        value.replace(QLatin1Char('"'), QLatin1String("__"));
        // An empty parameter is accepted and selects the element of the family that has no value
        // in that attribute.
        key.path = row->prefix + value + row->suffix;
    } else {
        key.path = row->prefix;
    }
    key.kind = row->kind;
    key.defaultValue = row->defaultValue;
    key.dynamicDefault = row->dynamicDefault;
    key.multiLine = row->multiLine;
    return key;
}

// False means either a plain setting or an unknown id; Lookup tells the two apart.
bool SettingKeyTable::IsKeyed(int id) {
    const Row* row = FindRow(id);
    return row && row->keyed;
}

// The ids come in ascending order. Keyed families appear once, by id alone, so check IsKeyed
// before reading one without a parameter.
std::vector<int> SettingKeyTable::AllIds() {
    std::vector<int> ids;
    const Rows& rows = Table();
    for (int id = 0; id < kIdLimit; ++id)
        if (rows[static_cast<size_t>(id)].valid)
            ids.push_back(id);
    return ids;
}
