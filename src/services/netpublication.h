#pragma once

#include "services/tbasicnettreedata.h"

#include <QStringList>
#include <functional>

// The network list built from one pass's enumeration list: workgroups at the root, their computers under
// them, the computers' shares under those, in the enumeration's order.
class NetPublication {
public:
    // Whether a chat user runs on the computer of that name.
    using ChatUserTest = std::function<bool(const QString& computer)>;

    static NetPublication Publish(const QStringList& list, const ChatUserTest& hasChatUser);

    // Whether a computer in the list is the computer a chat user reports. Computer names are not case
    // sensitive on the network, a browser cuts them to 15 characters, and DNS-SD adds a domain.
    static bool SameComputer(const QString& listed, const QString& userComputer);
    // The test for a publication: whether any of the users' computers is the same computer, as
    // SameComputer says, without comparing every pair (thousands of users, a thousand computers).
    static ChatUserTest AnyOf(const QStringList& userComputers);

    // Gives the computers of that name the picture for a chat user there (or takes it away); true when a
    // node changed.
    bool MarkComputer(const QString& userComputer, bool online);

    std::vector<NetTreeNode> roots;
    int computers = 0;
};
