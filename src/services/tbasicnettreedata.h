#pragma once

#include <QString>
#include <vector>

// One node of the network list.
struct TBasicNetTreeData {
    enum Level { Workgroup = 1, Computer = 2, Share = 3 };
    // The pictures of the nodes and of the list's header.
    enum Image { ShareImage = 16, WorkgroupImage = 31, ChatComputerImage = 32, ComputerImage = 33 };

    // "\\computer", "\\computer\share", or the workgroup's name.
    QString fullName;
    int level = Workgroup;
    QString displayName;
    int imageIndex = WorkgroupImage;
};

struct NetTreeNode {
    TBasicNetTreeData data;
    std::vector<NetTreeNode> children;
};
