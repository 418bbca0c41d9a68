#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The lists the options window edits: copies of what the program keeps in memory (nicks, broadcast
// addresses, filters, online alerts, favourite channels) and the mode messages. Every change goes through
// the window's rules; a refused one changes nothing and returns false.
class OptionLists {
public:
    enum Filter { FilterUsers, FilterIps, FilterWords, FilterCount };
    static constexpr int kAlertColumns = 13;
    static constexpr int kModeMessages = 15;
    static constexpr int kMaxAlertMessage = 1000;
    static constexpr auto kDefaultBroadcast = "255.255.255.255";

    // Nick list. A nick is cleaned and cut as the rename does; names the rename refuses are refused here.
    static QString CleanNick(const QString& typed);
    const QStringList& Nicks() const { return m_nicks; }
    void SetNicks(const QStringList& nicks);
    bool AddNick(const QString& typed);
    bool EditNick(int index, const QString& typed);
    bool RemoveNick(int index);

    // Broadcast addresses: IPv4 addresses, never empty (the last one removed brings back the default).
    const QStringList& Broadcast() const { return m_broadcast; }
    void SetBroadcast(const QStringList& addresses);
    bool AddBroadcastAddress(const QString& address);
    bool RemoveBroadcastAddress(int index);

    const QStringList& FilterList(Filter which) const { return m_filters[size_t(which)]; }
    void SetFilterList(Filter which, const QStringList& items);
    bool AddFilter(Filter which, const QString& text);
    bool RemoveFilter(Filter which, int index);
    void ClearFilter(Filter which);

    // Online alerts: thirteen parallel columns, one item per alert (see OnlineAlerts for the columns).
    const std::array<QStringList, kAlertColumns>& Alerts() const { return m_alerts; }
    int AlertCount() const { return int(m_alerts[0].size()); }
    // Stored columns of uneven length or with items the alerts cannot use are evened out and reset.
    void SetAlerts(const std::array<QStringList, kAlertColumns>& columns);
    // A new alert watches "*" with every action off; returns its index.
    int AddAlert(const QString& name = QStringLiteral("*"));
    bool RemoveAlert(int index);
    QString AlertItem(int index, int column) const { return m_alerts[size_t(column)].value(index); }
    bool SetAlertItem(int index, int column, const QString& item);
    static bool ValidAlertItem(int column, const QString& item);

    // Favourite channels: "1name" joined at start, "0name" listed; passwords at the same positions.
    const QStringList& Favourites() const { return m_favourites; }
    const QStringList& FavouritePasswords() const { return m_passwords; }
    void SetFavourites(const QStringList& entries, const QStringList& passwords);
    // The typed name becomes a channel name ("@" when a password is given); a listed one is refused.
    bool AddFavourite(const QString& typed, const QString& password);
    bool RemoveFavourite(int index);
    bool SetAutoJoin(int index, bool join);

    // Mode messages, 15 per mode (1 Here, 2 Busy, 3 Away); empty entries allowed.
    const QStringList& ModeMessages(int mode) const { return m_modeMessages[size_t(ModeSlot(mode))]; }
    bool SetModeMessage(int mode, int index, const QString& text);

private:
    static int ModeSlot(int mode) { return mode >= 1 && mode <= 3 ? mode - 1 : 0; }

    QStringList m_nicks;
    QStringList m_broadcast{QLatin1String(kDefaultBroadcast)};
    std::array<QStringList, FilterCount> m_filters;
    std::array<QStringList, kAlertColumns> m_alerts;
    QStringList m_favourites;
    QStringList m_passwords;
    std::array<QStringList, 3> m_modeMessages;
};
