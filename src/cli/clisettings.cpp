/*
 * Carries out the terminal's commands for reading and changing settings and for reopening the
 * connection. Handles decides whether a command belongs here, and Run splits its text and passes
 * it to Get, Set or Reset. Get and Set resolve the key, refresh the shared options model with
 * Read, and end in Answer, which prints either the value or an error. Set sends a value down one
 * of four routes, depending on the kind of key, and calls Apply only when no route reported an
 * error.
 */
#include "cli/clisettings.h"

#include "app/chatcore.h"
#include "settings/settingids.h"
#include "settings/settingkeytable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// The distance from this id is the alert column: 1902 gives column 2.
constexpr int kAlertsFirst = 1900;
constexpr int kLinks = 1001;
constexpr int kOutbox = 1012;

// An id without a rule counts as not being a list, so Answer can also ask about the 0 it gets for
// an unresolved key.
bool IsListKey(int id) {
    const OptionRules::Rule* rule = OptionRules::Find(id);
    return rule && rule->form == OptionRules::Form::List;
}

bool IsModeMessage(int id) {
    return id >= SettingId::ModeMessagesHere && id < SettingId::ModeMessagesHere + 3;
}

// A list value: a JSON array of texts, or the items joined by BEL as the file keeps them.
std::optional<QStringList> ParseList(const QString& value) {
    if (!value.trimmed().startsWith(u'['))
        return value.isEmpty() ? QStringList() : value.split(QChar(7));
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    QStringList items;
    for (const QJsonValue& item : document.array()) {
        // One item that is not a text rejects the whole array: ["a", 5] gives no list at all, not
        // a list of one.
        if (!item.isString())
            return std::nullopt;
        items << item.toString();
    }
    return items;
}

} // namespace

CliSettings::CliSettings(ChatCore& core, bool json, Print print)
    : m_core(core), m_json(json), m_print(std::move(print)), m_model(core) {}

QByteArray CliSettings::HelpText() {
    return "  ::get KEY            print a setting; KEY is its path (Setings/Connection/UDPPort, dots\n"
           "                       allowed) or #ID (#2400), keyed ones with their name: #2500[x.so]\n"
           "  ::set KEY VALUE      change a setting under the options window's rules (kind and range\n"
           "                       checked) and save the settings; KEY may also be a bare ID; a list is\n"
           "                       given as a JSON array: ::set 2402 [\"127.0.0.2\",\"127.0.0.3\"]\n"
           "  ::reset              reopen the connection (after a change of port, binding or type)\n";
}

bool CliSettings::Handles(const QByteArray& word, const QByteArray& rest) const {
    if (word == "set" || word == "reset")
        return true;
    // A bare ::get is left to others as well, while set and reset are claimed even with nothing
    // after them.
    if (word != "get" || rest.isEmpty())
        return false;
    bool number = false;
    // Only the first word is tested: "5" parses as a number and is declined, "#5" or a path does
    // not parse and is taken.
    rest.split(' ').front().toULongLong(&number);
    return !number;
}

void CliSettings::Run(const QByteArray& word, const QByteArray& rest) {
    const QString text = QString::fromUtf8(rest).trimmed();
    if (word == "reset") {
        Reset();
        return;
    }
    if (word == "get") {
        Get(text);
        return;
    }
    // The key ends at the first blank outside a bracketed parameter.
    qsizetype end = 0;
    // The depth lets a bracketed name contain blanks: in "#2500[a b] 1" the blank after "a" is at
    // depth 1 and is passed over, so the key is "#2500[a b]" and the value "1". A stray closing
    // bracket is ignored, which keeps the depth from going below zero.
    int depth = 0;
    for (; end < text.size(); ++end) {
        if (text[end] == u'[')
            ++depth;
        else if (text[end] == u']' && depth > 0)
            --depth;
        else if (text[end] == u' ' && depth == 0)
            break;
    }
    if (text.isEmpty()) {
        std::fputs("set: ::set KEY VALUE\n", stderr);
        return;
    }
    // Exactly one blank is dropped after the key, so further leading blanks belong to the value. A
    // key alone gives an empty value, which for a list key means an empty list.
    Set(text.left(end), end < text.size() ? text.mid(end + 1) : QString());
}

