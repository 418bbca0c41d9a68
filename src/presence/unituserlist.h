#pragma once

#include "presence/tbasicuserdata.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Catalogue;
class MessageFilter;
class Settings;
class UserGroupCommands;

// The users this peer has heard from, one entry per computer name, in groups the local user arranges. The
// list is kept sorted as the settings ask; every lookup walks it in list order.
class UnitUserList : public QObject {
    Q_OBJECT
public:
    struct Group {
        TBasicUserData data; // isGroup, displayName = group name
        bool expanded = true;
        std::vector<std::unique_ptr<TBasicUserData>> users;
    };

    // Sort keys of WindowsSettings/MainWnd/Sorttype (= 4 * direction + key).
    enum SortKey { ByDisplayName = 0, ByComputer = 1, ByLogon = 2, ByMode = 3 };

    // Names arrive from the network: past this many users AddUser refuses (returns nullptr).
    static constexpr int kMaxUsers = 5000;
    // Users from one source address: a terminal server hosts many, but one host can never keep all the
    // others out.
    static constexpr int kMaxUsersPerAddress = 256;

    UnitUserList(Settings& settings, const Catalogue& catalogue, MessageFilter& filter,
                 QObject* parent = nullptr);
    ~UnitUserList() override;

    // Lookups: the first user in list order; exact comparisons. No reply address means any.
    TBasicUserData* FindUser(const QString& computer, const std::optional<QString>& replyAddress = {}) const;
    TBasicUserData* FindUserByDisplayName(const QString& displayName,
                                          const std::optional<QString>& replyAddress = {}) const;
    TBasicUserData* FindUserByIp(const QString& ip) const;
    TBasicUserData* FindUserByAddress(const QString& replyAddress) const;
    Group* FindGroup(const QString& name) const;
    Group* FindGroupByTag(const QString& tag) const; // "#" + group name
    // The group holding a user; for a group row, that group.
    Group* GroupOf(const TBasicUserData* user) const;

    Group* AddGroup(const QString& name); // an existing group of that name is returned as it is
    // nullptr when the list already holds kMaxUsers users, or kMaxUsersPerAddress from that ip.
    TBasicUserData* AddUser(const QString& nick, const QString& computer, const QString& zzzz,
                            const QString& mode, const QString& replyAddress, const QString& ip,
                            const QString& modeMessage, const QString& logon);
    void RemoveUser(const QString& computer, const QString& replyAddress);
    void Clear();

    void RefreshDisplayNames(const QString& nick);
    QString SenderDisplayName(const QString& nick, const QString& computer, const QString& ip) const;

    void MarkAllUnconfirmed();
    // Removes every unconfirmed user, then every group without users; returns the removed users.
    QList<TBasicUserData> SweepUnconfirmed();

    int UserCount() const;
    int UsersFrom(const QString& ip) const;
    QString UserCountText() const; // "Utilizatori:%d"
    QList<TBasicUserData*> AllUsers() const;
    QList<TBasicUserData*> CheckedUsers() const;
    const std::vector<std::unique_ptr<Group>>& Groups() const { return m_groups; }

    // A field of the entry changed (mode, nick, IP...): tells the views. Call it after every change of a
    // field, so the registry knows when the order no longer holds.
    void NotifyChanged(TBasicUserData* user);
    // (mode digit - 1) + 3 * ZZZZ digit, always 0 to 5 whatever the digits say.
    static int ImageState(const QString& mode, const QString& zzzz);

    // Sorting.
    int SortType() const;
    void ChooseSortKey(SortKey key); // same key flips the direction, another keeps it
    void SetGroupOrder(bool descending);
    void SortAll();

    // The local user's arrangement of groups and check marks.
    UserGroupCommands& GroupCommands() { return *m_groupCommands; }

    // Ignore switches (private messages / everything) and the filter commands.
    static QString IgnoreKey(const TBasicUserData& user); // nick_computer_logon
    bool IgnoresPrivate(const TBasicUserData& user) const;
    bool IgnoresAll(const TBasicUserData& user) const;
    void ToggleIgnorePrivate(TBasicUserData* user);
    void ToggleIgnoreAll(TBasicUserData* user);
    void FilterNick(TBasicUserData* user);
    void FilterIp(TBasicUserData* user);
    void FilterNickIp(TBasicUserData* user);
    void FilterStop(TBasicUserData* user);
    bool IsFiltered(const TBasicUserData& user) const;

    // The network neighbourhood hears of users coming and going (computer name, online).
    std::function<void(const QString& computer, bool online)> neighbourhood;

Q_SIGNALS:
    void aboutToChangeStructure();
    void structureChanged(); // rows added, removed, moved or re-sorted
    void userAdded(const TBasicUserData& user);
    void userChanged(const TBasicUserData& user);
    void userRemoved(const TBasicUserData& user);
    void userCountChanged(int count, const QString& text);

private:
    friend class UserGroupCommands;

    struct SortOrder {
        int key = ByDisplayName;
        bool descending = false;
        bool groupsDescending = false;
        bool operator==(const SortOrder&) const = default;
    };
    struct Location {
        size_t group = 0;
        std::optional<size_t> user; // none: the group row itself
    };

    SortOrder CurrentSortOrder() const;
    std::optional<Location> Locate(const TBasicUserData* node) const;
    QString DefaultGroupName() const;
    std::unique_ptr<Group> MakeGroup(const QString& name) const;
    void InsertGroupSorted(std::unique_ptr<Group> group, const SortOrder& order);
    std::unique_ptr<TBasicUserData> Detach(const Location& at);
    void SortEverything(const SortOrder& order);
    // A single entry changed or moved: checks it against its neighbours only, which is enough while the rest
    // of the list is in order.
    void CheckOrderAround(const TBasicUserData* node);
    // Display names of every holder of nick (plus extra, not yet in the list); returns the listed ones that
    // changed.
    std::vector<TBasicUserData*> ApplyDisplayNames(const QString& nick, TBasicUserData* extra = nullptr);
    void RefreshDisplayNamesAfterRemoval(const QStringList& nicks);
    void StoreGroup(const TBasicUserData& user, const QString& groupName);
    void TellNeighbourhood(const QString& computer, bool online);
    void NotifyFilterChanged(const TBasicUserData& changed);
    void UpdateUserCount();

    Settings& m_settings;
    const Catalogue& m_catalogue;
    MessageFilter& m_filter;
    std::vector<std::unique_ptr<Group>> m_groups;
    // The order the list is known to be sorted by; none after a move broke it (or before any sort).
    std::optional<SortOrder> m_sortedAs;
    int m_shownCount = 0;
    std::unique_ptr<UserGroupCommands> m_groupCommands;
};
