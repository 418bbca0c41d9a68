#pragma once

#include "services/tbasicnettreedata.h"

#include <QMenu>
#include <optional>

class ChatCore;

// The network list's menu, rebuilt for the focused node each time it opens: Explore for computers and
// shares, Map drive for shares, the Messenger message for workgroups and computers (and one to
// everybody), and the tools for a computer. Items are named after their commands (objectName).
class NetMenu : public QMenu {
    Q_OBJECT
public:
    explicit NetMenu(ChatCore& core, QWidget* parent = nullptr);

    // node is nullptr when nothing is focused.
    void Rebuild(const TBasicNetTreeData* node, const QString& pageCaption);
    // The item of that name here or in the tools; nullptr when there is none.
    QAction* Item(const QString& name) const;

private:
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const char* icon,
                     std::function<void()> run);

    ChatCore& m_core;
    std::optional<TBasicNetTreeData> m_node;
};
