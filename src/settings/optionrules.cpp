/*
 * Decides what text a setting may hold, brings accepted text into one form and finds a setting
 * from what a user typed. A static table maps runs of ids to a group, a form and a range; Find
 * searches it, and Check picks its test by the form found, or by the setting's own kind when no
 * row fits. Repair builds on Check and falls back step by step to the key's default. ResolveKey
 * does not use the table and asks SettingKeyTable alone. Failure is reported in the returned
 * values.
 */
#include "settings/optionrules.h"

#include "settings/settingkeytable.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <climits>

namespace {

using C = OptionRules::Form;
using G = OptionGroup;
using Rule = OptionRules::Rule;

// For a number with no upper limit of its own: it must still fit an int, because Check parses with
// toInt.
constexpr int kBigInt = INT_MAX;

// Runs of ids: first id, count, group, check, range, step.
const std::vector<Rule>& Rules() {
    // Built on the first call and kept until the program ends, so Find can hand out pointers into
    // it. A row covers firstId to firstId + count - 1: {1320, 13, ...} stands for 1320 to 1332.
    // Runs must not overlap, since Find takes the first row that fits. Rows without a range leave
    // min and max at 0; only the Int form reads them.
    static const std::vector<Rule> rules = {
        // General: the user's name, start and system
        {1100, 1, G::System, C::Int, 1, 3},
        {1101, 1, G::System, C::Int, 0, kBigInt},
        {1102, 1, G::System, C::List},
        {1104, 1, G::System, C::Bool},
        {1107, 1, G::System, C::Int, 1, 20},
        {1110, 1, G::System, C::Text},
        // General: main window
        {1103, 1, G::MainWindow, C::Bool},
        {1105, 1, G::MainWindow, C::Bool},
        {1106, 1, G::MainWindow, C::Int, 1, 9},
        {1118, 1, G::MainWindow, C::Int, 0, 2},
        {1119, 1, G::MainWindow, C::Int, 0, 1},
        {1120, 1, G::MainWindow, C::Int, 0, 1},
        // General: user list and network
        {1108, 2, G::UserList, C::Bool},
        {1111, 1, G::UserList, C::Text},
        {1112, 1, G::UserList, C::Int, 0, 1},
        // Chat interface
        {1200, 3, G::ChatElements, C::Bool},
        {1203, 2, G::ChatElements, C::Text},
        {1205, 1, G::ChatElements, C::Bool},
        {1206, 1, G::ChatElements, C::Int, 0, 99},
        {1207, 4, G::ChatElements, C::Bool},
        {1211, 2, G::ChatElements, C::Int, 0, 800, 10},
        {1213, 3, G::ChatElements, C::Bool},
        {1216, 1, G::ChatElements, C::Text},
        {1217, 1, G::ChatElements, C::Bool},
        {1218, 1, G::ChatElements, C::Colour},
        {1219, 1, G::ChatElements, C::Bool},
        {1300, 13, G::Fonts, C::Colour},
        {1320, 13, G::Fonts, C::Int, 1, 32},
        {1340, 13, G::Fonts, C::Bool},
        {1360, 13, G::Fonts, C::FontName},
        {1380, 13, G::Fonts, C::Int, 0, 255},
        {1130, 4, G::Avatars, C::Bool},
        {1136, 1, G::Avatars, C::Int, 0, 300},
        {1137, 1, G::Avatars, C::Int, 10, 300},
        // Messages
        {1400, 5, G::MessageOptions, C::Bool},
        {1405, 1, G::MessageOptions, C::Int, 2, 20},
        {1406, 4, G::MessageOptions, C::Bool},
        {1410, 1, G::MessageOptions, C::Int, 0, 7},
        {1411, 1, G::MessageOptions, C::Int, 0, 100},
        {1412, 2, G::MessageOptions, C::Bool},
        {1414, 1, G::MessageOptions, C::Int, 0, 500, 10},
        {1115, 1, G::MessageOptions, C::Bool},
        {1500, 14, G::SystemMessages, C::Bool},
        {1520, 14, G::SystemMessages, C::Bool},
        {1540, 1, G::SystemMessages, C::Bool},
        {1600, 3, G::Filters, C::List},
        {1610, 5, G::Filters, C::Bool},
        {1700, 1, G::Logs, C::Path},
        {1701, 1, G::Logs, C::Int, 1, 50000},
        {1710, 4, G::Logs, C::Bool},
        {1720, 2, G::Logs, C::Bool},
        // Modes
        {1801, 1, G::ModeOptions, C::Bool},
        {1810, 4, G::ModeOptions, C::Bool},
        {1820, 4, G::ModeOptions, C::Bool},
        {1830, 4, G::ModeOptions, C::Bool},
        {1002, 3, G::ModeMessages, C::Text},
        // Online alerts
        {1900, 13, G::Alerts, C::List},
        // Download
        {2000, 1, G::Download, C::Path},
        {2001, 1, G::Download, C::Int, 0, 100},
        {2010, 8, G::Download, C::Bool},
        {2020, 4, G::Download, C::Bool},
        // Sounds
        {2100, 2, G::Sounds, C::Bool},
        {2120, 17, G::Sounds, C::Int, 0, 3},
        {2140, 17, G::Sounds, C::Path},
        {2160, 17, G::Sounds, C::Int, 100, 2000, 10},
        {2180, 17, G::Sounds, C::Int, 10, 300, 5},
        // Tray icon
        {2200, 2, G::Tray, C::Bool},
        {2202, 1, G::Tray, C::Int, 0, 4},
        {2203, 1, G::Tray, C::Bool},
        {2210, 17, G::Tray, C::Bool},
        // Channels
        {2300, 1, G::Channels, C::List},
        {2301, 1, G::Channels, C::Bool},
        {2302, 1, G::Channels, C::List},
        // Connection: a port of 0 would open wherever the system likes, which no peer could find.
        {2400, 2, G::Connection, C::Int, 1, 65535},
        {2402, 1, G::Connection, C::List},
        {2403, 1, G::Connection, C::Ipv4},
        {2404, 1, G::Connection, C::MulticastGroup},
        {2405, 1, G::Connection, C::Int, 1, 255},
        {2450, 1, G::Connection, C::Int, 0, 2},
    };
    return rules;
}

// Looks for codes below 0x20. Without allowLineBreaks a tab is refused as well as a line break.
bool HasControl(const QString& text, bool allowLineBreaks) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 && !(allowLineBreaks && (c == u'\r' || c == u'\n' || c == u'\t')))
            return true;
    return false;
}

