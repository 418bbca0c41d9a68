/*
 * Shows the registry's groups and users as a two-level tree without keeping rows of its own. An
 * index holds only a row and an id, and NodeAt turns these back into an entry by looking in the
 * live group list. The list's two structure signals drive a model reset, while a change to one
 * entry comes through OnUserChanged as dataChanged. Ticks and renames are handed to the group
 * commands, and the views learn the outcome through those same signals.
 */
#include "presence/userlistmodel.h"

#include "lang/catalogue.h"
#include "presence/unituserlist.h"
#include "presence/usergroupcommands.h"

namespace {

constexpr int kCatalogueUserCount = 25;
constexpr int kCatalogueNick = 46;
constexpr int kCatalogueComputer = 47;
constexpr int kCatalogueLogon = 48;
constexpr int kCatalogueMessage = 49;

// Group rows have id 0; a user row carries its group's row + 1.
constexpr quintptr kGroupId = 0;

const QString kLineBreak = QStringLiteral("\r");

// With users present the state comes from them alone: of three users, none ticked gives unchecked,
// two give partially checked, three give checked.
Qt::CheckState GroupCheckState(const UnitUserList::Group& group) {
    if (group.users.empty())
        return group.data.checked ? Qt::Checked : Qt::Unchecked;
    size_t checked = 0;
    for (const auto& user : group.users)
        checked += user->checked ? 1 : 0;
    if (checked == 0)
        return Qt::Unchecked;
    return checked == group.users.size() ? Qt::Checked : Qt::PartiallyChecked;
}

} // namespace

UserListModel::UserListModel(UnitUserList& list, const Catalogue& catalogue, QObject* parent)
    : QAbstractItemModel(parent), m_list(list), m_catalogue(catalogue) {
    // The list has to emit these two in pairs around a change. Indexes hold positions, not
    // pointers, so without the reset a moved row would leave old indexes naming another entry.
    connect(&m_list, &UnitUserList::aboutToChangeStructure, this, &UserListModel::beginResetModel);
    connect(&m_list, &UnitUserList::structureChanged, this, &UserListModel::endResetModel);
    connect(&m_list, &UnitUserList::userChanged, this, &UserListModel::OnUserChanged);
    // The count text is the header of the only column, so section 0 is all that needs reading
    // again.
    connect(&m_list, &UnitUserList::userCountChanged, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0); });
}

QModelIndex UserListModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kGroupId);
    // Users of the group in row 2 carry id 3; the + 1 keeps id 0 free for the groups themselves.
    if (parent.internalId() == kGroupId)
        return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
    return {};
}

QModelIndex UserListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    // Undoes the + 1 of index(): id 3 leads back to the group in row 2.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupId);
}

int UserListModel::rowCount(const QModelIndex& parent) const {
    const auto& groups = m_list.Groups();
    if (!parent.isValid())
        return static_cast<int>(groups.size());
    // Users have no children, which ends the tree at two levels.
    if (parent.column() != 0 || parent.internalId() != kGroupId)
        return 0;
    const size_t row = static_cast<size_t>(parent.row());
    return row < groups.size() ? static_cast<int>(groups[row]->users.size()) : 0;
}

int UserListModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Both levels are checked against the live list, so an index that outlived a removal gives nullptr
// instead of reading past a vector. It may still name a different entry after a move, so don't
// keep indexes across a structure change.
TBasicUserData* UserListModel::NodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() < 0)
        return nullptr;
    const auto& groups = m_list.Groups();
    const size_t row = static_cast<size_t>(index.row());
    if (index.internalId() == kGroupId)
        return row < groups.size() ? &groups[row]->data : nullptr;
    const size_t group = index.internalId() - 1;
    if (group >= groups.size() || row >= groups[group]->users.size())
        return nullptr;
    return groups[group]->users[row].get();
}

// Searches by address, not by content: the node must be the list's own object, and a copy of it
// gives an invalid index.
QModelIndex UserListModel::IndexOf(const TBasicUserData* node) const {
    if (!node)
        return {};
    const auto& groups = m_list.Groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        if (&groups[g]->data == node)
            return createIndex(static_cast<int>(g), 0, kGroupId);
        const auto& users = groups[g]->users;
        for (size_t u = 0; u < users.size(); ++u)
            if (users[u].get() == node)
                return createIndex(static_cast<int>(u), 0, static_cast<quintptr>(g) + 1);
    }
    return {};
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
    const TBasicUserData* node = NodeAt(index);
    if (!node)
        return {};
    // For a group, the row is also its position in Groups(), and NodeAt has just checked that it
    // is in range.
    const UnitUserList::Group* group =
        node->isGroup ? m_list.Groups()[static_cast<size_t>(index.row())].get() : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        // A group called Work with three users reads "Work  [3]".
        if (group)
            return node->displayName + QStringLiteral("  [") + QString::number(group->users.size()) +
                   QLatin1Char(']');
        return node->displayName;
    case Qt::EditRole:
        // While a group is renamed the field shows the bare name.
        return node->displayName;
    case Qt::ToolTipRole:
        return ToolTip(*node);
    case Qt::CheckStateRole:
        if (group)
            return GroupCheckState(*group);
        return node->checked ? Qt::Checked : Qt::Unchecked;
    case ImageStateRole:
        return node->imageState;
    case IgnoreStateRole:
        return node->ignoreState;
    case IsGroupRole:
        return node->isGroup;
    case IsFilteredRole:
        return m_list.IsFiltered(*node);
    case ComputerRole:
        return node->computer;
    case ExpandedRole:
        return group ? QVariant(group->expanded) : QVariant();
    default:
        return {};
    }
}

