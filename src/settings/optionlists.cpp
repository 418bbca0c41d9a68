/*
 * Holds the editable option lists and checks each change before it is stored. Typed text is first
 * stripped of control characters, then tested against the rules of its list, and only then
 * written, so a refused edit leaves the list as it was. Bulk setters start from an empty list and
 * drop or reset entries that break the rules. Alerts and favourites are spread over parallel
 * lists, where one position means one entry; code that adds or removes must touch all of them
 * together.
 */
#include "settings/optionlists.h"

#include "chat/channels.h"
#include "net/frame.h"
#include "presence/localuser.h"
#include "settings/optionrules.h"

namespace {

// A list item is stored between BEL characters: one inside would split it; other control characters have
// no business in a name, address or word either.
QString Item(const QString& text) {
    // Control characters go first, so that one at either end cannot shield blanks from the trim.
    // Text made of nothing else ends up empty, which AddNick and AddFilter refuse and AddAlert
    // turns into "*".
    QString item;
    item.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20)
            item += c;
    return item.trimmed().left(OptionRules::kMaxText);
}

bool IsFlag(const QString& item) {
    return item == QLatin1String("0") || item == QLatin1String("1");
}

// Columns of the alerts: 1, 2, 7, 11, 12 are flags; the others after the name carry a flag and a value.
enum AlertColumn {
    // The order is the storage order: these values index m_alerts from 0 to 12 and must stay in
    // step with kAlertColumns.
    User,
    ArrivalWindow,
    ArrivalFront,
    ArrivalSound,
    ArrivalSpeaker,
    ArrivalProgram,
    ArrivalMessage,
    DepartureWindow,
    DepartureSound,
    DepartureSpeaker,
    DepartureProgram,
    EveryTime,
    Enabled
};

bool IsFlagColumn(int column) {
    return column == ArrivalWindow || column == ArrivalFront || column == DepartureWindow ||
           column == EveryTime || column == Enabled;
}

// Frequency "#" duration, within what the speaker plays.
bool ValidSpeaker(const QString& value) {
    // "800#200" splits into 800 and 200 and passes. A missing part or a second "#" makes toInt
    // fail, so such a value is refused.
    const qsizetype hash = value.indexOf(u'#');
    if (hash < 0)
        return false;
    bool okHz = false, okMs = false;
    const int hz = value.left(hash).toInt(&okHz);
    const int ms = value.mid(hash + 1).toInt(&okMs);
    return okHz && okMs && hz >= 100 && hz <= 2000 && ms >= 10 && ms <= 300;
}

} // namespace

QString OptionLists::CleanNick(const QString& typed) {
    // An empty result means refusal. "PrivateMessages" is refused in exactly this spelling, the
    // last name in any case.
    const QString cleaned = CleanName(typed.trimmed());
    if (cleaned.isEmpty() || cleaned == QLatin1String("PrivateMessages") || cleaned.startsWith(u'#') ||
        cleaned.compare(QLatin1String("VELKCHAT"), Qt::CaseInsensitive) == 0)
        return {};
    // The cut can fall right after a space inside the name, hence the second trim.
    return cleaned.trimmed().left(LocalUser::kMaxNickLength).trimmed();
}

void OptionLists::SetNicks(const QStringList& nicks) {
    m_nicks.clear();
    // Going through AddNick drops duplicates and refused names while the rest keep their order.
    for (const QString& nick : nicks)
        AddNick(nick);
}

bool OptionLists::AddNick(const QString& typed) {
    const QString nick = CleanNick(Item(typed));
    if (nick.isEmpty() || m_nicks.contains(nick))
        return false;
    m_nicks << nick;
    return true;
}

bool OptionLists::EditNick(int index, const QString& typed) {
    const QString nick = CleanNick(Item(typed));
    // A nick may be replaced by itself; only a match at another position counts as a duplicate.
    if (index < 0 || index >= m_nicks.size() || nick.isEmpty() ||
        (m_nicks.contains(nick) && m_nicks.indexOf(nick) != index))
        return false;
    m_nicks[index] = nick;
    return true;
}

