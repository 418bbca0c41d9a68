/*
 * Keeps alerts as parallel string lists, one per column, loaded from and stored to consecutive
 * settings ids. The User column sets the number of alerts, and items elsewhere belong to an alert
 * by sharing its index.
 */
#include "services/onlinealerts.h"

#include "settings/settings.h"

namespace {
constexpr int kFirstColumnId = 1900;
}

OnlineAlerts::OnlineAlerts(Settings& settings) : m_settings(settings) {}

void OnlineAlerts::Load() {
    for (int c = 0; c < ColumnCount; ++c)
        m_columns[size_t(c)] = m_settings.GetList(kFirstColumnId + c);
}

void OnlineAlerts::Store() const {
    for (int c = 0; c < ColumnCount; ++c)
        m_settings.SetList(kFirstColumnId + c, m_columns[size_t(c)]);
}

QString OnlineAlerts::Item(int i, Column column) const {
    return m_columns[size_t(column)].value(i);
}

void OnlineAlerts::SetItem(int i, Column column, const QString& value) {
    QStringList& items = m_columns[size_t(column)];
    if (i < 0)
        return;
    // Setting item 3 in a list of one grows it to four, leaving items 1 and 2 as "0".
    while (items.size() <= i)
        items << QStringLiteral("0");
    items[i] = value;
}

bool OnlineAlerts::Matches(int i, const QString& nick, const QString& computer) const {
    // A missing item reads as empty, so a short Enabled column means the alert is off.
    if (Item(i, Enabled) != QLatin1String("1"))
        return false;
    const QString user = Item(i, User);
    return user == nick || user == QLatin1String("*") || user == computer;
}

bool OnlineAlerts::Add(const QString& name) {
    if (name.isEmpty() || m_columns[User].contains(name))
        return false;
    const int i = Count();
    // Uneven columns are first evened out to the names, so the new items line up with the new name.
    for (int c = 1; c < ColumnCount; ++c) {
        QStringList& items = m_columns[size_t(c)];
        // With two names, longer columns are cut to two items, then padded to three.
        items = items.mid(0, i);
        while (items.size() <= i)
            items << QStringLiteral("0");
    }
    m_columns[User] << name;
    return true;
}
