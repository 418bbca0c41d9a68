#pragma once

#include <QString>
#include <QStringList>
#include <array>

class Settings;

// The online alerts: thirteen parallel columns, one item per alert, read once at start and written back
// with the settings. Flag columns hold "0" or "1"; value columns the flag digit followed by the value.
class OnlineAlerts {
public:
    enum Column {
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
        Enabled,
        ColumnCount
    };

    explicit OnlineAlerts(Settings& settings);

    void Load();
    void Store() const;

    int Count() const { return int(m_columns[User].size()); }
    // Item i of a column; empty past a short column (a hand-edited file may have them uneven).
    QString Item(int i, Column column) const;
    void SetItem(int i, Column column, const QString& value);
    // The flag digit of the item is "1".
    bool On(int i, Column column) const { return Item(i, column).startsWith(QLatin1Char('1')); }
    // The value after the flag digit.
    QString Value(int i, Column column) const { return Item(i, column).mid(1); }

    // Enabled, and watching this nick, this computer or everybody ("*").
    bool Matches(int i, const QString& nick, const QString& computer) const;
    // Appends a disabled alert for the name (every other column "0") unless one watches it already.
    bool Add(const QString& name);

    std::array<QStringList, ColumnCount>& columns() { return m_columns; }

private:
    Settings& m_settings;
    std::array<QStringList, ColumnCount> m_columns;
};
