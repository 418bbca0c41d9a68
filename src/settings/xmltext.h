#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Text of pugixml elements read from files that may be hostile.
namespace XmlText {

bool IsText(const pugi::xml_node& node);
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
