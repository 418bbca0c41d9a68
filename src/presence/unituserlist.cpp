/*
 * Keeps the list of network users as groups that each own their user rows, and tells the views
 * about changes through signals. Structural changes run between aboutToChangeStructure and
 * structureChanged, while signals about single rows follow once the list is consistent again. A
 * nick held by several users is shown with the computer name added, so arrivals, removals and
 * sweeps recompute the names of the other holders. m_sortedAs remembers the order the rows are
 * known to be in and is empty when that is uncertain; arrivals use it to choose between a binary
 * insertion and a full sort. Group choice, ignore switches and sort order live in Settings, while
 * filter entries live in the MessageFilter.
 */
#include "presence/unituserlist.h"

#include "presence/usergroupcommands.h"

#include "lang/catalogue.h"
#include "net/messagefilter.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <algorithm>

namespace {

constexpr int kCatalogueUserCount = 25;
const QString kBuiltInDefaultGroup = QStringLiteral("VelkChat");

// ASCII letters fold to upper case, so "_" and "[" sort after every letter; any other unit is mapped so that
// UTF-16 compares in code point order, the order of the UTF-8 bytes.
inline char16_t SortUnit(char16_t u) {
    if (u >= u'a' && u <= u'z')
        return static_cast<char16_t>(u - (u'a' - u'A'));
    // Units from U+E000 up move down by 0x800 and surrogates move up by 0x2000, so the two ranges
    // swap places without overlapping. U+FFFD becomes 0xF7FD and the lead surrogate 0xD83D becomes
    // 0xF83D, which puts the supplementary character last, as its code point demands.
    if (u >= 0xE000)
        return static_cast<char16_t>(u - 0x800);
    if (u >= 0xD800)
        return static_cast<char16_t>(u + 0x2000);
    return u;
}

// Returns -1, 0 or 1. "ann" and "ANN" give 0, so their relative place is left to the stable sort
// or to the insertion point.
int CompareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = SortUnit(pa[i].unicode());
        const char16_t ub = SortUnit(pb[i].unicode());
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "Ann" before "Ann_PC1".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

const QString& SortField(const TBasicUserData& user, int key) {
    switch (key) {
    case UnitUserList::ByComputer:
        return user.computer;
    case UnitUserList::ByLogon:
        return user.logon;
    case UnitUserList::ByMode:
        return user.mode;
    default:
        return user.displayName;
    }
}

// A strict order in both directions: equal rows give false either way. The sort and the binary
// search both require that, so descending tests c > 0 and does not negate the ascending result.
bool UserBefore(const TBasicUserData& a, const TBasicUserData& b, int key, bool descending) {
    const int c = CompareText(SortField(a, key), SortField(b, key));
    return descending ? c > 0 : c < 0;
}

bool GroupBefore(const TBasicUserData& a, const TBasicUserData& b, bool descending) {
    const int c = CompareText(a.displayName, b.displayName);
    return descending ? c > 0 : c < 0;
}

// Compares without building the name: a crowd sharing one nick would otherwise cost a new text per holder
// at every arrival.
bool HasDisplayName(const TBasicUserData& user, bool shared) {
    const QString& name = user.displayName;
    if (!shared)
        return name == user.nick;
    // For nick "Ann" on "PC7" the name must have 3 + 1 + 3 = 7 characters, with "_" at index 3.
    // The length test comes first because it guarantees that this index exists.
    return name.size() == user.nick.size() + 1 + user.computer.size() && name.startsWith(user.nick) &&
           name[user.nick.size()] == QLatin1Char('_') && name.endsWith(user.computer);
}

// The key under which a user's group is stored. It always contains the computer, unlike the
// display name, so it stays the same when another user takes or gives up the nick.
QString GroupKey(const TBasicUserData& user) {
    return user.nick + QLatin1Char('_') + user.computer;
}

} // namespace

