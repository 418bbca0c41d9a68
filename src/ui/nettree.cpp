/*
 * Shows the network as a tree of workgroups, computers and shares, and follows the signals of the
 * core's Neighbourhood. A new publication rebuilds the whole tree, while changed marks only
 * replace pictures in place. Each item stores an index into m_nodes, a flat copy of the published
 * data, and NodeOf leads from the item back to its node. The context menu is filled from the
 * focused node just before it opens.
 */
#include "ui/nettree.h"

#include "app/chatcore.h"
#include "ui/netmenu.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QContextMenuEvent>
#include <QHeaderView>

namespace {

// Holds the node's index in m_nodes, not a pointer, since pointers would break as the vector grows
// during Rebuild.
constexpr int kNodeRole = Qt::UserRole;

} // namespace

// Names come from the network: a tool tip shows their characters, never markup of theirs.
QString PlainTip(const QString& text) {
    // The <qt> tag makes Qt treat the tip as rich text in every case, so the escaped characters
    // are turned back for display: "<b>" is sent as "&lt;b&gt;" and appears as "<b>". Without the
    // tag Qt would guess the format from the content.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

NetTree::NetTree(ChatCore& core, QWidget* parent) : QTreeWidget(parent), m_core(core) {
    m_menu = new NetMenu(m_core, this);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    Neighbourhood& net = m_core.neighbourhood();
    connect(header(), &QHeaderView::sectionClicked, &net,
            [this] { m_core.neighbourhood().RefreshNetwork(); });
    connect(&net, &Neighbourhood::busyChanged, this, &NetTree::ApplyHeader);
    connect(&net, &Neighbourhood::published, this, &NetTree::Rebuild);
    connect(&net, &Neighbourhood::marksChanged, this, &NetTree::ApplyMarks);
    // Only shares are opened by a double click; on workgroups and computers it just expands or
    // collapses the branch.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const TBasicNetTreeData* node = NodeOf(item);
        if (node && node->level == TBasicNetTreeData::Share)
            m_core.neighbourhood().Explore(*node);
    });
    // Filled for the focused node whenever it opens, from the tree or not.
    connect(m_menu, &QMenu::aboutToShow, this, &NetTree::PrepareMenu);
    // Shows what has already been published; later publications arrive through the signal.
    Rebuild();
}

QIcon NetTree::ImageIcon(int image) {
    // Node pictures and the header's busy and ready lamps share one range of numbers. An unknown
    // number gives an empty icon.
    switch (image) {
    case TBasicNetTreeData::WorkgroupImage:
        return VelkIcons::Named("net-workgroup");
    case TBasicNetTreeData::ChatComputerImage:
        return VelkIcons::Named("net-computer-chat");
    case TBasicNetTreeData::ComputerImage:
        return VelkIcons::Named("net-computer");
    case TBasicNetTreeData::ShareImage:
        return VelkIcons::Named("net-share");
    case Neighbourhood::kBusyImage:
        return VelkIcons::Named("led-off");
    case Neighbourhood::kReadyImage:
        return VelkIcons::Named("led-on");
    default:
        return {};
    }
}

// The result points into m_nodes and is invalid after the next Rebuild, so whoever needs it longer
// must copy it, as NetMenu does.
const TBasicNetTreeData* NetTree::NodeOf(const QTreeWidgetItem* item) const {
    if (!item)
        return nullptr;
    const int index = item->data(0, kNodeRole).toInt();
    return index >= 0 && size_t(index) < m_nodes.size() ? &m_nodes[size_t(index)] : nullptr;
}

void NetTree::ApplyHeader() {
    const Neighbourhood& net = m_core.neighbourhood();
    // Also after the window's texts: the header always counts computers, in the language in force.
    headerItem()->setText(0, net.HeaderText());
    headerItem()->setToolTip(0, WindowTexts::Text(this, QStringLiteral("ComputersButton.Hint"),
                                                  QStringLiteral("Reimprospateaza lista de computere")));
    headerItem()->setIcon(0, ImageIcon(net.HeaderImage()));
}

void NetTree::Rebuild() {
    clear();
    m_nodes.clear();
    const auto add = [this](const TBasicNetTreeData& data) {
        auto* item = new QTreeWidgetItem({data.displayName});
        item->setIcon(0, ImageIcon(data.imageIndex));
        item->setToolTip(0, PlainTip(data.fullName));
        // The index is taken before push_back, so it equals the place the node is about to get.
        // With one workgroup, a computer with two shares and a second computer, the order is 0 for
        // the group, 1 for the computer, 2 and 3 for its shares and 4 for the second computer.
        item->setData(0, kNodeRole, int(m_nodes.size()));
        m_nodes.push_back(data);
        return item;
    };
    for (const NetTreeNode& workgroup : m_core.neighbourhood().Roots()) {
        QTreeWidgetItem* group = add(workgroup.data);
        addTopLevelItem(group);
        for (const NetTreeNode& computer : workgroup.children) {
            QTreeWidgetItem* item = add(computer.data);
            group->addChild(item);
            for (const NetTreeNode& share : computer.children)
                item->addChild(add(share.data));
        }
        // Works only once the group belongs to the tree; an item outside a view has no expanded
        // state to set.
        group->setExpanded(true);
    }
    ApplyHeader();
}

void NetTree::ApplyMarks() {
    // The marks change only the computers' pictures; the tree has the publication's shape.
    const std::vector<NetTreeNode>& roots = m_core.neighbourhood().Roots();
    // Items and data are matched by position, and both loops stop at the shorter side. Changing
    // the pictures in place keeps the user's expanded branches and current item, which a Rebuild
    // would lose. The copy in m_nodes is updated too, so it agrees with what is shown.
    for (int g = 0; g < topLevelItemCount() && size_t(g) < roots.size(); ++g) {
        QTreeWidgetItem* group = topLevelItem(g);
        const std::vector<NetTreeNode>& computers = roots[size_t(g)].children;
        for (int c = 0; c < group->childCount() && size_t(c) < computers.size(); ++c) {
            const int image = computers[size_t(c)].data.imageIndex;
            QTreeWidgetItem* item = group->child(c);
            const int index = item->data(0, kNodeRole).toInt();
            if (index >= 0 && size_t(index) < m_nodes.size())
                m_nodes[size_t(index)].imageIndex = image;
            item->setIcon(0, ImageIcon(image));
        }
    }
}

void NetTree::PrepareMenu() {
    // Runs on aboutToShow, before the menu appears, so it opens with the new items.
    m_menu->Rebuild(FocusedNode(),
                    WindowTexts::Text(this, QStringLiteral("TabNet.Caption"), QStringLiteral("Retea")));
}

void NetTree::contextMenuEvent(QContextMenuEvent* event) {
    // Outside the nodes nothing is focused: the menu offers what needs no node.
    setCurrentItem(itemAt(event->pos()));
    m_menu->popup(event->globalPos());
}