// Takes the two words in any letter case, then any 64-bit whole number, nonzero meaning true: "-1"
// gives true, "0" false. Empty or other text gives nullopt, which callers must keep apart from
// false.
std::optional<bool> ParseBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n != 0;
    return std::nullopt;
}

OptionRules::Result Fail(const QString& error) {
    return {false, QString(), error};
}

OptionRules::Result Pass(const QString& value) {
    return {true, value, QString()};
}

// Kind check of a key the window does not edit.
OptionRules::Result CheckKind(int id, const QString& text) {
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, QStringLiteral("x"));
    if (!key)
        return Fail(QStringLiteral("no such setting"));
    switch (key->kind) {
    case SettingKind::Integer: {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        return ok ? Pass(QString::number(n)) : Fail(QStringLiteral("not a whole number"));
    }
    case SettingKind::Boolean:
        if (const std::optional<bool> b = ParseBool(text))
            return Pass(*b ? QStringLiteral("True") : QStringLiteral("False"));
        return Fail(QStringLiteral("not True or False"));
    case SettingKind::Text:
        if (HasControl(text, key->multiLine))
            return Fail(QStringLiteral("control characters"));
        // Text beyond 4 * 1024 = 4096 characters is cut and still passes, so a caller must store
        // the returned value, not its own text.
        return Pass(text.left(OptionRules::kMaxText * 4));
    case SettingKind::BelList:
        return Pass(text);
    }
    return Fail(QStringLiteral("no such setting"));
}

} // namespace

// The upper end of a run is exclusive: {1108, 2} answers for 1108 and 1109, while 1110 has its own
// row.
const OptionRules::Rule* OptionRules::Find(int id) {
    for (const Rule& rule : Rules())
        if (id >= rule.firstId && id < rule.firstId + rule.count)
            return &rule;
    return nullptr;
}