UnitUserList::UnitUserList(Settings& settings, const Catalogue& catalogue, MessageFilter& filter,
                           QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_filter(filter),
      m_groupCommands(std::make_unique<UserGroupCommands>(*this)) {}

// Defined here, where UserGroupCommands is a complete type, because destroying the owned object
// needs its full definition.
UnitUserList::~UnitUserList() = default;

// ---- Sort order -------------------------------------------------------------------------------------------

int UnitUserList::SortType() const {
    return m_settings.GetInt(SettingId::SortType);
}

UnitUserList::SortOrder UnitUserList::CurrentSortOrder() const {
    // A hand-edited value outside 0..7 still gives a key and a direction.
    const int type = std::max(SortType(), 0);
    SortOrder order;
    // One number holds both key and direction: 6 gives key 2 descending, 1 gives key 1 ascending.
    // An out-of-range 9 gives key 1 and 9 / 4 = 2, which is even, so ascending.
    order.key = type % 4;
    order.descending = (type / 4) % 2 == 1;
    order.groupsDescending = m_settings.GetInt(SettingId::SortTypeGroup) == 1;
    return order;
}

// The sorts are stable, so rows that compare equal keep their present order. Must run between the
// two structure signals, which the callers emit.
void UnitUserList::SortEverything(const SortOrder& order) {
    std::stable_sort(m_groups.begin(), m_groups.end(), [&](const auto& a, const auto& b) {
        return GroupBefore(a->data, b->data, order.groupsDescending);
    });
    for (const auto& group : m_groups)
        std::stable_sort(group->users.begin(), group->users.end(), [&](const auto& a, const auto& b) {
            return UserBefore(*a, *b, order.key, order.descending);
        });
    m_sortedAs = order;
}

// Call after a row's sort field has changed. It moves nothing: if the row no longer fits between
// its neighbours, it only clears m_sortedAs, and the next AddUser then sorts everything. When
// several rows change, check each of them once all have their new values; any pair now out of
// order contains a changed row, so one of the checks finds it.
void UnitUserList::CheckOrderAround(const TBasicUserData* node) {
    if (!m_sortedAs)
        return;
    const std::optional<Location> at = Locate(node);
    if (!at)
        return;
    const SortOrder& order = *m_sortedAs;
    bool inOrder = true;
    if (at->user) {
        const auto& users = m_groups[at->group]->users;
        const size_t i = *at->user;
        // Asks whether the later row belongs strictly before the earlier one, so equal neighbours
        // count as being in order.
        if (i > 0 && UserBefore(*users[i], *users[i - 1], order.key, order.descending))
            inOrder = false;
        if (i + 1 < users.size() && UserBefore(*users[i + 1], *users[i], order.key, order.descending))
            inOrder = false;
    } else {
        const size_t i = at->group;
        if (i > 0 && GroupBefore(m_groups[i]->data, m_groups[i - 1]->data, order.groupsDescending))
            inOrder = false;
        if (i + 1 < m_groups.size() &&
            GroupBefore(m_groups[i + 1]->data, m_groups[i]->data, order.groupsDescending))
            inOrder = false;
    }
    if (!inOrder)
        m_sortedAs.reset();
}

// Choosing the current key again reverses the direction, while another key keeps it. From 1, key 1
// gives 4 * 1 + 1 = 5, and key 2 after that gives 6, still descending.
void UnitUserList::ChooseSortKey(SortKey key) {
    const int type = std::max(SortType(), 0);
    int direction = (type / 4) % 2;
    if (type % 4 == key)
        direction = 1 - direction;
    m_settings.SetSetting(SettingId::SortType, 4 * direction + key);
    SortAll();
}

void UnitUserList::SetGroupOrder(bool descending) {
    m_settings.SetSetting(SettingId::SortTypeGroup, descending ? 1 : 0);
    SortAll();
}

// Sorts even when m_sortedAs already matches, so it also repairs an order that CheckOrderAround
// gave up on.
void UnitUserList::SortAll() {
    Q_EMIT aboutToChangeStructure();
    SortEverything(CurrentSortOrder());
    Q_EMIT structureChanged();
}

// ---- Lookups ----------------------------------------------------------------------------------------------

namespace {

// Lookups walk the list in order and take the first match.
template <typename Match>
TBasicUserData* FirstUser(const std::vector<std::unique_ptr<UnitUserList::Group>>& groups, Match match) {
    for (const auto& group : groups)
        for (const auto& user : group->users)
            if (match(*user))
                return user.get();
    return nullptr;
}

// Without an address any user matches; an empty but present address matches only users whose reply
// address is empty.
bool SameAddress(const TBasicUserData& user, const std::optional<QString>& replyAddress) {
    return !replyAddress || user.replyAddress == *replyAddress;
}

} // namespace

// Returns the first match or null. The list keeps ownership, so the pointer is valid only until
// that row is removed.
TBasicUserData* UnitUserList::FindUser(const QString& computer,
                                       const std::optional<QString>& replyAddress) const {
    return FirstUser(m_groups, [&](const TBasicUserData& user) {
        return user.computer == computer && SameAddress(user, replyAddress);
    });
}

TBasicUserData* UnitUserList::FindUserByDisplayName(const QString& displayName,
                                                    const std::optional<QString>& replyAddress) const {
    return FirstUser(m_groups, [&](const TBasicUserData& user) {
        return user.displayName == displayName && SameAddress(user, replyAddress);
    });
}

TBasicUserData* UnitUserList::FindUserByIp(const QString& ip) const {
    return FirstUser(m_groups, [&](const TBasicUserData& user) { return user.ip == ip; });
}

TBasicUserData* UnitUserList::FindUserByAddress(const QString& replyAddress) const {
    return FirstUser(m_groups, [&](const TBasicUserData& user) { return user.replyAddress == replyAddress; });
}

UnitUserList::Group* UnitUserList::FindGroup(const QString& name) const {
    for (const auto& group : m_groups)
        if (group->data.displayName == name)
            return group.get();
    return nullptr;
}

UnitUserList::Group* UnitUserList::FindGroupByTag(const QString& tag) const {
    if (!tag.startsWith(QLatin1Char('#')))
        return nullptr;
    // Strips one "#" only: "#Sales" finds the group "Sales", and "##Sales" finds a group named
    // "#Sales".
    return FindGroup(tag.mid(1));
}

// Finds a row by its address, without reading through the pointer. A location without a user index
// means the group heading itself; null or a row that is not in the list gives nullopt. Other
// methods use this to check a caller's pointer before they read it.
std::optional<UnitUserList::Location> UnitUserList::Locate(const TBasicUserData* node) const {
    if (!node)
        return std::nullopt;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = *m_groups[g];
        if (&group.data == node)
            return Location{g, std::nullopt};
        for (size_t u = 0; u < group.users.size(); ++u)
            if (group.users[u].get() == node)
                return Location{g, u};
    }
    return std::nullopt;
}

