#include "services/netbrowseprocess.h"
#include "services/netenumeration.h"
#include "services/netpublication.h"
#include "services/nettools.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the browsing helper writes (names a network's browsers and servers chose): the list read from it
// stays within its bounds, and the tree built from it holds no more than the list and counts its computers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList list = NetBrowseProcess::ParseOutput(output);
    if (list.size() > NetEnumeration::kMaxEntries)
        std::abort();
    for (const QString& entry : list)
        if (entry.size() < 2 || entry.at(0) < u'1' || entry.at(0) > u'3' ||
            !NetEnumeration::AcceptableName(entry.mid(1)))
            std::abort();

    NetPublication published =
        NetPublication::Publish(list, [](const QString& computer) { return computer.size() % 2 == 0; });
    qsizetype nodes = 0;
    int computers = 0;
    for (const NetTreeNode& workgroup : published.roots) {
        ++nodes;
        for (const NetTreeNode& computer : workgroup.children) {
            ++nodes;
            ++computers;
            nodes += qsizetype(computer.children.size());
            // What the menu does with these names stays an address or nothing.
            for (int tool = 0; tool < NetTools::kToolCount; ++tool) {
                const NetTools::Action action = NetTools::ToolAction(tool, computer.data.displayName);
                if (action.kind == NetTools::Action::Ping && action.target.startsWith(u'-'))
                    std::abort();
            }
            for (const NetTreeNode& share : computer.children) {
                const QString url = NetTools::SmbUrl(share.data.fullName);
                if (!url.isEmpty() && !url.startsWith(QLatin1String("smb://")))
                    std::abort();
            }
        }
    }
    if (nodes > list.size() || computers != published.computers)
        std::abort();
    published.MarkComputer(list.value(0), true);
    return 0;
}
