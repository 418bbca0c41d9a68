/*
 * Flattens the network tree into output lines for the ::net command. Lines starts AddNode at each
 * root, AddNode adds a node and then its children, and the header line comes last, even when the
 * tree is empty.
 */
#include "cli/clinet.h"

#include "services/neighbourhood.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Indexed by a node's level, which must stay within 0 to 3; the order has to follow the level
// numbers of TBasicNetTreeData.
const char* const kLevelWords[] = {"", "workgroup", "computer", "share"};

// Writes the parent before its children, so the depth shows in the order and the level word, not
// in indentation.
void AddNode(QByteArrayList& lines, const NetTreeNode& node, bool json) {
    const TBasicNetTreeData& data = node.data;
    if (json) {
        lines << QJsonDocument(QJsonObject{{"type", "net"},
                                           {"level", data.level},
                                           {"fullName", data.fullName},
                                           {"displayName", data.displayName},
                                           {"image", data.imageIndex}})
                     .toJson(QJsonDocument::Compact);
    } else {
        // A share prints its full name because the display name would not say which computer it is
        // on.
        const QString name = data.level == TBasicNetTreeData::Share ? data.fullName : data.displayName;
        QByteArray line = QByteArray("net ") + kLevelWords[data.level] + ' ' + name.toUtf8();
        if (data.imageIndex == TBasicNetTreeData::ChatComputerImage)
            line += " (chat)";
        lines << line;
    }
    for (const NetTreeNode& child : node.children)
        AddNode(lines, child, json);
}

} // namespace

QByteArrayList CliNet::Lines(const Neighbourhood& neighbourhood, bool json) {
    QByteArrayList lines;
    for (const NetTreeNode& root : neighbourhood.Roots())
        AddNode(lines, root, json);
    if (json)
        lines << QJsonDocument(QJsonObject{{"type", "netHeader"},
                                           {"text", neighbourhood.HeaderText()},
                                           {"busy", neighbourhood.Busy()}})
                     .toJson(QJsonDocument::Compact);
    else
        lines << "net " + neighbourhood.HeaderText().toUtf8() + (neighbourhood.Busy() ? " (browsing)" : "");
    return lines;
}