OptionPage OptionRules::PageOf(OptionGroup group) {
    switch (group) {
    case G::System:
    case G::MainWindow:
    case G::UserList:
        return OptionPage::General;
    case G::ChatElements:
    case G::Fonts:
    case G::Avatars:
        return OptionPage::Interface;
    case G::MessageOptions:
    case G::SystemMessages:
    case G::Filters:
    case G::Logs:
        return OptionPage::Messages;
    case G::ModeOptions:
    case G::ModeMessages:
        return OptionPage::Modes;
    case G::Alerts:
        return OptionPage::Alerts;
    case G::Download:
        return OptionPage::Download;
    case G::Sounds:
        return OptionPage::Sounds;
    case G::Tray:
        return OptionPage::Tray;
    case G::Channels:
        return OptionPage::Channels;
    case G::Connection:
    case G::Count:
        break;
    }
    return OptionPage::Connection;
}

std::vector<int> OptionRules::Ids(OptionGroup group) {
    std::vector<int> ids;
    for (const Rule& rule : Rules())
        if (rule.group == group)
            for (int k = 0; k < rule.count; ++k)
                ids.push_back(rule.firstId + k);
    return ids;
}

bool OptionRules::IsIpv4(const QString& text) {
    // Four decimal numbers only: QHostAddress would also take "1" or "0x7f.1".
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    // At most three digits per number keep toInt below from overflowing. Only this copy is
    // trimmed, so callers that go on to use the text must trim it too.
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (match.captured(i).toInt() > 255)
            return false;
    return true;
}

bool OptionRules::IsMulticastGroup(const QString& text) {
    if (!IsIpv4(text))
        return false;
    const int first = text.trimmed().section(u'.', 0, 0).toInt();
    return first >= 224 && first <= 239;
}

OptionRules::Result OptionRules::Check(int id, const QString& text) {
    const Rule* rule = Find(id);
    if (!rule)
        return CheckKind(id, text);
    switch (rule->form) {
    case C::Bool:
        if (const std::optional<bool> b = ParseBool(text))
            return Pass(*b ? QStringLiteral("True") : QStringLiteral("False"));
        return Fail(QStringLiteral("not True or False"));
    case C::Int:
    case C::Colour: {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("not a whole number"));
        // Both ends are allowed: 1106 takes 1 to 9 and refuses "10". Colour must skip this test,
        // because its rows leave min and max at 0 and would admit nothing else. The row's step
        // plays no part, so 1211 with step 10 takes "15".
        if (rule->form == C::Int && (n < rule->min || n > rule->max))
            return Fail(QStringLiteral("out of range %1 to %2").arg(rule->min).arg(rule->max));
        return Pass(QString::number(n));
    }
    case C::Text:
        if (HasControl(text, false))
            return Fail(QStringLiteral("control characters"));
        return Pass(text.left(kMaxText));
    case C::FontName: {
        const QString name = text.trimmed();
        if (name.isEmpty() || name.size() > 64 || HasControl(name, false) ||
            name.contains(QRegularExpression(QStringLiteral("[\"<>&]"))))
            return Fail(QStringLiteral("not a font name"));
        return Pass(name);
    }
    case C::Path:
        // An overlong path is refused, not cut like a text, because a shortened path would name
        // something else. An empty path passes.
        if (HasControl(text, false) || text.size() > kMaxPath)
            return Fail(QStringLiteral("not a path"));
        return Pass(text.trimmed());
    case C::Ipv4:
        if (!IsIpv4(text))
            return Fail(QStringLiteral("not an IPv4 address"));
        return Pass(QHostAddress(text.trimmed()).toString());
    case C::MulticastGroup:
        if (!IsMulticastGroup(text))
            return Fail(QStringLiteral("not a multicast group (first number 224 to 239)"));
        return Pass(QHostAddress(text.trimmed()).toString());
    case C::List:
        return Pass(text);
    }
    return Fail(QStringLiteral("no such setting"));
}