// For a group heading this gives that same group; for null or an unlisted row it gives null.
UnitUserList::Group* UnitUserList::GroupOf(const TBasicUserData* user) const {
    const std::optional<Location> at = Locate(user);
    return at ? m_groups[at->group].get() : nullptr;
}

int UnitUserList::UserCount() const {
    int count = 0;
    for (const auto& group : m_groups)
        count += static_cast<int>(group->users.size());
    return count;
}

// Compares the address text exactly. AddUser uses the count to limit how many rows one address can
// fill.
int UnitUserList::UsersFrom(const QString& ip) const {
    int count = 0;
    for (const auto& group : m_groups)
        for (const auto& user : group->users)
            count += user->ip == ip ? 1 : 0;
    return count;
}

QString UnitUserList::UserCountText() const {
    return Catalogue::Format(m_catalogue.Text(kCatalogueUserCount), {QString::number(UserCount())});
}

QList<TBasicUserData*> UnitUserList::AllUsers() const {
    QList<TBasicUserData*> users;
    for (const auto& group : m_groups)
        for (const auto& user : group->users)
            users.append(user.get());
    return users;
}

QList<TBasicUserData*> UnitUserList::CheckedUsers() const {
    QList<TBasicUserData*> users;
    for (const auto& group : m_groups)
        for (const auto& user : group->users)
            if (user->checked)
                users.append(user.get());
    return users;
}

void UnitUserList::UpdateUserCount() {
    const int count = UserCount();
    // Methods may call this after any change; the signal goes out only when the number differs
    // from the one last announced.
    if (count == m_shownCount)
        return;
    m_shownCount = count;
    Q_EMIT userCountChanged(count, UserCountText());
}

// ---- Adding and removing ----------------------------------------------------------------------------------

QString UnitUserList::DefaultGroupName() const {
    // A name made only of spaces counts as not set and falls back to the built-in group.
    const QString name = m_settings.GetSetting(SettingId::DefaultGroup).trimmed();
    return name.isEmpty() ? kBuiltInDefaultGroup : name;
}

std::unique_ptr<UnitUserList::Group> UnitUserList::MakeGroup(const QString& name) const {
    auto group = std::make_unique<Group>();
    group->data.displayName = name;
    group->data.isGroup = true;
    // Only read: a group that was never collapsed keeps no entry.
    group->expanded = m_settings.PeekBool(SettingId::GroupExpanded, name);
    return group;
}