void CliSettings::Get(const QString& key) {
    const std::optional<OptionRules::KeyRef> ref = OptionRules::ResolveKey(key);
    if (!ref) {
        Answer(0, key, QStringLiteral("no such setting"));
        return;
    }
    if (ref->id == SettingId::ChannelsPasswords) {
        Answer(ref->id, ref->parameter, QStringLiteral("stored enciphered"));
        return;
    }
    m_model.Read();
    Answer(ref->id, ref->parameter);
}

void CliSettings::Set(const QString& key, const QString& value) {
    std::optional<OptionRules::KeyRef> ref = OptionRules::ResolveKey(key);
    if (!ref) {
        Answer(0, key, QStringLiteral("no such setting"));
        return;
    }
    const int id = ref->id;
    // Kept by the program itself (links, outbox) or enciphered: written by their owners only.
    if (id == kLinks || id == kOutbox || id == SettingId::ChannelsPasswords) {
        Answer(id, ref->parameter, QStringLiteral("not set by hand"));
        return;
    }
    m_model.Read();
    QString error;
    // The order of these tests matters: list keys and mode messages have their own storage in the
    // model's lists, so they are picked out before the general routes for a single value.
    if (IsListKey(id)) {
        const std::optional<QStringList> items = ParseList(value);
        if (!items)
            error = QStringLiteral("a list is a JSON array of texts");
        else
            SetList(id, *items, error);
    } else if (IsModeMessage(id)) {
        bool ok = false;
        const int index = ref->parameter.toInt(&ok);
        // The ok flag refuses a missing or non-numeric index, which toInt alone would turn into
        // message 0. The first argument counts from 1, so the id after ModeMessagesHere gives 2.
        if (!ok || !m_model.lists().SetModeMessage(id - SettingId::ModeMessagesHere + 1, index, value))
            error = QStringLiteral("mode messages are numbered 0 to 14");
    } else if (OptionRules::Owned(id)) {
        const OptionRules::Result result = m_model.SetValue(id, value);
        if (!result.ok)
            error = result.error;
    } else {
        // Settings the model does not own are checked here and written straight to the core's
        // settings, using the checked result and not the typed text.
        const OptionRules::Result result = OptionRules::Check(id, value);
        if (!result.ok)
            error = result.error;
        else
            m_core.settings().SetSetting(id, result.value, ref->parameter);
    }
    if (!error.isEmpty()) {
        Answer(id, ref->parameter, error);
        return;
    }
    // Apply saves the settings, the others' value included.
    m_model.Apply();
    Answer(id, ref->parameter);
}

bool CliSettings::SetList(int id, const QStringList& items, QString& error) {
    OptionLists& lists = m_model.lists();
    const auto refused = [&error](const QString& item) {
        error = QStringLiteral("refused item \"%1\"").arg(item);
        return false;
    };
    if (id == SettingId::NickList) {
        // Items go through AddNick on a scratch list first, so a refused nick leaves the model's
        // own list as it was.
        OptionLists fresh;
        for (const QString& item : items)
            if (!fresh.AddNick(item))
                return refused(item);
        lists.SetNicks(fresh.Nicks());
    } else if (id == SettingId::BroadcastList) {
        for (const QString& item : items)
            if (!OptionRules::IsIpv4(item))
                return refused(item);
        lists.SetBroadcast(items);
    } else if (id >= SettingId::FilterUsers && id <= SettingId::FilterWords) {
        // The cast relies on the filter ids being consecutive and in the same order as the Filter
        // values.
        const auto which = OptionLists::Filter(id - SettingId::FilterUsers);
        lists.ClearFilter(which);
        for (const QString& item : items)
            if (!lists.AddFilter(which, item))
                return refused(item);
    } else if (id >= kAlertsFirst && id < kAlertsFirst + OptionLists::kAlertColumns) {
        const int column = id - kAlertsFirst;
        for (const QString& item : items)
            if (!OptionLists::ValidAlertItem(column, item))
                return refused(item);
        // The first column may change the number of alerts, the others must match it: with three
        // alerts, a list of two items is refused.
        if (column != 0 && items.size() != lists.AlertCount()) {
            error = QStringLiteral("one item per alert (%1)").arg(lists.AlertCount());
            return false;
        }
        std::array<QStringList, OptionLists::kAlertColumns> columns = lists.Alerts();
        columns[size_t(column)] = items;
        lists.SetAlerts(columns);
    } else if (id == SettingId::FavoriteChannels) {
        // A channel keeps its password when it stays listed.
        QStringList passwords;
        for (const QString& item : items) {
            // The leading 1 or 0 is ignored when looking for the old entry, so changing "1#name"
            // to "0#name" keeps its password. A channel not found has index -1, for which value()
            // returns an empty password.
            const qsizetype at = lists.Favourites().indexOf(QLatin1Char('1') + item.mid(1));
            const qsizetype off = lists.Favourites().indexOf(QLatin1Char('0') + item.mid(1));
            passwords << lists.FavouritePasswords().value(at >= 0 ? at : off);
        }
        lists.SetFavourites(items, passwords);
        // A shorter stored list is the sign that SetFavourites did not take every item.
        if (lists.Favourites().size() != items.size()) {
            error = QStringLiteral("each item is 1 or 0 followed by #name or @name");
            return false;
        }
    }
    return true;
}

