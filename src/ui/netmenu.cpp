/*
 * Builds the network list's context menu for one node and runs the chosen command through the
 * core's Neighbourhood. Rebuild discards the old items, copies the node and asks NetTools which
 * commands apply; AddItem then creates each item, greyed out when it has no action. The commands
 * use the copy in m_node, so they do not depend on the caller's node staying alive.
 */
#include "ui/netmenu.h"

#include "app/chatcore.h"
#include "services/nettools.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

namespace {

// Names come from the network: an "&" is a character, not a shortcut mark.
QString MenuText(const QString& text) {
    // Qt draws "&&" as a single "&", so "R&D" becomes "R&&D" and is displayed as "R&D" again.
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

NetMenu::NetMenu(ChatCore& core, QWidget* parent) : QMenu(parent), m_core(core) {}

QAction* NetMenu::Item(const QString& name) const {
    // The search is recursive, so it also reaches the tools submenu. The pointer is good only
    // until the next Rebuild, which deletes the items.
    return findChild<QAction*>(name);
}

QAction* NetMenu::AddItem(QMenu* menu, const QString& name, const QString& caption, const char* icon,
                          std::function<void()> run) {
    QAction* action = menu->addAction(VelkIcons::Named(icon), caption);
    action->setObjectName(name);
    // An empty function means the command is not available: the item stays in the menu but is
    // disabled.
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
        action->setEnabled(false);
    return action;
}

void NetMenu::Rebuild(const TBasicNetTreeData* node, const QString& pageCaption) {
    clear();
    // clear() leaves the submenus of the previous opening behind.
    qDeleteAll(findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    // A copy instead of the pointer, because the tree may replace its nodes while the menu is
    // open. The deletion above takes direct children only, since a submenu deletes its own nested
    // menus.
    m_node = node ? std::optional<TBasicNetTreeData>(*node) : std::nullopt;
    const NetTools::MenuState state = NetTools::Menu(node, pageCaption);
    setTitle(MenuText(state.title));
    addSection(MenuText(state.title));
    Neighbourhood& net = m_core.neighbourhood();

    QAction* explore = AddItem(this, QStringLiteral("ExploreNet"), m_core.catalogue()(67), "explore", [this] {
        if (m_node)
            m_core.neighbourhood().Explore(*m_node);
    });
    explore->setVisible(state.explore);
    QAction* map = AddItem(this, QStringLiteral("MapDrive"), QStringLiteral("Conecteaza ca unitate"),
                           "net-share", [this] {
                               if (m_node)
                                   m_core.neighbourhood().MapDrive(*m_node);
                           });
    map->setVisible(state.mapDrive);
    addSeparator();
    // Without this callback no message window can be opened, so both message items are disabled.
    // The first is also hidden for unsuitable nodes, while the one to everybody stays visible and
    // passes nullptr as its recipient.
    const bool messenger = bool(net.openMessengerWindow);
    QAction* send = AddItem(this, QStringLiteral("NetSend"), QStringLiteral("Mesaj \"Messanger/WinPopup\""),
                            "private-message",
                            messenger ? std::function<void()>([this] {
                                if (m_node)
                                    m_core.neighbourhood().MessengerMessage(&*m_node);
                            })
                                      : nullptr);
    send->setVisible(state.messenger);
    AddItem(this, QStringLiteral("NetSend2"), QStringLiteral("Mesaj tuturor \"Messanger/WinPopup\""), nullptr,
            messenger ? std::function<void()>([this] { m_core.neighbourhood().MessengerMessage(nullptr); })
                      : nullptr);

    if (state.tools) {
        addSeparator();
        // The same tools as the user list's, under the same caption.
        QMenu* tools = addMenu(
            WindowTexts::Text(this, QStringLiteral("UserServices.Caption"), QStringLiteral("Servicii")));
        tools->menuAction()->setObjectName(QStringLiteral("NetServices"));
        // Reading node here counts on NetTools::Menu setting tools only when there is a node. The
        // name is captured by value for the commands.
        const QString computer = node->displayName;
        const QStringList captions = NetTools::Captions(computer);
        for (int i = 0; i < captions.size(); ++i) {
            // The position is also the tool's number: entry 2 is named NetService2 and calls
            // RunTool(2, computer). A tool whose action is None stays listed but disabled.
            const bool usable = NetTools::ToolAction(i, computer).kind != NetTools::Action::None;
            AddItem(tools, QStringLiteral("NetService%1").arg(i), MenuText(captions[i]),
                    i == 0 ? "explore" : nullptr,
                    usable ? std::function<void()>(
                                 [this, i, computer] { m_core.neighbourhood().RunTool(i, computer); })
                           : nullptr);
        }
    } // The items are new at every opening: they take the language in force now.
    WindowTexts::Follow(this);
}