bool OptionLists::RemoveNick(int index) {
    if (index < 0 || index >= m_nicks.size())
        return false;
    m_nicks.removeAt(index);
    return true;
}

void OptionLists::SetBroadcast(const QStringList& addresses) {
    m_broadcast.clear();
    // Addresses are compared and stored trimmed, so blanks around one cannot produce a second
    // entry.
    for (const QString& address : addresses)
        if (OptionRules::IsIpv4(address) && !m_broadcast.contains(address.trimmed()))
            m_broadcast << address.trimmed();
    // Input that is empty or refused throughout leaves the default as the only address.
    if (m_broadcast.isEmpty())
        m_broadcast << QLatin1String(kDefaultBroadcast);
}

bool OptionLists::AddBroadcastAddress(const QString& address) {
    if (!OptionRules::IsIpv4(address) || m_broadcast.contains(address.trimmed()))
        return false;
    m_broadcast << address.trimmed();
    return true;
}

bool OptionLists::RemoveBroadcastAddress(int index) {
    if (index < 0 || index >= m_broadcast.size())
        return false;
    m_broadcast.removeAt(index);
    // A peer with no address to send to would be alone on the network.
    if (m_broadcast.isEmpty())
        m_broadcast << QLatin1String(kDefaultBroadcast);
    return true;
}

void OptionLists::SetFilterList(Filter which, const QStringList& items) {
    m_filters[size_t(which)].clear();
    for (const QString& item : items)
        AddFilter(which, item);
}

bool OptionLists::AddFilter(Filter which, const QString& text) {
    QStringList& list = m_filters[size_t(which)];
    const QString item = Item(text);
    // Nicks and addresses are compared in any case, so one entry covers them all.
    const Qt::CaseSensitivity cs = which == FilterWords ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // "Spam" and "spam" can thus both be filter words, while "Bob" and "bob" are one user.
    if (item.isEmpty() || list.contains(item, cs))
        return false;
    list << item;
    return true;
}

bool OptionLists::RemoveFilter(Filter which, int index) {
    QStringList& list = m_filters[size_t(which)];
    if (index < 0 || index >= list.size())
        return false;
    list.removeAt(index);
    return true;
}

void OptionLists::ClearFilter(Filter which) {
    m_filters[size_t(which)].clear();
}

bool OptionLists::ValidAlertItem(int column, const QString& item) {
    if (column < 0 || column >= kAlertColumns)
        return false;
    // Control characters are refused here, not removed, because the callers store the item as it
    // was passed, apart from trimming the name.
    for (const QChar c : item)
        if (c.unicode() < 0x20)
            return false;
    if (column == User)
        return !item.trimmed().isEmpty() && item.size() <= OptionRules::kMaxText;
    if (IsFlagColumn(column))
        return IsFlag(item);
    // What remains is a flag digit followed by a value: "1800#200" in a speaker column is on, with
    // the tone 800#200. "0800#200" keeps the tone while switched off, and a lone digit carries no
    // value.
    if (item.isEmpty() || !IsFlag(item.left(1)))
        return false;
    const QString value = item.mid(1);
    if (column == ArrivalSpeaker || column == DepartureSpeaker)
        return value.isEmpty() || ValidSpeaker(value);
    if (column == ArrivalMessage)
        return value.size() <= kMaxAlertMessage;
    // The columns left over are the sounds and programs, whose values are limited to the length of
    // a path.
    return value.size() <= OptionRules::kMaxPath;
}

void OptionLists::SetAlerts(const std::array<QStringList, kAlertColumns>& columns) {
    // The name column decides how many alerts there are. Longer columns are cut to that count;
    // shorter ones yield empty items from value(), which fail validation in every column and are
    // replaced. With two names and one Enabled item, the second alert gets "0" there.
    const qsizetype count = columns[User].size();
    for (int c = 0; c < kAlertColumns; ++c) {
        QStringList& list = m_alerts[size_t(c)];
        list.clear();
        for (qsizetype i = 0; i < count; ++i) {
            const QString item = columns[size_t(c)].value(i);
            if (ValidAlertItem(c, item))
                list << item;
            else
                list << (c == User ? QStringLiteral("*") : QStringLiteral("0"));
        }
    }
}

