/*
 * Shows the user registry as a tree of groups and their users, and turns clicks, keys, drags and
 * menu choices into calls on the registry, the pages and the private messages. Rows are translated
 * to registry nodes and back through the model, while the registry keeps the order, the ticks and
 * the expanded state. A structure change runs RememberState before the model resets and
 * RestoreState after it, so the current row, selection and scroll position survive. The mouse
 * handlers share the press position, the pressed row and two flags to tell a click from a drag. A
 * drag carries names instead of pointers, and the drop looks them up in the registry again.
 */
#include "ui/usertree.h"

#include "app/chatcore.h"
#include "presence/usergroupcommands.h"
#include "presence/userlistactions.h"
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "ui/avatarpixmaps.h"
#include "ui/usermenu.h"
#include "ui/usertreedelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

namespace {

// A drag never names more rows than the list can hold.
constexpr qint32 kMaxDraggedNodes = 2 * UnitUserList::kMaxUsers;

} // namespace

// The order of the steps matters: the model, delegate, menu and pixmaps must exist before the
// connections and the first ApplyAvatarSettings use them. The sort button comes late, which is why
// updateGeometries tests for it.
UserTree::UserTree(ChatCore& core, QWidget* parent) : QTreeView(parent), m_core(core) {
    UnitUserList& users = m_core.users();
    // Before the model resets: the rows must still be there to be remembered.
    connect(&users, &UnitUserList::aboutToChangeStructure, this, &UserTree::RememberState);
    m_model = new UserListModel(users, m_core.catalogue(), this);
    m_delegate = new UserTreeDelegate(this);
    m_menu = new UserMenu(m_core, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_avatarPixmaps = new AvatarPixmaps(m_core.avatars(), this);
    m_delegate->avatarFor = [this](const QModelIndex& index) {
        const TBasicUserData* user = m_model->NodeAt(index);
        return user ? m_avatarPixmaps->Pixmap(user->nick, user->computer, m_delegate->AvatarSize())
                    : QPixmap();
    };
    // The setting is read on each call, so switching it needs no refresh here. Groups and a
    // switched-off setting give an empty path.
    m_delegate->tooltipAvatarFile = [this](const QModelIndex& index) {
        const TBasicUserData* user = m_model->NodeAt(index);
        if (!user || user->isGroup || !m_core.settings().GetBool(SettingId::AvatarShowInTooltip))
            return QString();
        return m_core.avatars().AvatarPath(user->nick, user->computer, true);
    };
    // A changed picture repaints the whole viewport, as the signal is not traced to a row.
    // qOverload<> picks the update() without arguments.
    connect(m_avatarPixmaps, &AvatarPixmaps::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&m_core, &ChatCore::windowSettingsLoaded, this, &UserTree::ApplyAvatarSettings);

    setHeaderHidden(false);
    setRootIsDecorated(true);
    // Qt measures one row and uses its height for all, so group and user rows must be equally
    // high, and a new avatar size needs a fresh layout.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only F2 (or the menu) renames; a double click runs the default action instead.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    // Dragging is done here: the rows move in the registry, not in the model.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);

    ApplyAvatarSettings();
    // Connected after setModel, so the view's own reset, which drops expansion and selection, has
    // already run when RestoreState puts them back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &UserTree::RestoreState);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Only top-level rows are groups; a change below them concerns users, who have no
                // expansion to apply.
                if (!topLeft.parent().isValid())
                    ApplyExpansion(topLeft.row(), bottomRight.row());
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { StoreExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { StoreExpansion(index, false); });
    connect(this, &QAbstractItemView::clicked, this, &UserTree::OnClicked);
    connect(m_menu, &UserMenu::renameGroupRequested, this, &UserTree::RenameFocusedGroup);

    // The first column's header refreshes the list; the button at its end opens the sort menu.
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            m_core.presence().RefreshDecision();
    });
    m_sortMenu = new QMenu(this);
    BuildSortMenu();
    m_sortButton = new QToolButton(header());
    m_sortButton->setObjectName(QStringLiteral("ButtonSort"));
    m_sortButton->setArrowType(Qt::DownArrow);
    m_sortButton->setAutoRaise(true);
    // Without focus of its own the button leaves the keyboard with the list when it is clicked.
    m_sortButton->setFocusPolicy(Qt::NoFocus);
    connect(m_sortButton, &QToolButton::clicked, this, &UserTree::ShowSortMenu);

    // Rows already in the model at setModel caused no reset that RestoreState could answer, so
    // their expansion is applied by hand. An empty model gives the range 0 to -1, which does
    // nothing.
    ApplyExpansion(0, m_model->rowCount() - 1);
}