bool UserListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TBasicUserData* node = NodeAt(index);
    if (!node)
        return false;
    if (role == Qt::CheckStateRole) {
        // Anything but Checked counts as unticked. SetChecked emits userChanged for the entries it
        // touches, so no dataChanged is sent from here.
        m_list.GroupCommands().SetChecked(node, value.toInt() == Qt::Checked);
        return true;
    }
    // RenameGroup returns false for a blank name or one that another group has, and the view sees
    // that as a refused edit.
    if (role == Qt::EditRole && node->isGroup)
        return m_list.GroupCommands().RenameGroup(m_list.GroupOf(node), value.toString());
    return false;
}

Qt::ItemFlags UserListModel::flags(const QModelIndex& index) const {
    const TBasicUserData* node = NodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // Only group rows are edited in place (renaming).
    if (node->isGroup)
        flags |= Qt::ItemIsEditable;
    else
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_list.UserCountText();
    return {};
}

QString UserListModel::ToolTip(const TBasicUserData& node) const {
    if (node.isGroup) {
        const UnitUserList::Group* group = m_list.GroupOf(&node);
        const int count = group ? static_cast<int>(group->users.size()) : 0;
        return node.displayName + kLineBreak +
               Catalogue::Format(m_catalogue.Text(kCatalogueUserCount), {QString::number(count)});
    }
    const QStringList lines = {
        m_catalogue.Text(kCatalogueNick) + QLatin1Char(' ') + node.nick,
        m_catalogue.Text(kCatalogueComputer) + QLatin1Char(' ') + node.computer,
        m_catalogue.Text(kCatalogueLogon) + QLatin1Char(' ') + node.logon,
        QStringLiteral("IP : ") + node.ip,
    };
    // The label goes in front after wrapping, so the first line can be longer than the wrap width.
    // An empty message still shows the label, as WrapText returns one empty line for it.
    const QString message = m_catalogue.Text(kCatalogueMessage) + QLatin1Char(' ') +
                            WrapText(node.modeMessage.trimmed()).join(kLineBreak);
    return lines.join(kLineBreak) + kLineBreak + kLineBreak + message;
}

// Goes through the text once, with start at the first character of the current line. With width
// 10, "Hello big world" reaches the w at position 10, goes back to the blank at 9 and gives "Hello
// big" and "world". A width of zero or less turns wrapping off.
QStringList UserListModel::WrapText(const QString& text, int width) {
    if (width <= 0)
        return {text};
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' '); };
    QStringList lines;
    qsizetype start = 0;
    qsizetype lastBreak = -1; // blank or full stop of the current line that a cut may follow
    const auto push = [&](qsizetype end) {
        QString line = text.mid(start, end - start);
        // A cut made after a blank leaves that blank at the end of the line; it is dropped here.
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        lines.append(line);
    };
    // The next line starts after the cut and its leading blanks.
    const auto restartAt = [&](qsizetype from) {
        while (from < text.size() && isBlank(text[from]))
            ++from;
        start = from;
        lastBreak = -1;
        return from;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            push(i);
            // CR LF is one break; without this step it would add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
            lastBreak = -1;
            i = start;
            continue;
        }
        if (i - start >= width) {
            // c would be one character too many for this line.
            if (isBlank(c)) {
                // The line is exactly full and the word ends here, so there is no need to go back
                // to an earlier break: width 5 cuts "Hello world" after the o of Hello.
                push(i);
                i = restartAt(i);
                continue;
            }
            // Without a break in this line the word is longer than the width, and it runs on to
            // its next blank, full stop or line break. Each cut lies past start, so the loop keeps
            // moving forward.
            if (lastBreak >= start) {
                push(lastBreak + 1);
                i = restartAt(lastBreak + 1);
                continue;
            }
        }
        if (isBlank(c) || c == QLatin1Char('.'))
            lastBreak = i;
        ++i;
    }
    // A line break at the very end adds no empty last line, yet empty text still gives one line,
    // so callers never get an empty list.
    if (start < text.size() || lines.isEmpty())
        push(text.size());
    return lines;
}

// The signal has to carry the list's own entry, because IndexOf compares addresses. A group row
// has no parent, so only a user's change refreshes a second row.
void UserListModel::OnUserChanged(const TBasicUserData& user) {
    const QModelIndex row = IndexOf(&user);
    if (!row.isValid())
        return;
    Q_EMIT dataChanged(row, row);
    // A group's check box follows its users.
    if (const QModelIndex group = row.parent(); group.isValid())
        Q_EMIT dataChanged(group, group, {Qt::CheckStateRole});
}