// The binary search needs m_groups to be sorted by this very order already, so AddUser calls it
// only while that holds. A group that compares equal to others lands after them.
void UnitUserList::InsertGroupSorted(std::unique_ptr<Group> group, const SortOrder& order) {
    const auto at =
        std::upper_bound(m_groups.begin(), m_groups.end(), group, [&](const auto& a, const auto& b) {
            return GroupBefore(a->data, b->data, order.groupsDescending);
        });
    m_groups.insert(at, std::move(group));
}

// Returns the existing group if the name is taken, without any signal. A new group goes to the end
// even if it sorts earlier; the order check then clears m_sortedAs, and the next arrival or
// explicit sort puts it in place.
UnitUserList::Group* UnitUserList::AddGroup(const QString& name) {
    if (Group* existing = FindGroup(name))
        return existing;
    Q_EMIT aboutToChangeStructure();
    m_groups.push_back(MakeGroup(name));
    Group* group = m_groups.back().get();
    CheckOrderAround(&group->data);
    Q_EMIT structureChanged();
    return group;
}

int UnitUserList::ImageState(const QString& mode, const QString& zzzz) {
    // Mode "3" with digit "1" gives 2 + 3 * 1 = 5, and mode "2" with "0" gives 1. Any mode other
    // than "1" to "3" counts as "1", and any digit text other than "1" as 0, so the result stays
    // within 0 to 5.
    const int m = mode.size() == 1 && mode[0] >= QLatin1Char('1') && mode[0] <= QLatin1Char('3')
                      ? mode[0].unicode() - '1'
                      : 0;
    const int z = zzzz == QLatin1String("1") ? 1 : 0;
    return m + 3 * z;
}

// Recomputes the display names of all holders of a nick and returns the listed rows whose name
// changed. The extra user is a newcomer not yet in the list: it counts as a holder but is not
// returned. With "Ann" on PC1 listed and "Ann" on PC2 arriving, the names become "Ann_PC1" and
// "Ann_PC2", and only the PC1 row is returned. An extra that is already listed would be counted
// twice. The caller does the order checks and the signals.
std::vector<TBasicUserData*> UnitUserList::ApplyDisplayNames(const QString& nick, TBasicUserData* extra) {
    std::vector<TBasicUserData*> holders;
    for (const auto& group : m_groups)
        for (const auto& user : group->users)
            if (user->nick == nick)
                holders.push_back(user.get());
    if (extra)
        holders.push_back(extra);
    std::vector<TBasicUserData*> changed;
    const bool shared = holders.size() > 1;
    for (TBasicUserData* user : holders) {
        if (HasDisplayName(*user, shared))
            continue;
        user->displayName = shared ? nick + QLatin1Char('_') + user->computer : nick;
        if (user != extra)
            changed.push_back(user);
    }
    return changed;
}

void UnitUserList::RefreshDisplayNames(const QString& nick) {
    const std::vector<TBasicUserData*> changed = ApplyDisplayNames(nick);
    // All names are final at this point, so each check compares against its neighbours' new names.
    // The signals wait until every check is done.
    for (TBasicUserData* user : changed)
        CheckOrderAround(user);
    for (TBasicUserData* user : changed)
        Q_EMIT userChanged(*user);
}

void UnitUserList::RefreshDisplayNamesAfterRemoval(const QStringList& nicks) {
    // Several removed users may have shared one nick; each nick is refreshed once.
    QStringList done;
    for (const QString& nick : nicks) {
        if (done.contains(nick))
            continue;
        done.append(nick);
        RefreshDisplayNames(nick);
    }
}

QString UnitUserList::SenderDisplayName(const QString& nick, const QString& computer,
                                        const QString& ip) const {
    const TBasicUserData* user = FindUser(computer);
    if (!user)
        return nick + QLatin1Char('_') + computer;
    // A message that carries a listed computer name but comes from another IP is shown as nick_ip,
    // so it does not appear under the listed user's name. An empty ip skips this test.
    if (!ip.isEmpty() && user->ip != ip)
        return nick + QLatin1Char('_') + ip;
    return user->displayName;
}

void UnitUserList::TellNeighbourhood(const QString& computer, bool online) {
    // The callback is optional, and the DisableNet setting silences it.
    if (neighbourhood && !m_settings.GetBool(SettingId::DisableNet))
        neighbourhood(computer, online);
}