int OptionLists::AddAlert(const QString& name) {
    const QString user = Item(name).isEmpty() ? QStringLiteral("*") : Item(name);
    m_alerts[User] << user;
    // Each column gets an item so that the rows stay aligned. "0" is valid both as a plain flag
    // and as a flag without a value; Enabled starts at "0" as well, so the alert is off until that
    // column is set.
    for (int c = 1; c < kAlertColumns; ++c)
        m_alerts[size_t(c)] << QStringLiteral("0");
    return AlertCount() - 1;
}

bool OptionLists::RemoveAlert(int index) {
    if (index < 0 || index >= AlertCount())
        return false;
    // Leaving out one column would shift its later items onto the wrong alerts.
    for (QStringList& column : m_alerts)
        column.removeAt(index);
    return true;
}

bool OptionLists::SetAlertItem(int index, int column, const QString& item) {
    // ValidAlertItem also checks the column range, so it has to run before the column is used as
    // an index.
    if (index < 0 || index >= AlertCount() || !ValidAlertItem(column, item))
        return false;
    m_alerts[size_t(column)][index] = column == User ? item.trimmed() : item;
    return true;
}

void OptionLists::SetFavourites(const QStringList& entries, const QStringList& passwords) {
    m_favourites.clear();
    m_passwords.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        // Each entry is a join digit and a channel name; anything else cannot be joined.
        const QString name = entry.mid(1);
        // The name still includes its prefix, so fewer than two characters means a bare "#" or
        // "@".
        if (!IsFlag(entry.left(1)) || name.size() < 2 || (!name.startsWith(u'#') && !name.startsWith(u'@')))
            continue;
        m_favourites << entry;
        // The password is taken by input position, not output position. From "1#a", "x", "0@b" the
        // middle entry is skipped, yet "0@b" still gets the third password. A missing one is
        // stored empty.
        m_passwords << passwords.value(i);
    }
}

bool OptionLists::AddFavourite(const QString& typed, const QString& password) {
    const QString text = Item(typed);
    // A typed prefix outranks the password: "news" with a password becomes an "@" channel, but
    // "#news" stays open and its password is dropped below.
    const QChar prefix = text.startsWith(u'#') || text.startsWith(u'@')
                             ? text.front()
                             : (password.isEmpty() ? QLatin1Char('#') : QLatin1Char('@'));
    const QString name = Channels::ChannelName(text, prefix);
    // The same channel may be listed with either join digit, so both forms are looked up.
    if (name.isEmpty() || m_favourites.contains(QLatin1Char('1') + name) ||
        m_favourites.contains(QLatin1Char('0') + name))
        return false;
    // This check comes before the first append, so a refusal cannot leave the two lists with
    // different lengths.
    if (prefix == u'@' && password.isEmpty())
        return false;
    m_favourites << QLatin1Char('1') + name;
    // Enciphered when stored: any character may stand in a password.
    m_passwords << (prefix == u'@' ? password.left(OptionRules::kMaxText) : QString());
    return true;
}

bool OptionLists::RemoveFavourite(int index) {
    if (index < 0 || index >= m_favourites.size())
        return false;
    m_favourites.removeAt(index);
    m_passwords.removeAt(index);
    return true;
}

bool OptionLists::SetAutoJoin(int index, bool join) {
    if (index < 0 || index >= m_favourites.size())
        return false;
    // Only the leading digit changes: "1#news" becomes "0#news", and the position still matches
    // its password.
    m_favourites[index].replace(0, 1, join ? QLatin1Char('1') : QLatin1Char('0'));
    return true;
}

bool OptionLists::SetModeMessage(int mode, int index, const QString& text) {
    if (mode < 1 || mode > 3 || index < 0 || index >= kModeMessages)
        return false;
    // Modes 1 to 3 use slots 0 to 2. A list starts out empty and is filled up to kModeMessages
    // entries before the write, which makes any accepted index valid.
    QStringList& list = m_modeMessages[size_t(mode - 1)];
    while (list.size() < kModeMessages)
        list << QString();
    list[index] = Item(text);
    return true;
}
