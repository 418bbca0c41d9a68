#pragma once

#include <QString>
#include <pugixml.hpp>

// Text of pugixml elements read from files that may be hostile.
namespace XmlText {

bool IsText(const pugi::xml_node& node);
// The concatenated text of every descendant, walked without recursion (a hostile file may nest deeply).
QString TextContent(const pugi::xml_node& element);

} // namespace XmlText
