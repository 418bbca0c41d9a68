/*
 * Builds the user list's context menu afresh for the row it is opened on and carries out the
 * chosen command. Rebuild drops the old items, checks that the row is still in the list, and picks
 * the items for a user, for a group, or for the checked users and everybody. Actions run later
 * than they are built, so they read m_focused again instead of keeping the row; ForgetRemovedFocus
 * clears it when the list changes. The file commands gather their recipients and meet in
 * OfferChosenFiles.
 */
#include "ui/usermenu.h"

#include "app/chatcore.h"
#include "app/version.h"
#include "files/fileoffers.h"
#include "presence/usergroupcommands.h"
#include "presence/userlistactions.h"
#include "services/nettools.h"
#include "ui/tformarhivamesaje.h"
#include "ui/windowtexts.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

namespace {

// Names, IP addresses and channel captions come from peers: an "&" is a character, not a shortcut mark.
QString MenuText(const QString& text) {
    // Works on a copy because replace changes the string in place. "R&D" becomes "R&&D", which the
    // menu shows as "R&D".
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Asks for the keys held at this moment, not those recorded with the last event the program
// handled.
bool AltHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

// The clipboard's picture: an image or a pixmap, or an encoded picture another program put there; null when
// there is none.
QImage ClipboardPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (data->hasImage()) {
        // The variant may hold either type, so its exact type is tested before it is unpacked. If
        // it is neither, the encoded formats below are still tried.
        const QVariant picture = data->imageData();
        if (picture.metaType() == QMetaType::fromType<QPixmap>())
            return picture.value<QPixmap>().toImage();
        if (picture.metaType() == QMetaType::fromType<QImage>())
            return picture.value<QImage>();
    }
    // The first image format that decodes is taken; one that fails to load just passes the turn to
    // the next.
    for (const QString& format : data->formats()) {
        QImage image;
        if (format.startsWith(QLatin1String("image/")) && image.loadFromData(data->data(format)))
            return image;
    }
    return {};
}

// Items without a picture pass an empty name and get a null icon, so no resource is looked up for
// them.
QIcon ResourceIcon(const QString& name) {
    return name.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/icons/") + name);
}

} // namespace

UserMenu::UserMenu(ChatCore& core, QWidget* parent) : QMenu(parent), m_core(core) {
    // A replaceable function, so the file commands can run without a real dialog. The title is
    // looked up when the dialog opens and so follows the language of that moment. A cancelled
    // dialog gives an empty list, and then nothing is offered.
    chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(
            parentWidget(),
            WindowTexts::Text(this, QStringLiteral("SendFile1.Caption"), QStringLiteral("Trimite fisier")),
            QString(), QStringLiteral("*.* (*)"));
    };
    // Stays connected while the menu or a question is open, which is when a user may leave and
    // m_focused would otherwise point to a removed row.
    connect(&m_core.users(), &UnitUserList::structureChanged, this, &UserMenu::ForgetRemovedFocus);
}

bool UserMenu::PrivateChatIsDefault() const {
    return UserListActions::PrivateChatIsDefault(m_core.settings());
}

// The search is recursive, so items in submenus are found as well. The invite entries all share
// one name, so for them it gives just one of several.
QAction* UserMenu::Item(const QString& name) const {
    return findChild<QAction*>(name);
}

// GroupOf finds no group for a row that has left the list. Group rows belong to their own group
// and so keep the focus while they exist.
void UserMenu::ForgetRemovedFocus() {
    // Only compares the address: a removed row is never read.
    if (m_focused && !m_core.users().GroupOf(m_focused))
        m_focused = nullptr;
}

// An item without a function is added disabled, so callers pass nullptr to show a command that
// does not apply to the row. The object name is the key for Item.
QAction* UserMenu::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& icon,
                           std::function<void()> run) {
    QAction* action = menu->addAction(ResourceIcon(icon), caption);
    action->setObjectName(name);
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
        action->setEnabled(false);
    return action;
}

QAction* UserMenu::AddLater(QMenu* menu, const QString& name, const QString& caption, const QString& icon) {
    return AddItem(menu, name, caption, icon, nullptr);
}