// The id ranges mirror those in SetList, so a new list key needs a branch in both. An id without
// one reads as an empty list.
QStringList CliSettings::ListValue(int id) const {
    const OptionLists& lists = m_model.lists();
    if (id == SettingId::NickList)
        return lists.Nicks();
    if (id == SettingId::BroadcastList)
        return lists.Broadcast();
    if (id >= SettingId::FilterUsers && id <= SettingId::FilterWords)
        return lists.FilterList(OptionLists::Filter(id - SettingId::FilterUsers));
    if (id >= kAlertsFirst && id < kAlertsFirst + OptionLists::kAlertColumns)
        return lists.Alerts()[size_t(id - kAlertsFirst)];
    if (id == SettingId::FavoriteChannels)
        return lists.Favourites();
    return {};
}

QString CliSettings::CurrentValue(int id, const QString& parameter) {
    if (IsModeMessage(id))
        return m_model.lists().ModeMessages(id - SettingId::ModeMessagesHere + 1).value(parameter.toInt());
    if (OptionRules::Owned(id))
        return m_model.Value(id);
    // Keyed families are named by what peers send: reading one must not add it to the file.
    if (SettingKeyTable::IsKeyed(id))
        return m_core.settings().PeekSetting(id, parameter);
    return m_core.settings().GetSetting(id);
}

void CliSettings::Answer(int id, const QString& parameter, const QString& error) {
    // Id 0 stands for a key that did not resolve: nothing is looked up, the text as typed serves
    // as the path, and the JSON object carries no id.
    const std::optional<SettingKey> key = id ? SettingKeyTable::Lookup(id, parameter) : std::nullopt;
    const QString path = key ? key->path : parameter;
    const bool list = IsListKey(id) && id != SettingId::ChannelsPasswords;
    QJsonObject object{{"type", "setting"}, {"key", path}};
    if (id)
        object["id"] = id;
    if (!error.isEmpty()) {
        object["error"] = error;
        // In JSON mode errors go through the same printer as values, so a reader of that output
        // sees both; in plain mode they go to standard error.
        if (m_json)
            m_print(QJsonDocument(object).toJson(QJsonDocument::Compact));
        else
            std::fprintf(stderr, "setting %s: %s\n", qPrintable(path), qPrintable(error));
        return;
    }
    const QJsonValue value = list ? QJsonValue(QJsonArray::fromStringList(ListValue(id)))
                                  : QJsonValue(CurrentValue(id, parameter));
    object["value"] = value;
    object["resetNeeded"] = m_model.ResetNeeded();
    if (m_json) {
        m_print(QJsonDocument(object).toJson(QJsonDocument::Compact));
        return;
    }
    // A list is shown as a compact JSON array, a form that ::set accepts back.
    const QString shown =
        list ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
             : value.toString();
    m_print(("setting " + path + QStringLiteral(" = ") + shown).toUtf8());
    if (m_model.ResetNeeded())
        m_print("reset needed: ::reset reopens the connection");
}

// Setting a value only reports that a reset is needed; the connection is reopened here, on the
// user's own command.
void CliSettings::Reset() {
    const bool started = m_model.ResetConnection();
    if (m_json)
        m_print(QJsonDocument(QJsonObject{{"type", "reset"}, {"started", started}})
                    .toJson(QJsonDocument::Compact));
    else
        m_print(started ? "reset: connected" : "reset: the connection could not open");
}
