/*
 * Turns the bytes of a profile file into sections and entries in memory, then answers lookups
 * through hashes of folded names. FromFile reads a bounded block and passes it to FromBytes, which
 * decodes it, cuts it into lines and hands them in order to AddLine. The current section and the
 * key count live in FromBytes and travel by reference, so what a key line does depends on the
 * header before it.
 */
#include "lang/inidocument.h"

#include <QFile>

namespace {

// Bytes without a mark are taken as UTF-8. UTF-16 units are joined by hand, so the result does not
// depend on the machine's byte order: 41 00 after FF FE gives U+0041.
QString Decode(const QByteArray& bytes) {
    const auto starts = [&bytes](const char* mark) { return bytes.startsWith(mark); };
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        const bool little = starts("\xFF\xFE");
        // Integer division leaves out an odd last byte, so the loop cannot read past the buffer.
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i)
            text[i] = little ? QChar(ushort(data[2 * i] | data[2 * i + 1] << 8))
                             : QChar(ushort(data[2 * i] << 8 | data[2 * i + 1]));
        return text;
    }
    if (starts("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
}

// A profile value: blanks around it go, one pair of matching quotes round it goes, control characters
// (tabs excepted: a title may carry them) are dropped, and it is cut without splitting a character.
QString CleanValue(QStringView raw) {
    QStringView value = raw.trimmed();
    // The size check keeps a lone quote from serving as both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString out;
    out.reserve(std::min<qsizetype>(value.size(), IniDocument::kMaxValueChars));
    for (const QChar c : value) {
        if (out.size() >= IniDocument::kMaxValueChars)
            break;
        if (c.unicode() < 0x20 && c != u'\t')
            continue;
        out += c;
    }
    // The cut can fall inside a surrogate pair; a leading half left at the end goes too.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

} // namespace

IniDocument IniDocument::FromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FromBytes(file.read(kMaxFileBytes));
}

IniDocument IniDocument::FromBytes(const QByteArray& bytes) {
    IniDocument document;
    const QString text = Decode(bytes.left(kMaxFileBytes));
    Section* current = nullptr;
    int keys = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        // A "\r\n" line end gives an extra empty line here, which AddLine skips.
        document.AddLine(QStringView(text).mid(start, end - start), current, keys);
        start = end + 1;
    }
    return document;
}

void IniDocument::AddLine(QStringView line, Section*& current, int& keys) {
    line = line.trimmed();
    if (line.isEmpty() || line.front() == u';')
        return;
    if (line.front() == u'[') {
        // Cleared first, so keys under a repeated header or one over the limit are dropped instead
        // of joining the section before.
        current = nullptr;
        if (m_sectionNames.size() >= kMaxSections)
            return;
        qsizetype close = line.indexOf(u']');
        // Without a closing bracket the rest of the line is the name: "[Main" gives close 5 and
        // the name "Main".
        if (close < 0)
            close = line.size();
        const QString name = line.mid(1, close - 1).trimmed().left(kMaxNameChars).toString();
        m_sectionNames << name;
        const QString folded = Fold(name);
        // A repeated section is listed but not read: the first of that name is the one found.
        if (m_index.contains(folded))
            return;
        m_index.insert(folded, int(m_sections.size()));
        m_sections.append(Section());
        // Points into m_sections, whose next append may move the elements; the pointer is set anew
        // right after that append.
        current = &m_sections.last();
        return;
    }
    const qsizetype equals = line.indexOf(u'=');
    // equals is -1 without a sign and 0 with nothing before it. The limit counts stored keys over
    // the whole document, not per section.
    if (!current || equals <= 0 || keys >= kMaxKeys)
        return;
    const QStringView key = line.left(equals).trimmed();
    if (key.isEmpty() || key.size() > kMaxNameChars)
        return;
    const QString folded = Fold(key.toString());
    if (current->index.contains(folded))
        return;
    current->index.insert(folded, int(current->entries.size()));
    current->entries.append({key.toString(), CleanValue(line.mid(equals + 1))});
    ++keys;
}

bool IniDocument::HasSection(const QString& section) const {
    return m_index.contains(Fold(section));
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const auto found = m_index.constFind(Fold(section));
    if (found == m_index.constEnd())
        return std::nullopt;
    const Section& s = m_sections.at(*found);
    const auto entry = s.index.constFind(Fold(key));
    if (entry == s.index.constEnd())
        return std::nullopt;
    return s.entries.at(*entry).second;
}

QString IniDocument::Value(const QString& section, const QString& key, const QString& fallback) const {
    return Value(section, key).value_or(fallback);
}

QList<IniDocument::Entry> IniDocument::Entries(const QString& section) const {
    const auto found = m_index.constFind(Fold(section));
    return found == m_index.constEnd() ? QList<Entry>() : m_sections.at(*found).entries;
}
