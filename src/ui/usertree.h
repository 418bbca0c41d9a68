#pragma once

#include "presence/unituserlist.h"

#include <QPersistentModelIndex>
#include <QTreeView>

class ChatCore;
class QMimeData;
class QToolButton;
class UserListModel;
class UserMenu;
class UserTreeDelegate;
class AvatarPixmaps;

// The user list: groups and their users from the registry, with tool tips, check boxes, the user menu,
// drag and drop between groups, in-place renaming of groups and the sort menu on the header. Every change
// goes to the registry; the view keeps its focus, selection and expanded groups across the registry's
// re-sorts and moves.
class UserTree : public QTreeView {
    Q_OBJECT
public:
    // The header and the rows' texts again (the catalogue changed language).
    void RefreshHeader();
    static constexpr const char* kMimeType = "application/x-velkchat-usernodes";

    explicit UserTree(ChatCore& core, QWidget* parent = nullptr);

    UserListModel& listModel() const { return *m_model; }
    UserTreeDelegate& delegate() const { return *m_delegate; }
    UserMenu& userMenu() const { return *m_menu; }
    QMenu& sortMenu() const { return *m_sortMenu; }
    // Avatars in rows and tool tips as the settings say (after start and after the options change).
    void ApplyAvatarSettings();

    // The focused row: a user or a group; FocusedUser is nullptr for a group or nothing.
    TBasicUserData* FocusedNode() const;
    TBasicUserData* FocusedUser() const;
    UnitUserList::Group* FocusedGroup() const;
    QString FocusedDisplayName() const;

    // Runs an item of the user menu (by its name, e.g. "Beep1") on the focused user, as the window's Alt
    // keys do; false when no user is focused or the item is not available.
    bool RunUserCommand(const QString& name);
    // What a drag of the selected rows carries (owned by the caller); nullptr when nothing is selected.
    QMimeData* DragData() const;

public Q_SLOTS:
    void ToggleFocusedCheck();   // Alt+Space
    void CollapseFocusedGroup(); // Alt+Left
    void ExpandFocusedGroup();   // Alt+Right
    void FocusPreviousUser();    // Alt+Up
    void FocusNextUser();        // Alt+Down
    void RenameFocusedGroup();   // F2 and the menu
    void ShowSortMenu();

Q_SIGNALS:
    // The private message window for a user, and the message to everybody (double clicks).
    void privateMessageRequested(TBasicUserData* user);
    void messageToAllRequested();
    // A character typed on the list belongs to the input box.
    void typedToInput(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void updateGeometries() override;

private:
    void RememberState();
    void RestoreState();
    void ApplyExpansion(int first, int last);
    void StoreExpansion(const QModelIndex& index, bool expanded);
    void OnClicked(const QModelIndex& index);
    void OnDoubleClicked(const QModelIndex& index);
    void DefaultAction(TBasicUserData* user);
    void MoveToUser(int step);
    void FocusRow(const QModelIndex& index);
    bool OnCheckBox(const QModelIndex& index, const QPoint& pos) const;
    void StartDrag();
    QList<TBasicUserData*> NodesOf(const QMimeData* data) const;
    void BuildSortMenu();

    ChatCore& m_core;
    AvatarPixmaps* m_avatarPixmaps = nullptr;
    UserListModel* m_model = nullptr;
    UserTreeDelegate* m_delegate = nullptr;
    UserMenu* m_menu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QToolButton* m_sortButton = nullptr;

    // Kept across one change of the registry's structure; only compared, never read.
    TBasicUserData* m_savedCurrent = nullptr;
    QList<TBasicUserData*> m_savedSelection;
    int m_savedScroll = 0;
    bool m_applyingExpansion = false;

    QPoint m_pressPos;
    QPersistentModelIndex m_pressIndex;
    QPoint m_releasePos;
    bool m_deferredSelect = false; // a press on a row of a multiple selection: it may start a drag
    bool m_justDragged = false;
    QPersistentModelIndex m_dropTarget;
};
