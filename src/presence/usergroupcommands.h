#pragma once

#include "presence/unituserlist.h"

// What the local user does to the arrangement of the list: new and renamed groups, users moved by command
// or by drag and drop, groups opened and closed, check marks. Every change is stored in the settings and
// told through the list's signals.
class UserGroupCommands {
public:
    explicit UserGroupCommands(UnitUserList& list);

    bool NewGroup(const QString& name);
    bool RenameGroup(UnitUserList::Group* group, const QString& newName); // at most 30 characters
    bool MoveToGroup(TBasicUserData* user, const QString& groupName);
    void MoveCheckedUsers(UnitUserList::Group* target);
    // Drag and drop of the selected rows onto a target row (see the rules in the .cpp).
    void DropNodes(const QList<TBasicUserData*>& nodes, TBasicUserData* target);
    void SetExpanded(UnitUserList::Group* group, bool expanded);
    void SetChecked(TBasicUserData* user, bool checked);

private:
    UnitUserList& m_list;
};
