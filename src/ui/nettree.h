#pragma once

#include "services/tbasicnettreedata.h"

#include <QTreeWidget>
#include <vector>

class ChatCore;
class NetMenu;

// A tool tip that shows the text as it is (names and links from the network may look like markup).
QString PlainTip(const QString& text);

// The network list: the last pass's workgroups, computers and shares, rebuilt after every pass. The
// header shows the number of computers and whether a pass runs; a click on it starts a new pass. A double
// click on a share opens it; the menu offers the rest.
class NetTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit NetTree(ChatCore& core, QWidget* parent = nullptr);

    // The picture of a node's or the header's image index.
    static QIcon ImageIcon(int image);
    NetMenu& netMenu() const { return *m_menu; }
    // The node of an item, nullptr for none.
    const TBasicNetTreeData* NodeOf(const QTreeWidgetItem* item) const;
    const TBasicNetTreeData* FocusedNode() const { return NodeOf(currentItem()); }
    // Fills the menu for the focused node, as right before it opens.
    void PrepareMenu();
    // The header's count, light and hint, again after the window's texts changed.
    void ApplyHeader();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Rebuild();
    void ApplyMarks();

    ChatCore& m_core;
    NetMenu* m_menu = nullptr;
    std::vector<TBasicNetTreeData> m_nodes; // an item's data holds its index here
};