// Builds the row, restores its stored switches and group, and inserts it in sort order. Returns
// null when a limit is reached, so callers must check the result. It does not look for an existing
// row of the same computer; a caller that wants one row per computer has to search first.
TBasicUserData* UnitUserList::AddUser(const QString& nick, const QString& computer, const QString& zzzz,
                                      const QString& mode, const QString& replyAddress, const QString& ip,
                                      const QString& modeMessage, const QString& logon) {
    // Both limits are tested before anything is built or signalled, so a refused user leaves no
    // trace.
    if (UserCount() >= kMaxUsers || UsersFrom(ip) >= kMaxUsersPerAddress)
        return nullptr;

    // The row lives on the heap and only its owning pointer moves into the list, so the plain
    // pointer taken here stays valid for the signals and the return value.
    auto owned = std::make_unique<TBasicUserData>();
    TBasicUserData* user = owned.get();
    user->displayName = nick;
    user->nick = nick;
    user->computer = computer;
    user->logon = logon;
    user->mode = mode;
    user->modeMessage = modeMessage;
    user->ip = ip;
    user->replyAddress = replyAddress;
    user->imageState = ImageState(mode, zzzz);

    // Peeks only: these keys are named by the peer, and a stranger must not add entries to the document.
    const QString ignoreKey = IgnoreKey(*user);
    // The keys are built from nick, computer and logon, so those fields must be filled before this
    // point. If both switches are stored as on, the private one wins.
    if (m_settings.PeekBool(SettingId::IgnorePrivate, ignoreKey))
        user->ignoreState = 0;
    else if (m_settings.PeekBool(SettingId::IgnoreAll, ignoreKey))
        user->ignoreState = 1;
    QString groupName = m_settings.PeekSetting(SettingId::UserGroup, GroupKey(*user)).trimmed();
    if (groupName.isEmpty())
        groupName = DefaultGroupName();

    const SortOrder order = CurrentSortOrder();
    Q_EMIT aboutToChangeStructure();

    // While the list is in order, placing the newcomer after its equals gives what appending and a stable
    // sort of the whole list would give, without sorting a thousand users at every arrival.
    const std::vector<TBasicUserData*> renamed = ApplyDisplayNames(nick, user);
    // Only sorting by display name can be upset by the renamed holders. If one of them no longer
    // fits, m_sortedAs is cleared and the full sort below runs.
    if (m_sortedAs == order && order.key == ByDisplayName)
        for (TBasicUserData* other : renamed)
            CheckOrderAround(other);
    // Must be read after the renames, since a binary search in a list they have put out of order
    // could pick a wrong place.
    const bool inOrder = m_sortedAs == order;

    Group* group = FindGroup(groupName);
    if (!group) {
        auto created = MakeGroup(groupName);
        group = created.get();
        if (inOrder)
            InsertGroupSorted(std::move(created), order);
        else
            m_groups.push_back(std::move(created));
    }
    // The newcomer goes after its equals. Inserting at that place keeps the order, so m_sortedAs
    // remains true without an update.
    if (inOrder) {
        const auto at = std::upper_bound(
            group->users.begin(), group->users.end(), owned,
            [&](const auto& a, const auto& b) { return UserBefore(*a, *b, order.key, order.descending); });
        group->users.insert(at, std::move(owned));
    } else {
        // The place does not matter here, because the full sort follows and records the new order.
        group->users.push_back(std::move(owned));
        SortEverything(order);
    }
    // The structure is complete before any signal about a single row, so a slot that looks up a
    // renamed user or the newcomer finds it in the list.
    Q_EMIT structureChanged();

    for (TBasicUserData* other : renamed)
        Q_EMIT userChanged(*other);
    Q_EMIT userAdded(*user);
    UpdateUserCount();
    TellNeighbourhood(computer, true);
    return user;
}

// The location must name a user, not a heading, since the user index is read unchecked. Taking a
// row out leaves the others in order, so m_sortedAs still holds.
std::unique_ptr<TBasicUserData> UnitUserList::Detach(const Location& at) {
    auto& users = m_groups[at.group]->users;
    const auto it = users.begin() + static_cast<std::ptrdiff_t>(*at.user);
    std::unique_ptr<TBasicUserData> user = std::move(*it);
    users.erase(it);
    return user;
}

