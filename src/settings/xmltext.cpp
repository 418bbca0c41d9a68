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
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node != element)
            node = node.next_sibling();
    }
    return QString::fromStdString(text);
}

} // namespace XmlText
