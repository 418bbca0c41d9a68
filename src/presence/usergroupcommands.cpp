#include "presence/usergroupcommands.h"

#include "settings/settingids.h"
#include "settings/settings.h"

#include <algorithm>

namespace {

constexpr qsizetype kMaxGroupNameLength = 30;

// Cuts to at most max UTF-16 units without leaving half of a surrogate pair.
QString CutText(const QString& text, qsizetype max) {
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

UserGroupCommands::UserGroupCommands(UnitUserList& list) : m_list(list) {}

bool UserGroupCommands::NewGroup(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || m_list.FindGroup(trimmed))
        return false;
    m_list.AddGroup(trimmed);
    return true;
}

bool UserGroupCommands::RenameGroup(UnitUserList::Group* group, const QString& newName) {
    const std::optional<UnitUserList::Location> at = m_list.Locate(group ? &group->data : nullptr);
    if (!at || at->user)
        return false;
    // The edit field holds at most 30 characters; what it holds is trimmed on commit.
    const QString name = CutText(newName.trimmed(), kMaxGroupNameLength).trimmed();
    if (name.isEmpty())
        return false;
    // Group names stay unique.
    if (const UnitUserList::Group* other = m_list.FindGroup(name); other && other != group)
        return false;
    group->data.displayName = name;
    for (const auto& user : group->users)
        m_list.StoreGroup(*user, name);
    m_list.CheckOrderAround(&group->data);
    Q_EMIT m_list.userChanged(group->data);
    return true;
}

bool UserGroupCommands::MoveToGroup(TBasicUserData* user, const QString& groupName) {
    const QString name = groupName.trimmed();
    const std::optional<UnitUserList::Location> from = m_list.Locate(user);
    if (name.isEmpty() || !from || !from->user)
        return false;
    Q_EMIT m_list.aboutToChangeStructure();
    std::unique_ptr<TBasicUserData> moving = m_list.Detach(*from);
    UnitUserList::Group* target = m_list.FindGroup(name);
    if (!target) {
        m_list.m_groups.push_back(m_list.MakeGroup(name));
        target = m_list.m_groups.back().get();
        m_list.CheckOrderAround(&target->data);
    }
    target->users.push_back(std::move(moving));
    m_list.StoreGroup(*user, name);
    m_list.CheckOrderAround(user);
    Q_EMIT m_list.structureChanged();
    return true;
}

void UserGroupCommands::MoveCheckedUsers(UnitUserList::Group* target) {
    const std::optional<UnitUserList::Location> at = m_list.Locate(target ? &target->data : nullptr);
    if (!at || at->user)
        return;
    std::vector<TBasicUserData*> checked;
    for (const auto& group : m_list.m_groups)
        if (group.get() != target)
            for (const auto& user : group->users)
                if (user->checked)
                    checked.push_back(user.get());
    if (checked.empty())
        return;
    Q_EMIT m_list.aboutToChangeStructure();
    for (TBasicUserData* user : checked) {
        target->users.push_back(m_list.Detach(*m_list.Locate(user)));
        m_list.StoreGroup(*user, target->data.displayName);
    }
    for (TBasicUserData* user : checked)
        m_list.CheckOrderAround(user);
    Q_EMIT m_list.structureChanged();
}

// A group dropped on a group goes after it; a group dropped on a user stays where it is. A user dropped on a
// group becomes its last user; a user dropped on a user goes after it, into its group. Several nodes keep the
// order in which they are given, and a node dropped on itself stays.
void UserGroupCommands::DropNodes(const QList<TBasicUserData*>& nodes, TBasicUserData* target) {
    if (!m_list.Locate(target))
        return;
    std::vector<TBasicUserData*> moved;
    // The next group (or user) goes after the last one placed, so a selection keeps its order.
    const TBasicUserData* groupAnchor = target;
    const TBasicUserData* userAnchor = target;
    bool started = false;
    for (TBasicUserData* node : nodes) {
        if (node == target || std::find(moved.begin(), moved.end(), node) != moved.end())
            continue;
        const std::optional<UnitUserList::Location> from = m_list.Locate(node);
        if (!from || (!from->user && !target->isGroup))
            continue;
        if (!started) {
            Q_EMIT m_list.aboutToChangeStructure();
            started = true;
        }
        if (!from->user) {
            const auto it = m_list.m_groups.begin() + static_cast<std::ptrdiff_t>(from->group);
            std::unique_ptr<UnitUserList::Group> group = std::move(*it);
            m_list.m_groups.erase(it);
            const size_t to = m_list.Locate(groupAnchor)->group + 1;
            m_list.m_groups.insert(m_list.m_groups.begin() + static_cast<std::ptrdiff_t>(to),
                                   std::move(group));
            groupAnchor = node;
        } else if (target->isGroup) {
            std::unique_ptr<TBasicUserData> user = m_list.Detach(*from);
            m_list.GroupOf(target)->users.push_back(std::move(user));
        } else {
            std::unique_ptr<TBasicUserData> user = m_list.Detach(*from);
            const UnitUserList::Location place = *m_list.Locate(userAnchor);
            auto& users = m_list.m_groups[place.group]->users;
            users.insert(users.begin() + static_cast<std::ptrdiff_t>(*place.user) + 1, std::move(user));
            userAnchor = node;
        }
        moved.push_back(node);
    }
    if (!started)
        return;
    for (TBasicUserData* node : moved) {
        if (!node->isGroup)
            m_list.StoreGroup(*node, m_list.GroupOf(node)->data.displayName);
        m_list.CheckOrderAround(node);
    }
    Q_EMIT m_list.structureChanged();
}

void UserGroupCommands::SetExpanded(UnitUserList::Group* group, bool expanded) {
    const std::optional<UnitUserList::Location> at = m_list.Locate(group ? &group->data : nullptr);
    if (!at || at->user)
        return;
    group->expanded = expanded;
    m_list.m_settings.SetSetting(SettingId::GroupExpanded, expanded, group->data.displayName);
    Q_EMIT m_list.userChanged(group->data);
}

// Checking a group checks all its users; the group's own mark only counts while it has none.
void UserGroupCommands::SetChecked(TBasicUserData* user, bool checked) {
    const std::optional<UnitUserList::Location> at = m_list.Locate(user);
    if (!at)
        return;
    user->checked = checked;
    if (!at->user)
        for (const auto& member : m_list.m_groups[at->group]->users) {
            if (member->checked == checked)
                continue;
            member->checked = checked;
            Q_EMIT m_list.userChanged(*member);
        }
    Q_EMIT m_list.userChanged(*user);
}