// Both computer and reply address must match; otherwise nothing happens and no signal is sent.
void UnitUserList::RemoveUser(const QString& computer, const QString& replyAddress) {
    const std::optional<Location> at = Locate(FindUser(computer, replyAddress));
    if (!at)
        return;

    Q_EMIT aboutToChangeStructure();
    // Keeps the row alive until the end of the method, because the signal and the name refresh
    // below still read it after it has left the list.
    const std::unique_ptr<TBasicUserData> removed = Detach(*at);
    if (m_groups[at->group]->users.empty())
        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(at->group));
    Q_EMIT structureChanged();

    Q_EMIT userRemoved(*removed);
    // A remaining holder of the nick gets the plain nick back.
    RefreshDisplayNames(removed->nick);
    UpdateUserCount();
    TellNeighbourhood(computer, false);
}

// Announces no removal of single users and does not call the neighbourhood callback; listeners
// learn of it from the structure and count signals.
void UnitUserList::Clear() {
    Q_EMIT aboutToChangeStructure();
    m_groups.clear();
    m_sortedAs.reset();
    Q_EMIT structureChanged();
    UpdateUserCount();
}

// ---- Refresh ----------------------------------------------------------------------------------------------

void UnitUserList::MarkAllUnconfirmed() {
    // First half of a refresh: rows still marked when SweepUnconfirmed runs are removed. A user
    // added in between starts unmarked and so stays.
    for (const auto& group : m_groups)
        for (const auto& user : group->users)
            user->unconfirmed = true;
}

// Removes every user still marked and returns copies of them, since the rows themselves are
// destroyed. Unlike RemoveUser it does not call the neighbourhood callback.
QList<TBasicUserData> UnitUserList::SweepUnconfirmed() {
    QList<TBasicUserData> removed;
    // With nobody marked and no empty group, the views are spared a structure change.
    const bool anything = std::any_of(m_groups.begin(), m_groups.end(), [](const auto& group) {
        return group->users.empty() || std::any_of(group->users.begin(), group->users.end(),
                                                   [](const auto& user) { return user->unconfirmed; });
    });
    if (!anything)
        return removed;

    Q_EMIT aboutToChangeStructure();
    for (const auto& group : m_groups) {
        std::erase_if(group->users, [&](const std::unique_ptr<TBasicUserData>& user) {
            if (!user->unconfirmed)
                return false;
            // The copy has to be made before returning true, which lets the row be destroyed. The
            // predicate runs once per row, so nobody is listed twice.
            removed.append(*user);
            return true;
        });
    }
    // Also the groups the user created and never filled.
    std::erase_if(m_groups, [](const std::unique_ptr<Group>& group) { return group->users.empty(); });
    Q_EMIT structureChanged();

    QStringList nicks;
    // The signals wait until the list is whole again, and the names are refreshed last, when only
    // the remaining holders are counted.
    for (const TBasicUserData& user : removed) {
        Q_EMIT userRemoved(user);
        nicks.append(user.nick);
    }
    RefreshDisplayNamesAfterRemoval(nicks);
    UpdateUserCount();
    return removed;
}

// For callers that have edited a row directly. It also accepts group headings and ignores rows no
// longer in the list. It does not recompute display names, so a new nick needs RefreshDisplayNames
// as well.
void UnitUserList::NotifyChanged(TBasicUserData* user) {
    if (!Locate(user))
        return;
    CheckOrderAround(user);
    Q_EMIT userChanged(*user);
}

// ---- Groups -----------------------------------------------------------------------------------------------

void UnitUserList::StoreGroup(const TBasicUserData& user, const QString& groupName) {
    // Only stores the choice; the row stays where it is. AddUser reads the entry under the same
    // key when the user next arrives.
    m_settings.SetSetting(SettingId::UserGroup, groupName, GroupKey(user));
}

// ---- Ignore and filter switches ---------------------------------------------------------------------------

QString UnitUserList::IgnoreKey(const TBasicUserData& user) {
    // Includes the logon as well, so a user who changes nick, computer or logon is looked up under
    // a different key and the old switch no longer applies.
    return user.nick + QLatin1Char('_') + user.computer + QLatin1Char('_') + user.logon;
}

bool UnitUserList::IgnoresPrivate(const TBasicUserData& user) const {
    return m_settings.PeekBool(SettingId::IgnorePrivate, IgnoreKey(user));
}

