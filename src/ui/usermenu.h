#pragma once

#include <QMenu>
#include <functional>
#include <vector>

class ChatCore;
struct TBasicUserData;

// The context menu of the user list, rebuilt for the focused row each time it opens: the user commands for a
// user, the group commands for a group, the commands for the checked users and for everybody otherwise.
// Items are named after their commands (objectName), so the window's keys can run them too.
class UserMenu : public QMenu {
    Q_OBJECT
public:
    explicit UserMenu(ChatCore& core, QWidget* parent = nullptr);

    // Fills the menu for a user, a group or nothing (nullptr).
    void Rebuild(TBasicUserData* focused);
    TBasicUserData* Focused() const { return m_focused; }
    // The item of that name in the menu or one of its submenus; nullptr when the menu has none.
    QAction* Item(const QString& name) const;
    // A double click (and the bold item) opens a private chat rather than a private message.
    bool PrivateChatIsDefault() const;

    // Offering files: the chosen files (a file dialog by default) go to the focused user, the ticked
    // users, the focused group's users or everybody; nothing is asked when there is nobody to offer to.
    void SendFile1Click();
    void SendFileSelClick();
    void FileToGroupClick();
    void SendFileAllClick();
    std::function<QStringList()> chooseFiles;
    // Offers the clipboard's picture to the focused user; nothing without a picture.
    void SendScreen1Click();

Q_SIGNALS:
    void renameGroupRequested();

private:
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& icon,
                     std::function<void()> run);
    // Items whose window or service is not there yet: shown, not available.
    QAction* AddLater(QMenu* menu, const QString& name, const QString& caption, const QString& icon = {});
    void BuildUserItems(TBasicUserData& user);
    void BuildGroupItems();
    void BuildSelectionItems();
    void AddGroupSubmenu(TBasicUserData* focused);
    void AddInviteSubmenu(TBasicUserData& user);
    void OfferChosenFiles(const std::vector<const TBasicUserData*>& recipients);
    void MoveFocusedToGroup();
    void AskNewGroup();
    // The focused row is forgotten when it leaves the list while the menu is open.
    void ForgetRemovedFocus();

    ChatCore& m_core;
    TBasicUserData* m_focused = nullptr;
};
