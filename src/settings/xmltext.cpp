/*
 * Walks pugixml trees by child, sibling and parent links, so nesting costs loop turns and no
 * stack, and saves whole documents into memory. The functions share no state and leave the tree as
 * they found it.
 */
#include "settings/xmltext.h"

#include <string>

namespace XmlText {

bool IsText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

QString TextContent(const pugi::xml_node& element) {
    const pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    if (IsText(first) && !first.next_sibling())
        return QString::fromUtf8(first.value());
    std::string text;
    pugi::xml_node node = first;
    while (node && node != element) {
        if (IsText(node))
            text += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor with a sibling, but not past element, or the walk would
        // run on into element's own siblings. For <a>x<b>y</b>z</a> it gathers x, y, climbs to b,
        // then adds z: "xyz".
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node != element)
            node = node.next_sibling();
    }
    return QString::fromStdString(text);
}

bool DepthWithin(const pugi::xml_document& document, int maxDepth) {
    int depth = 0;
    pugi::xml_node node = document.first_child();
    if (node)
        depth = 1;
    while (node) {
        // Text nodes count too: with maxDepth 1, <a>t</a> fails because t lies at depth 2.
        if (depth > maxDepth)
            return false;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // After the last node the climb passes the document to a null node, which ends the loop.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return true;
}

QByteArray Serialise(const pugi::xml_document& document, const char* indent) {
    QByteArray out;
    ByteArrayWriter writer(out);
    document.save(writer, indent, pugi::format_indent, pugi::encoding_utf8);
    return out;
}

} // namespace XmlText