bool UnitUserList::IgnoresAll(const TBasicUserData& user) const {
    return m_settings.PeekBool(SettingId::IgnoreAll, IgnoreKey(user));
}

void UnitUserList::ToggleIgnorePrivate(TBasicUserData* user) {
    const std::optional<Location> at = Locate(user);
    // Group headings have no ignore switch, so they are refused along with unlisted rows.
    if (!at || !at->user)
        return;
    const QString key = IgnoreKey(*user);
    // The stored setting decides the new state, not the row's ignoreState, which only mirrors it
    // for display.
    const bool on = !IgnoresPrivate(*user);
    m_settings.SetSetting(SettingId::IgnorePrivate, on, key);
    // The two switches exclude each other; an absent entry already reads as off.
    if (on && IgnoresAll(*user))
        m_settings.SetSetting(SettingId::IgnoreAll, false, key);
    user->ignoreState = on ? 0 : -1;
    Q_EMIT userChanged(*user);
}

void UnitUserList::ToggleIgnoreAll(TBasicUserData* user) {
    const std::optional<Location> at = Locate(user);
    if (!at || !at->user)
        return;
    const QString key = IgnoreKey(*user);
    const bool on = !IgnoresAll(*user);
    m_settings.SetSetting(SettingId::IgnoreAll, on, key);
    // If the private entry stayed on, AddUser would find it first and give the user state 0
    // instead of 1 at the next arrival.
    if (on && IgnoresPrivate(*user))
        m_settings.SetSetting(SettingId::IgnorePrivate, false, key);
    user->ignoreState = on ? 1 : -1;
    Q_EMIT userChanged(*user);
}

// Every row with the same nick or IP shows the filter mark too.
void UnitUserList::NotifyFilterChanged(const TBasicUserData& changed) {
    // Copies, so the values compared stay fixed while slots handle userChanged inside the loop.
    const QString nick = changed.nick;
    const QString ip = changed.ip;
    for (TBasicUserData* user : AllUsers())
        if (user->nick.compare(nick, Qt::CaseInsensitive) == 0 ||
            user->ip.compare(ip, Qt::CaseInsensitive) == 0)
            Q_EMIT userChanged(*user);
}

// The filter matches entries in any letter case, so "only once" and the removal do too.
void UnitUserList::FilterNick(TBasicUserData* user) {
    // An empty nick is never entered, as it would stand for every user without one.
    if (!user || user->isGroup || user->nick.isEmpty())
        return;
    if (!m_filter.Users.contains(user->nick, Qt::CaseInsensitive))
        m_filter.Users.append(user->nick);
    NotifyFilterChanged(*user);
}

void UnitUserList::FilterIp(TBasicUserData* user) {
    if (!user || user->isGroup || user->ip.isEmpty())
        return;
    if (!m_filter.IpAddresses.contains(user->ip, Qt::CaseInsensitive))
        m_filter.IpAddresses.append(user->ip);
    NotifyFilterChanged(*user);
}

// Each call checks its own field, so a user with an empty IP is still filtered by nick. Rows that
// match are signalled by both calls.
void UnitUserList::FilterNickIp(TBasicUserData* user) {
    FilterNick(user);
    FilterIp(user);
}

void UnitUserList::FilterStop(TBasicUserData* user) {
    if (!user || user->isGroup)
        return;
    // The inner lambda refers to the wanted text without copying it; that holds because removeIf
    // finishes with it while the user's row still exists.
    const auto matches = [](const QString& wanted) {
        return [&wanted](const QString& entry) { return entry.compare(wanted, Qt::CaseInsensitive) == 0; };
    };
    // Removes both kinds of entry, whichever was added. Other users with the same nick or IP lose
    // that match too, which is why the notification covers them.
    if (!user->nick.isEmpty())
        m_filter.Users.removeIf(matches(user->nick));
    if (!user->ip.isEmpty())
        m_filter.IpAddresses.removeIf(matches(user->ip));
    NotifyFilterChanged(*user);
}

bool UnitUserList::IsFiltered(const TBasicUserData& user) const {
    if (user.isGroup)
        return false;
    // One match is enough: a user whose nick is not listed is still filtered through the IP. Empty
    // fields never match.
    return (!user.nick.isEmpty() && m_filter.Users.contains(user.nick, Qt::CaseInsensitive)) ||
           (!user.ip.isEmpty() && m_filter.IpAddresses.contains(user.ip, Qt::CaseInsensitive));
}