// Emits the model's signal on its behalf, so that the header asks for its captions again. Without
// columns the last section would be -1, hence the test.
void UserTree::RefreshHeader() {
    if (const int columns = m_model->columnCount(); columns > 0)
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
    viewport()->update();
}

// ---- Focus ------------------------------------------------------------------------------------------------

TBasicUserData* UserTree::FocusedNode() const {
    return m_model->NodeAt(currentIndex());
}

// Gives nullptr both when nothing is focused and when the focused row is a group, so callers need
// only one test.
TBasicUserData* UserTree::FocusedUser() const {
    TBasicUserData* node = FocusedNode();
    return node && !node->isGroup ? node : nullptr;
}

UnitUserList::Group* UserTree::FocusedGroup() const {
    TBasicUserData* node = FocusedNode();
    return node && node->isGroup ? m_core.users().GroupOf(node) : nullptr;
}

QString UserTree::FocusedDisplayName() const {
    const TBasicUserData* user = FocusedUser();
    return user ? user->displayName : QString();
}

// An invalid index, such as that of a node no longer in the list, leaves focus and selection as
// they are.
void UserTree::FocusRow(const QModelIndex& index) {
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// Runs a menu command by its item name without showing the menu. It returns false without a
// focused user, for an unknown name and for a disabled item; true says only that the item was
// triggered, not that the command succeeded.
bool UserTree::RunUserCommand(const QString& name) {
    TBasicUserData* user = FocusedUser();
    if (!user)
        return false;
    // The items may still be those of the row the menu last opened for, so they are rebuilt before
    // the name is looked up and its availability tested.
    m_menu->Rebuild(user);
    QAction* action = m_menu->Item(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// ---- Keys of the main window ------------------------------------------------------------------------------

void UserTree::ToggleFocusedCheck() {
    if (TBasicUserData* user = FocusedUser())
        m_core.users().GroupCommands().SetChecked(user, !user->checked);
}

// Changes the registry, not the view: ApplyExpansion brings the row into line when the model
// reports the change.
void UserTree::CollapseFocusedGroup() {
    if (UnitUserList::Group* group = FocusedGroup())
        m_core.users().GroupCommands().SetExpanded(group, false);
}

void UserTree::ExpandFocusedGroup() {
    if (UnitUserList::Group* group = FocusedGroup())
        m_core.users().GroupCommands().SetExpanded(group, true);
}

void UserTree::FocusPreviousUser() {
    MoveToUser(-1);
}

void UserTree::FocusNextUser() {
    MoveToUser(1);
}

// Moves the focus one user up or down, skipping group rows and stopping at the ends instead of
// wrapping round. Positions count through AllUsers, which must list the users in the order of the
// groups for the sum below to fit.
void UserTree::MoveToUser(int step) {
    UnitUserList& users = m_core.users();
    const QList<TBasicUserData*> all = users.AllUsers();
    if (all.isEmpty())
        return;
    const TBasicUserData* node = FocusedNode();
    qsizetype target = 0;
    if (!node) {
        target = step > 0 ? 0 : all.size() - 1;
    } else if (!node->isGroup) {
        target = all.indexOf(node) + step;
    } else {
        // From a group: its first user going down, the last user above it going up.
        qsizetype before = 0;
        // Counts the users in the groups above the focused one. With groups of 2 and 3 users and
        // the second group focused, before is 2: down goes to all[2], its first user, and up to
        // all[1], the last user of the first group. From an empty group, down lands on the next
        // user below it.
        for (const auto& group : users.Groups()) {
            if (&group->data == node)
                break;
            before += qsizetype(group->users.size());
        }
        target = step > 0 ? before : before - 1;
    }
    if (target < 0 || target >= all.size())
        return;
    TBasicUserData* user = all[target];
    // A row in a closed group cannot be seen, so the group is opened before its user gets the
    // focus.
    if (UnitUserList::Group* group = users.GroupOf(user); group && !group->expanded)
        users.GroupCommands().SetExpanded(group, true);
    // The index is looked up only now, because opening the group goes through the registry and an
    // index taken earlier might not outlive that.
    FocusRow(m_model->IndexOf(user));
}

void UserTree::RenameFocusedGroup() {
    const QModelIndex index = currentIndex();
    if (index.data(UserListModel::IsGroupRole).toBool())
        edit(index);
}

// ---- Structure changes ------------------------------------------------------------------------------------

void UserTree::RememberState() {
    // Nodes are kept instead of indexes, since a model reset invalidates even persistent indexes.
    m_savedCurrent = m_model->NodeAt(currentIndex());
    m_savedSelection.clear();
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TBasicUserData* node = m_model->NodeAt(index))
            m_savedSelection.append(node);
    m_savedScroll = verticalScrollBar()->value();
}

// Expansion comes first because the scroll range depends on which groups are open. The selection
// follows, and then the current row, set with NoUpdate so that it does not disturb the selection
// just restored.
void UserTree::RestoreState() {
    ApplyExpansion(0, m_model->rowCount() - 1);
    // Rows that left the list are not found: their addresses are only compared.
    QItemSelection selection;
    for (const TBasicUserData* node : std::as_const(m_savedSelection))
        if (const QModelIndex index = m_model->IndexOf(node); index.isValid())
            selection.select(index, index);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (const QModelIndex current = m_model->IndexOf(m_savedCurrent); current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    // The pointers may name nodes that are gone, so they are not kept beyond this one comparison.
    m_savedCurrent = nullptr;
    m_savedSelection.clear();
    if (m_savedScroll > 0) {
        // The scroll range only exists after the layout.
        executeDelayedItemsLayout();
        // The scroll bar limits the value to its range, so a list that became shorter ends at its
        // last rows.
        verticalScrollBar()->setValue(m_savedScroll);
    }
}

// Copies the expanded state from the registry to the view for the top-level rows first to last,
// inclusive. Rows without a value for the role are left alone, and so are rows that already agree.
void UserTree::ApplyExpansion(int first, int last) {
    // setExpanded emits expanded or collapsed at once; the flag keeps StoreExpansion from writing
    // those back as if the user had clicked.
    m_applyingExpansion = true;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QVariant expanded = index.data(UserListModel::ExpandedRole);
        if (expanded.isValid() && isExpanded(index) != expanded.toBool())
            setExpanded(index, expanded.toBool());
    }
    m_applyingExpansion = false;
}

// The opposite way to ApplyExpansion: what the user opens or closes in the view is stored in the
// registry.
void UserTree::StoreExpansion(const QModelIndex& index, bool expanded) {
    if (m_applyingExpansion)
        return;
    TBasicUserData* node = m_model->NodeAt(index);
    if (node && node->isGroup)
        m_core.users().GroupCommands().SetExpanded(m_core.users().GroupOf(node), expanded);
}

// ---- Clicks -----------------------------------------------------------------------------------------------

bool UserTree::OnCheckBox(const QModelIndex& index, const QPoint& pos) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // initViewItemOption does not set the row's place. visualRect gives it in viewport
    // coordinates, the same as the mouse positions it is compared with.
    option.rect = visualRect(index);
    return m_delegate->CheckRect(option, index).contains(pos);
}

void UserTree::OnClicked(const QModelIndex& index) {
    // StartDrag sets the flag, and one click uses it up.
    if (m_justDragged) {
        m_justDragged = false;
        return;
    }
    // The clicked signal carries only the index, so the position comes from mouseReleaseEvent,
    // which stores it before either path emits the signal. A click on the check box must not run
    // the default action as well.
    if (!UserListActions::SingleClickActs(m_core.settings()) || OnCheckBox(index, m_releasePos))
        return;
    OnDoubleClicked(index);
}

void UserTree::OnDoubleClicked(const QModelIndex& index) {
    TBasicUserData* node = m_model->NodeAt(index);
    // A group does nothing.
    if (node && !node->isGroup)
        DefaultAction(node);
}

// Either opens a private chat page or a private message, by the same test that the menu uses for
// its default. For a message, privateMessageRequested is emitted before the message is opened.
void UserTree::DefaultAction(TBasicUserData* user) {
    if (m_menu->PrivateChatIsDefault()) {
        m_core.pages().OpenPrivateChat(user->displayName, user->replyAddress, true, true);
        return;
    }
    Q_EMIT privateMessageRequested(user);
    m_core.privateMessages().OpenPrivateMessageForNode(user, QString());
}

void UserTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // A double click beside the rows writes to everybody, but does nothing when private chat is
    // the default.
    if (event->button() == Qt::LeftButton && !index.isValid()) {
        if (!m_menu->PrivateChatIsDefault()) {
            Q_EMIT messageToAllRequested();
            m_core.privateMessages().MesageAllClick();
        }
        return;
    }
    // On the row itself (not its branch mark or check box) the double click is the default action.
    if (event->button() == Qt::LeftButton && visualRect(index).contains(event->pos()) &&
        !OnCheckBox(index, event->pos())) {
        event->accept();
        OnDoubleClicked(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void UserTree::contextMenuEvent(QContextMenuEvent* event) {
    // A click beside the rows means nothing focused: the commands for the checked users and for all.
    if (event->reason() == QContextMenuEvent::Mouse && !indexAt(event->pos()).isValid())
        selectionModel()->clear();
    m_menu->Rebuild(FocusedNode());
    m_menu->exec(event->globalPos());
}

void UserTree::keyPressEvent(QKeyEvent* event) {
    // Typing on the list types into the input box; a blank still ticks the focused row.
    const QString text = event->text();
    // Keys without printable text, such as the arrows, Enter and Escape, stay with the tree, as do
    // Alt and Meta combinations. Only the first character is tested, but the whole text is sent
    // on.
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) &&
        UserListActions::TypedGoesToInput(text.at(0), event->modifiers(), true)) {
        Q_EMIT typedToInput(text);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- Drag and drop ----------------------------------------------------------------------------------------

void UserTree::mousePressEvent(QMouseEvent* event) {
    // Kept for mouseMoveEvent, which measures the drag distance from here.
    m_pressPos = event->pos();
    const QModelIndex index = indexAt(m_pressPos);
    // A press on the branch mark only opens or closes the group.
    m_pressIndex = index.isValid() && visualRect(index).contains(m_pressPos) ? QPersistentModelIndex(index)
                                                                             : QPersistentModelIndex();
    m_deferredSelect = false;
    // Pressing a row of a multiple selection keeps the selection until it is clear that no drag follows.
    if (event->button() == Qt::LeftButton && m_pressIndex.isValid() &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        selectionModel()->isSelected(m_pressIndex) && selectionModel()->selectedRows().size() > 1 &&
        !OnCheckBox(m_pressIndex, m_pressPos)) {
        // The base class would reduce the selection to this row at once. With three rows selected,
        // a drag from one of them therefore still takes all three, while a release without a drag
        // leaves just the pressed one, selected in mouseReleaseEvent.
        m_deferredSelect = true;
        selectionModel()->setCurrentIndex(m_pressIndex, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void UserTree::mouseMoveEvent(QMouseEvent* event) {
    // Small movements within the platform's drag distance still count as a click, and an open name
    // editor is never interrupted by a drag.
    if ((event->buttons() & Qt::LeftButton) && m_pressIndex.isValid() && state() != EditingState &&
        (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, so that further moves of the same press cannot start another
        // and the release does not reduce the selection.
        m_pressIndex = QPersistentModelIndex();
        m_deferredSelect = false;
        StartDrag();
        return;
    }
    // While the decision is open the base class must not see the move, or it could change the
    // selection by dragging over rows.
    if (m_deferredSelect)
        return;
    QTreeView::mouseMoveEvent(event);
}

void UserTree::mouseReleaseEvent(QMouseEvent* event) {
    m_releasePos = event->pos();
    // Copied before the member is cleared. If the model was reset between press and release, the
    // persistent index is invalid, matches no row, and no click is made.
    const QPersistentModelIndex pressed = m_pressIndex;
    m_pressIndex = QPersistentModelIndex();
    if (m_deferredSelect) {
        m_deferredSelect = false;
        const QModelIndex index = indexAt(event->pos());
        if (event->button() == Qt::LeftButton && index.isValid() && index == pressed) {
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The base class never saw this press and would not report the click, so it is emitted
            // here.
            Q_EMIT clicked(index);
        }
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

// Writes a count, then for each node the group flag, a name and the reply address. The name is the
// display name for a group but the computer for a user. NodesOf must read the same fields in the
// same order. The result is nullptr when no row is selected; otherwise the caller takes ownership.
QMimeData* UserTree::DragData() const {
    // The selected rows in list order, named so that the drop finds them even after the list changed.
    QList<const TBasicUserData*> nodes;
    const auto add = [&](const QModelIndex& index) {
        if (const TBasicUserData* node = m_model->NodeAt(index); node && selectionModel()->isSelected(index))
            nodes.append(node);
    };
    // Walks the model and not the visible rows, so selected users in closed groups are included.
    for (int g = 0; g < m_model->rowCount(); ++g) {
        const QModelIndex group = m_model->index(g, 0);
        add(group);
        for (int u = 0; u < m_model->rowCount(group); ++u)
            add(m_model->index(u, 0, group));
    }
    if (nodes.isEmpty())
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(nodes.size());
    for (const TBasicUserData* node : std::as_const(nodes))
        out << node->isGroup << (node->isGroup ? node->displayName : node->computer) << node->replyAddress;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kMimeType), bytes);
    return data;
}

// Turns the dragged names back into current nodes. Entries that the registry no longer finds are
// left out, and so are repeated ones; data in another format gives an empty list.
QList<TBasicUserData*> UserTree::NodesOf(const QMimeData* data) const {
    QList<TBasicUserData*> nodes;
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return nodes;
    UnitUserList& users = m_core.users();
    QDataStream in(data->data(QLatin1String(kMimeType)));
    qint32 count = 0;
    in >> count;
    // The count is read from the data, so the loop is also bounded by the limit and the stream's
    // status. A count of 5 followed by 3 entries fails on the fourth read and returns the nodes of
    // the first three; a negative count reads nothing.
    for (qint32 i = 0; i < std::min(count, kMaxDraggedNodes) && in.status() == QDataStream::Ok; ++i) {
        bool isGroup = false;
        QString name;
        QString address;
        in >> isGroup >> name >> address;
        if (in.status() != QDataStream::Ok)
            break;
        TBasicUserData* node = nullptr;
        if (isGroup) {
            if (UnitUserList::Group* group = users.FindGroup(name))
                node = &group->data;
        } else {
            node = users.FindUser(name, address);
        }
        if (node && !nodes.contains(node))
            nodes.append(node);
    }
    return nodes;
}

void UserTree::StartDrag() {
    QMimeData* data = DragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // exec returns only when the drag is over, so a drop on this tree has already run dropEvent
    // and may have changed the list.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // The click that ends a drag is not a click on a user.
    m_justDragged = true;
    // The release may have gone to the drag instead of the view, so the state its press left
    // behind is ended here.
    setState(NoState);
}

void UserTree::dragEnterEvent(QDragEnterEvent* event) {
    // Only the format is tested on entry; whether there is a row to drop on is decided at each
    // move.
    if (event->mimeData()->hasFormat(QLatin1String(kMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void UserTree::dragMoveEvent(QDragMoveEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || !event->mimeData()->hasFormat(QLatin1String(kMimeType))) {
        event->ignore();
        // Repaints only when a frame was showing, not at every move over a refused place.
        if (m_dropTarget.isValid()) {
            m_dropTarget = QPersistentModelIndex();
            viewport()->update();
        }
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (m_dropTarget != target) {
        m_dropTarget = target;
        viewport()->update();
    }
}

void UserTree::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropTarget = QPersistentModelIndex();
    viewport()->update();
    event->accept();
}

void UserTree::dropEvent(QDropEvent* event) {
    m_dropTarget = QPersistentModelIndex();
    viewport()->update();
    // Taken as a node, not an index, because DropNodes changes the structure the index belongs to.
    TBasicUserData* target = m_model->NodeAt(indexAt(event->position().toPoint()));
    const QList<TBasicUserData*> nodes = NodesOf(event->mimeData());
    if (!target || nodes.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The target may be a group or a user. This comes last because it can reset the model, after
    // which indexes held here would be stale.
    m_core.users().GroupCommands().DropNodes(nodes, target);
}

// ---- Painting and the header ------------------------------------------------------------------------------

void UserTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    // The band of a group runs under its branch mark too.
    if (index.data(UserListModel::IsGroupRole).toBool())
        painter->fillRect(option.rect, UserTreeDelegate::GroupBackground(option.palette));
    // The group band has to be painted before the row and the drop frame after it, or the one
    // would cover the text and the other be covered.
    QTreeView::drawRow(painter, option, index);
    if (m_dropTarget.isValid() && m_dropTarget == index) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        // The pen is 2 wide and reaches 1 to each side of its line, so moving the line in by 1
        // keeps the frame within the row: in a row of 100 by 20 the line runs round 98 by 18.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

// Keeps the sort button a square at the right end of the header: 24 high and 200 wide puts it at x
// 176. The base class can call this before the constructor has made the button.
void UserTree::updateGeometries() {
    QTreeView::updateGeometries();
    if (!m_sortButton)
        return;
    const int side = header()->height();
    m_sortButton->setGeometry(header()->width() - side, 0, side, side);
}

void UserTree::BuildSortMenu() {
    const struct {
        const char* name;
        const char* caption;
        UnitUserList::SortKey key;
    } keys[] = {
        {"Nume1", "Nume", UnitUserList::ByDisplayName},
        {"Comp1", "Computer", UnitUserList::ByComputer},
        {"Logon1", "Logon", UnitUserList::ByLogon},
        {"Mod1", "Mod", UnitUserList::ByMode},
    };
    QList<QAction*> keyActions;
    // The position in this list is compared with the stored sort type when the menu opens, so the
    // entries must stay in the numeric order of the sort types.
    for (const auto& entry : keys) {
        QAction* action = m_sortMenu->addAction(QLatin1String(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        action->setCheckable(true);
        // The key is copied into the lambda, as the table is gone once this method returns.
        connect(action, &QAction::triggered, this,
                [this, key = entry.key] { m_core.users().ChooseSortKey(key); });
        keyActions.append(action);
    }
    m_sortMenu->addSeparator();
    QAction* ascending = m_sortMenu->addAction(QStringLiteral("Grupuri ascendent"));
    ascending->setObjectName(QStringLiteral("GrAsc"));
    QAction* descending = m_sortMenu->addAction(QStringLiteral("Grupuri descendent"));
    descending->setObjectName(QStringLiteral("GrDesc"));
    for (QAction* action : {ascending, descending})
        action->setCheckable(true);
    connect(ascending, &QAction::triggered, this, [this] { m_core.users().SetGroupOrder(false); });
    connect(descending, &QAction::triggered, this, [this] { m_core.users().SetGroupOrder(true); });

    // The marks show the stored order each time the menu opens.
    connect(m_sortMenu, &QMenu::aboutToShow, this, [this, keyActions, ascending, descending] {
        // Brings the stored number into the range of the four entries: -1 marks the first and 6
        // the third. A further sort key needs a larger divisor here.
        const int key = std::max(m_core.users().SortType(), 0) % 4;
        for (int i = 0; i < keyActions.size(); ++i)
            keyActions[i]->setChecked(i == key);
        // Only the value 1 means descending; any other number marks ascending.
        const bool groupsDescending = m_core.settings().GetInt(SettingId::SortTypeGroup) == 1;
        ascending->setChecked(!groupsDescending);
        descending->setChecked(groupsDescending);
    });
}

void UserTree::ShowSortMenu() {
    const QWidget* anchor = m_sortButton ? static_cast<QWidget*>(m_sortButton) : header();
    m_sortMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// Takes the picture side from the settings: 0 when pictures are off, otherwise 10 to 300, so 5
// becomes 10 and 500 becomes 300. An unchanged side returns early and spares the cached pictures
// and the layout.
void UserTree::ApplyAvatarSettings() {
    Settings& settings = m_core.settings();
    const int side = settings.GetBool(SettingId::AvatarShowInUserList)
                         ? std::clamp(settings.GetInt(SettingId::AvatarMaxSizeInList), 10, 300)
                         : 0;
    if (side == m_delegate->AvatarSize())
        return;
    // The delegate must have the new side before the layout below, which measures the rows through
    // it.
    m_delegate->SetAvatarSize(side);
    m_avatarPixmaps->Clear();
    // Row heights follow the picture size.
    doItemsLayout();
}