void UserMenu::Rebuild(TBasicUserData* focused) {
    clear();
    // clear() leaves the submenus of the previous opening behind.
    qDeleteAll(findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    // A null row, or one no longer in the list, leads to the selection menu. This has to be
    // settled before the builders run, since they and their actions rely on m_focused.
    m_focused = m_core.users().GroupOf(focused) ? focused : nullptr;
    if (!m_focused)
        BuildSelectionItems();
    else if (m_focused->isGroup)
        BuildGroupItems();
    else
        BuildUserItems(*m_focused);
    // Comes last, when the items and submenus of the chosen menu exist.
    WindowTexts::Follow(this);
}

// The reference is used only while building. The actions test m_focused when they run, because the
// user may have left while the menu was open.
void UserMenu::BuildUserItems(TBasicUserData& user) {
    UnitUserList& users = m_core.users();
    QAction* chat = AddItem(this, QStringLiteral("Chatprivat1"), QStringLiteral("Chat privat"),
                            QStringLiteral("private-chat.png"), [this] {
                                if (m_focused)
                                    m_core.pages().OpenPrivateChat(m_focused->displayName,
                                                                   m_focused->replyAddress, true, true);
                            });
    QAction* message =
        AddItem(this, QStringLiteral("MesajPrivat1"), QStringLiteral("Mesaj privat"),
                QStringLiteral("private-message.png"), [this] {
                    if (m_focused)
                        m_core.privateMessages().OpenPrivateMessageForNode(m_focused, QString());
                });
    // The setting is read at each rebuild, so a change in the options shows the next time the menu
    // opens.
    setDefaultAction(PrivateChatIsDefault() ? chat : message);
    AddItem(this, QStringLiteral("Beep1"), QStringLiteral("Beep"), QStringLiteral("beep.png"), [this] {
        if (m_focused)
            m_core.presence().BeepUser(*m_focused);
    });
    AddItem(this, QStringLiteral("SendFile1"), QStringLiteral("Trimite fisier"),
            QStringLiteral("send-file.png"), [this] { SendFile1Click(); });
    AddItem(this, QStringLiteral("SendScreen1"), QStringLiteral("Trimite imagine"),
            QStringLiteral("send-picture.png"), [this] { SendScreen1Click(); });
    AddItem(this, QStringLiteral("NetSend"), QStringLiteral("Mesaj \"Messanger/WinPopup\""), {}, [this] {
        if (m_focused)
            m_core.messenger().NetSendClick(m_focused->computer);
    });

    QMenu* services = addMenu(QStringLiteral("Servicii"));
    services->menuAction()->setObjectName(QStringLiteral("UserServices"));
    // The network list's tools, on the user's address.
    const QStringList captions = NetTools::Captions(user.ip);
    // The position in the captions is also the tool number for ToolAction and RunTool, so the
    // captions must not be filtered or sorted here.
    for (int i = 0; i < captions.size(); ++i) {
        // A tool with no action for this address stays in the menu but disabled, which keeps the
        // numbering intact. The address is read from the row again when the item is chosen.
        const bool usable = NetTools::ToolAction(i, user.ip).kind != NetTools::Action::None;
        AddItem(services, QStringLiteral("UserService%1").arg(i), MenuText(captions[i]),
                i == 0 ? QStringLiteral("explore.png") : QString(),
                usable ? std::function<void()>([this, i] {
                    if (m_focused)
                        m_core.neighbourhood().RunTool(i, m_focused->ip);
                })
                       : nullptr);
    }

    addSeparator();
    QAction* ignorePrivate = AddItem(this, QStringLiteral("IgnoraMesajelePrivate1"),
                                     QStringLiteral("Ignora mesaje private"), {}, [this] {
                                         if (m_focused)
                                             m_core.users().ToggleIgnorePrivate(m_focused);
                                     });
    // The mark is a picture of the list's state at this opening. Choosing the item toggles that
    // state in the list, and the next Rebuild reads it from there.
    ignorePrivate->setCheckable(true);
    ignorePrivate->setChecked(users.IgnoresPrivate(user));
    QAction* ignoreAll = AddItem(this, QStringLiteral("IgnoraToateMesajele1"),
                                 QStringLiteral("Ignora toate mesajele"), {}, [this] {
                                     if (m_focused)
                                         m_core.users().ToggleIgnoreAll(m_focused);
                                 });
    ignoreAll->setCheckable(true);
    ignoreAll->setChecked(users.IgnoresAll(user));

    QMenu* filters = addMenu(ResourceIcon(QStringLiteral("overlay-filter.png")), QStringLiteral("Filtre"));
    filters->menuAction()->setObjectName(QStringLiteral("AdaugalaFiltre1"));
    // Wraps a list command taking the focused row into an action that does nothing once the row is
    // gone, so the filter items share one null check.
    const auto onFocused = [this](void (UnitUserList::*command)(TBasicUserData*)) {
        return [this, command] {
            if (m_focused)
                (m_core.users().*command)(m_focused);
        };
    };
    AddItem(filters, QStringLiteral("FilterNick"), QStringLiteral("Nick"), {},
            onFocused(&UnitUserList::FilterNick));
    AddItem(filters, QStringLiteral("FilterIp"), QStringLiteral("Ip"), {},
            onFocused(&UnitUserList::FilterIp));
    AddItem(filters, QStringLiteral("FilterNickIp"), QStringLiteral("Nick + Ip"), {},
            onFocused(&UnitUserList::FilterNickIp));
    filters->addSeparator();
    AddItem(filters, QStringLiteral("FilterStop"), QStringLiteral("Stop filtru"), {},
            onFocused(&UnitUserList::FilterStop));
    // The options window at the filters.
    AddItem(filters, QStringLiteral("FilterShow"), QStringLiteral("Arata filtrele"), {},
            [this] { m_core.OpenOptions(3); });

    addSeparator();
    AddItem(this, QStringLiteral("Ping1"), QStringLiteral("Ping"), QStringLiteral("ping.png"), [this] {
        if (m_focused)
            m_core.presence().PingUser(*m_focused);
    });
    AddItem(this, QStringLiteral("Info1"), QStringLiteral("Info"), QStringLiteral("info.png"), [this] {
        if (m_focused)
            m_core.presence().InfoRequest(*m_focused);
    });
    AddItem(this, QStringLiteral("PrivateArchive3"), QStringLiteral("Arhiva mesaje private"),
            QStringLiteral("history.png"), [this] {
                // The parent's top-level window is passed on, or null when the menu has no parent.
                if (m_focused)
                    TFormArhivaMesaje::PrivateArchive3Click(
                        m_core, parentWidget() ? parentWidget()->window() : nullptr, m_focused->nick,
                        m_focused->computer);
            });
    // The options window's alert page is where the new, disabled alert gets its actions.
    AddItem(this, QStringLiteral("AdaugalaAlerte1"), QStringLiteral("Adauga la alerte"), {}, [this] {
        if (m_focused)
            m_core.notifier().AddToAlerts(m_focused->nick);
    });

    addSeparator();
    // The user row enables moving to a group, while the entries that need a group row stay grey.
    AddGroupSubmenu(&user);
    AddInviteSubmenu(user);
}

void UserMenu::BuildGroupItems() {
    AddItem(this, QStringLiteral("MsgToGroup"), QStringLiteral("Mesaj catre grup"),
            QStringLiteral("private-message.png"), [this] {
                if (m_focused)
                    m_core.privateMessages().OpenPrivateMessageForNode(m_focused, QString());
            });
    AddItem(this, QStringLiteral("BeepToGroup"), QStringLiteral("Beep catre grup"),
            QStringLiteral("beep.png"), [this] {
                if (const UnitUserList::Group* group = m_core.users().GroupOf(m_focused)) {
                    // Collected when the item is chosen, so the beep goes to the members of that
                    // moment and not to those present when the menu opened. The group keeps
                    // ownership; the list holds plain pointers for this one call.
                    QList<TBasicUserData*> members;
                    for (const auto& user : group->users)
                        members.append(user.get());
                    m_core.presence().BeepUsers(members);
                }
            });
    AddItem(this, QStringLiteral("FileToGroup"), QStringLiteral("Fisier catre grup"),
            QStringLiteral("send-file.png"), [this] { FileToGroupClick(); });
    addSeparator();
    AddGroupSubmenu(m_focused);
}

// Used when no row is focused, so these actions need no null check. They work on the checked
// users, on everybody, or on a target asked for later.
void UserMenu::BuildSelectionItems() {
    // Alt held while choosing puts the /msg line into the input instead of opening the window.
    AddItem(this, QStringLiteral("MesageSel"), QStringLiteral("Mesaj la selectie"),
            QStringLiteral("private-message.png"),
            [this] { m_core.privateMessages().MesageSelClick(AltHeld()); });
    AddItem(this, QStringLiteral("MesageAll"), QStringLiteral("Mesaj la toti"), {},
            [this] { m_core.privateMessages().MesageAllClick(AltHeld()); });
    // Pop-up messages to computers and workgroups that need not run this program.
    AddItem(this, QStringLiteral("NetSend2"), QStringLiteral("Mesaj tuturor \"Messanger/WinPopup\""), {},
            [this] { m_core.messenger().NetSend2Click(); });
    AddItem(this, QStringLiteral("NetSendTo"), QStringLiteral("Mesaj \"Messanger/WinPopup\" catre ..."), {},
            [this] { m_core.messenger().NetSendTypedClick(); });
    addSeparator();
    // The checked users are read on choosing, not while building.
    AddItem(this, QStringLiteral("Beeplaselectie"), QStringLiteral("Beep la selectie"),
            QStringLiteral("beep.png"),
            [this] { m_core.presence().BeepUsers(m_core.users().CheckedUsers()); });
    AddItem(this, QStringLiteral("BeepAll"), QStringLiteral("Beep la toti"), {},
            [this] { m_core.presence().BeepAll(); });
    addSeparator();
    AddItem(this, QStringLiteral("SendFileSel"), QStringLiteral("Fisier la selectie"),
            QStringLiteral("send-file.png"), [this] { SendFileSelClick(); });
    AddItem(this, QStringLiteral("SendFileAll"), QStringLiteral("Fisier la toti"), {},
            [this] { SendFileAllClick(); });
    addSeparator();
    AddGroupSubmenu(nullptr);
}

// The entries are the same in all three menus and only their enabled state differs. For a user,
// moving and a new group are enabled; for a group, a new group, moving the checked users and
// renaming; with null, only a new group.
void UserMenu::AddGroupSubmenu(TBasicUserData* focused) {
    const bool user = focused && !focused->isGroup;
    const bool group = focused && focused->isGroup;
    QMenu* groups = addMenu(ResourceIcon(QStringLiteral("group.png")), QStringLiteral("Grupuri"));
    groups->menuAction()->setObjectName(QStringLiteral("UserGrup"));
    AddItem(groups, QStringLiteral("MoveToGrup"), QStringLiteral("Muta in grup .."), {},
            user ? std::function<void()>([this] { MoveFocusedToGroup(); }) : nullptr);
    AddItem(groups, QStringLiteral("NewGroup"), QStringLiteral("Grup nou ..."), {},
            [this] { AskNewGroup(); });
    AddItem(groups, QStringLiteral("MoveCheckedUsers"), QStringLiteral("Muta aici utilizatorii bifati"), {},
            group ? std::function<void()>([this] {
                // The group is looked up again at this point, because it may have been removed
                // since the menu was built.
                if (UnitUserList::Group* target = m_core.users().GroupOf(m_focused))
                    m_core.users().GroupCommands().MoveCheckedUsers(target);
            })
                  : nullptr);
    // The menu only announces the wish; whoever is connected to the signal does the renaming.
    AddItem(groups, QStringLiteral("RenameGroup"), QStringLiteral("Redenumeste grupul"), {},
            group ? std::function<void()>([this] { Q_EMIT renameGroupRequested(); }) : nullptr);
}

void UserMenu::AddInviteSubmenu(TBasicUserData& user) {
    QMenu* invite = addMenu(ResourceIcon(QStringLiteral("invite.png")), QStringLiteral("Invita in canal"));
    invite->menuAction()->setObjectName(QStringLiteral("InviteInChannel"));
    const QList<ChannelsMenu::Item> items = m_core.channelsMenu().InviteMenuItems();
    // With no channels to offer the submenu is still added but disabled, so the menu keeps its
    // shape.
    const bool enabled = !items.isEmpty() && ChannelsMenu::InviteEnabled(&user, m_core.network().Local());
    invite->menuAction()->setEnabled(enabled);
    for (const ChannelsMenu::Item& item : items) {
        // The tag is captured by value because the item list is local to this method.
        // InviteEnabled is asked again on choosing, since either side's state may have changed
        // while the menu was open.
        QAction* action = AddItem(
            invite, QStringLiteral("InviteCanal"), MenuText(item.caption),
            item.passwordIcon ? QStringLiteral("page-password.png") : QStringLiteral("page-channel.png"),
            [this, tag = item.tag] {
                if (m_focused && ChannelsMenu::InviteEnabled(m_focused, m_core.network().Local()))
                    m_core.channels().InviteToChannel(m_focused->replyAddress, tag);
            });
        // AddItem leaves an item with a function enabled, so the common state has to be applied
        // afterwards.
        action->setEnabled(enabled);
    }
}

// The present group's name is offered as the starting text. The group pointer is used only before
// the question; afterwards m_focused alone is tested, as it is cleared if the user leaves
// meanwhile.
void UserMenu::MoveFocusedToGroup() {
    const UnitUserList::Group* current = m_core.users().GroupOf(m_focused);
    if (!current || m_focused->isGroup)
        return;
    const std::optional<QString> answer =
        m_core.AskText(QLatin1String(Version::kDialogTitle), QStringLiteral("Move to group .."),
                       current->data.displayName, false);
    // The user may have left while the question was open.
    if (answer && m_focused)
        m_core.users().GroupCommands().MoveToGroup(m_focused, *answer);
}

// Needs no focused row, which is why its entry is enabled in all the menus. Without an answer
// nothing happens; an empty text still counts as an answer and is passed on.
void UserMenu::AskNewGroup() {
    const std::optional<QString> answer = m_core.AskText(QLatin1String(Version::kDialogTitle),
                                                         QStringLiteral("New group ..."), QString(), false);
    if (answer)
        m_core.users().GroupCommands().NewGroup(*answer);
}

// The common end of the file commands. The recipients are tested before the dialog, so nobody is
// asked for files that would go to no one. Two files for three users make two offers, each naming
// all three.
void UserMenu::OfferChosenFiles(const std::vector<const TBasicUserData*>& recipients) {
    if (recipients.empty() || !chooseFiles)
        return;
    // Each file is offered on its own, in the order chosen.
    for (const QString& path : chooseFiles())
        m_core.fileOffers().SendFileOffer(recipients, QString(), path);
}

// A group row is refused here because its members have to be gathered first, which
// FileToGroupClick does.
void UserMenu::SendFile1Click() {
    if (m_focused && !m_focused->isGroup)
        OfferChosenFiles({m_focused});
}

// With nobody checked the list stays empty and OfferChosenFiles returns without opening the
// dialog.
void UserMenu::SendFileSelClick() {
    std::vector<const TBasicUserData*> recipients;
    for (const TBasicUserData* user : m_core.users().CheckedUsers())
        recipients.push_back(user);
    OfferChosenFiles(recipients);
}

void UserMenu::FileToGroupClick() {
    std::vector<const TBasicUserData*> recipients;
    // Without a focused row or its group the recipients stay empty, so the command ends quietly.
    if (const UnitUserList::Group* group = m_focused ? m_core.users().GroupOf(m_focused) : nullptr)
        for (const auto& user : group->users)
            recipients.push_back(user.get());
    OfferChosenFiles(recipients);
}

// Everybody is passed as one special recipient, so OfferChosenFiles would see a list that is not
// empty even when no user is there. The groups are therefore searched first, and groups without
// members do not count.
void UserMenu::SendFileAllClick() {
    bool anybody = false;
    for (const auto& group : m_core.users().Groups())
        anybody = anybody || !group->users.empty();
    if (anybody)
        OfferChosenFiles({FileOffers::kEverybody});
}

// The clipboard is read when the item is chosen. A null picture is passed on as well, so the case
// of an empty clipboard is left to the picture offer.
void UserMenu::SendScreen1Click() {
    if (m_focused && !m_focused->isGroup)
        m_core.pictureOffer().SendScreen1Click(ClipboardPicture(), m_focused);
}
