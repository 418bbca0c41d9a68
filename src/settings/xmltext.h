#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Text of pugixml elements read from files that may be hostile.
namespace XmlText {

// The settings paths are at most seven elements deep and a smiley entry three: no document of the program
// comes near this, and one past it is refused rather than kept in memory and written out again.
inline constexpr int kMaxDepth = 32;

bool IsText(const pugi::xml_node& node);
// Whether no node lies deeper than maxDepth below the document (its root element is at depth 1). Walked
// without recursion and stopping at the first node too deep.
bool DepthWithin(const pugi::xml_document& document, int maxDepth = kMaxDepth);
// The document as UTF-8 with one node per line. Without an indent its size never grows with depth.
QByteArray Serialise(const pugi::xml_document& document, const char* indent = "");
// The concatenated text of every descendant, walked without recursion (a hostile file may nest deeply).
QString TextContent(const pugi::xml_node& element);

// Saves a document into memory, for writing it out in one piece.
class ByteArrayWriter final : public pugi::xml_writer {
public:
    explicit ByteArrayWriter(QByteArray& out) : m_out(out) {}
    void write(const void* data, size_t size) override {
        m_out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    QByteArray& m_out;
};

} // namespace XmlText