// Tries the checked value, the nearest number in range, the cut text, then the default. A key
// without a rule has no range here, so a value that CheckKind refuses goes straight to its
// default.
QString OptionRules::Repair(int id, const QString& stored) {
    const Result checked = Check(id, stored);
    if (checked.ok)
        return checked.value;
    const Rule* rule = Find(id);
    if (rule && rule->form == C::Int) {
        bool ok = false;
        // Read as 64 bits so that a number too large for int can still be clamped: with the range
        // 1 to 65535, "3000000000" becomes "65535" and "0" becomes "1".
        const qlonglong n = stored.trimmed().toLongLong(&ok);
        if (ok)
            return QString::number(std::clamp<qlonglong>(n, rule->min, rule->max));
    }
    // Check searches the whole text before cutting it, so a control character at position 2000
    // makes it fail although the 1024 characters to be kept have none. That beginning is then kept
    // in place of the default.
    if (rule && rule->form == C::Text && !HasControl(stored.left(kMaxText), false))
        return stored.left(kMaxText);
    const std::optional<SettingKey> key = SettingKeyTable::Lookup(id, QStringLiteral("0"));
    const QString fallback = key ? key->defaultValue : QString();
    // A default such as "0" for a flag is still read as False.
    const Result defaulted = Check(id, fallback);
    // A default that fails its own check is returned as it is, so the result is not certain to
    // pass Check. An unknown id ends as an empty string.
    return defaulted.ok ? defaulted.value : fallback;
}

std::optional<OptionRules::KeyRef> OptionRules::ResolveKey(const QString& given) {
    QString text = given.trimmed();
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    // By id, a keyed family with its parameter in brackets.
    static const QRegularExpression byId(QStringLiteral("^(\\d{1,5})(?:\\[(.*)\\])?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch idMatch = byId.match(text);
    if (idMatch.hasMatch()) {
        // Brackets must be there exactly when the id is a keyed family: "2400[x]" and a bare
        // "2500" are both refused. hasCaptured tells "2500[]", an empty parameter, from no
        // brackets at all. Text in the id form never goes on to the path search.
        const int id = idMatch.captured(1).toInt();
        const bool keyed = SettingKeyTable::IsKeyed(id);
        if (!SettingKeyTable::Lookup(id) || keyed != idMatch.hasCaptured(2))
            return std::nullopt;
        return KeyRef{id, idMatch.captured(2)};
    }
    // By path: slashes or dots between the steps, a leading slash allowed. Dots inside a predicate's value
    // stay as they are.
    if (!text.contains(u'/')) {
        // Dots are converted only when the text has no slash at all: "Setings.Connection.UDPPort"
        // becomes "Setings/Connection/UDPPort", while a path with slashes keeps its dots.
        const qsizetype bracket = text.indexOf(u'[');
        QString head = bracket < 0 ? text : text.left(bracket);
        head.replace(u'.', u'/');
        text = bracket < 0 ? head : head + text.mid(bracket);
    }
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    for (const int id : SettingKeyTable::AllIds()) {
        if (!SettingKeyTable::IsKeyed(id)) {
            if (SettingKeyTable::Lookup(id)->path.compare(text, Qt::CaseInsensitive) == 0)
                return KeyRef{id, {}};
            continue;
        }
        // The path around the parameter: what stands before and after it must match.
        const QString pattern = SettingKeyTable::Lookup(id, QStringLiteral("\x01"))->path;
        // Character 1 was passed as the parameter, so its position in the finished path marks
        // where a real parameter stands. With the prefix "a[" and the suffix "]/b", the text
        // "a[name]/b" yields "name".
        const qsizetype slot = pattern.indexOf(QChar(1));
        const QString prefix = pattern.left(slot);
        const QString suffix = pattern.mid(slot + 1);
        // The length test keeps prefix and suffix from overlapping: with "ab" and "bc", the text
        // "abc" passes both comparisons but has 3 characters where 4 are needed, and mid would get
        // a length of -1. Letter case is ignored around the parameter but kept inside it.
        if (text.size() >= prefix.size() + suffix.size() && text.startsWith(prefix, Qt::CaseInsensitive) &&
            text.endsWith(suffix, Qt::CaseInsensitive))
            return KeyRef{id, text.mid(prefix.size(), text.size() - prefix.size() - suffix.size())};
    }
    return std::nullopt;
}
