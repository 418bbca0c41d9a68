/*
 * Rebuilds a three-level tree from the flat enumeration list and decides which computers get the
 * chat picture. Publish depends on the list's order, since an entry is hung under the latest one
 * of the level above. SameComputer compares a single pair of names and AnyOf prepares the same
 * rules for a whole user list, so a change to one needs the same change in the other. MarkComputer
 * later updates pictures in the built tree.
 */
#include "services/netpublication.h"

#include <QSet>

namespace {

constexpr qsizetype kNetBiosNameLength = 15;

// Skips the two leading backslashes, then the computer: "\\PC1\Docs" becomes "PC1\Docs" and then
// "Docs".
QString ShareDisplayName(const QString& remoteName) {
    const QString rest = remoteName.mid(2);
    const qsizetype slash = rest.indexOf(QLatin1Char('\\'));
    return slash < 0 ? rest : rest.mid(slash + 1);
}

QString HostPart(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

NetPublication NetPublication::Publish(const QStringList& list, const ChatUserTest& hasChatUser) {
    NetPublication out;
    for (const QString& text : list) {
        if (text.isEmpty())
            continue;
        const QString name = text.mid(1);
        switch (text.at(0).unicode()) {
        case u'1':
            out.roots.push_back(
                {{name, TBasicNetTreeData::Workgroup, name, TBasicNetTreeData::WorkgroupImage}, {}});
            break;
        case u'2': {
            if (out.roots.empty())
                break;
            const QString display = name.mid(2);
            const bool chat = hasChatUser && hasChatUser(display);
            out.roots.back().children.push_back(
                {{name, TBasicNetTreeData::Computer, display,
                  chat ? TBasicNetTreeData::ChatComputerImage : TBasicNetTreeData::ComputerImage},
                 {}});
            ++out.computers;
            break;
        }
        case u'3': {
            // When a new workgroup has no computer yet, a share is dropped rather than hung on a
            // computer of the previous group.
            if (out.roots.empty() || out.roots.back().children.empty())
                break;
            out.roots.back().children.back().children.push_back(
                {{name, TBasicNetTreeData::Share, ShareDisplayName(name), TBasicNetTreeData::ShareImage},
                 {}});
            break;
        }
        default:
            break;
        }
    }
    return out;
}

bool NetPublication::SameComputer(const QString& listed, const QString& userComputer) {
    if (listed.isEmpty() || userComputer.isEmpty())
        return false;
    if (listed.compare(userComputer, Qt::CaseInsensitive) == 0)
        return true;
    const QString host = HostPart(listed);
    const QString user = HostPart(userComputer);
    if (host.compare(user, Qt::CaseInsensitive) == 0)
        return true;
    // Exactly 15 characters may mean a cut name: a listed "ACCOUNTING-DESK" matches the user's
    // "accounting-desktop7". A shorter listed name was not cut and must match in full.
    return host.size() == kNetBiosNameLength && user.size() > kNetBiosNameLength &&
           user.startsWith(host, Qt::CaseInsensitive);
}

NetPublication::ChatUserTest NetPublication::AnyOf(const QStringList& userComputers) {
    QSet<QString> hosts;
    QStringList longHosts;
    for (const QString& computer : userComputers) {
        const QString host = HostPart(computer).toLower();
        if (host.isEmpty())
            continue;
        hosts.insert(host);
        if (host.size() > kNetBiosNameLength)
            longHosts << host;
    }
    // The returned test owns its containers, so it stays usable after userComputers is gone.
    return [hosts = std::move(hosts), longHosts = std::move(longHosts)](const QString& listed) {
        const QString host = HostPart(listed).toLower();
        if (host.isEmpty())
            return false;
        if (hosts.contains(host))
            return true;
        if (host.size() != kNetBiosNameLength)
            return false;
        for (const QString& name : longHosts)
            if (name.startsWith(host))
                return true;
        return false;
    };
}

bool NetPublication::MarkComputer(const QString& userComputer, bool online) {
    const int image = online ? TBasicNetTreeData::ChatComputerImage : TBasicNetTreeData::ComputerImage;
    bool changed = false;
    // Does not stop at the first match, because several nodes may match. Nodes that already have
    // the picture are passed over, so repeating a call returns false.
    for (NetTreeNode& workgroup : roots)
        for (NetTreeNode& computer : workgroup.children)
            if (computer.data.imageIndex != image && SameComputer(computer.data.displayName, userComputer)) {
                computer.data.imageIndex = image;
                changed = true;
            }
    return changed;
}
