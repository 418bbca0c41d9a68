#include "messages/messagearchive.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "app/safefile.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "settings/xmltext.h"

#include <QDate>
#include <QLoggingCategory>
#include <algorithm>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcArchive, "velk.archive")

namespace {

constexpr int kCreateLog4 = SettingId::CreateLog1 + 3; // the private message log and archive
const char* const kRootName = "VELKMsgArchive";
const char* const kMessage = "message";
// The attributes a record has, in the order they are written.
const char* const kAttributes[] = {"type", "date", "nick", "computer", "ip"};
// What an element costs beyond its texts, counted against the byte budget.
constexpr qint64 kRecordOverhead = 128;
// No line-break conversion on reading (texts keep their CR) and no whitespace folding in attributes.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

qint64 CostOf(const pugi::xml_node& node) {
    qint64 bytes = kRecordOverhead;
    for (const pugi::xml_attribute& a : node.attributes())
        bytes += qint64(std::strlen(a.value()));
    for (const pugi::xml_node& child : node.children())
        bytes += qint64(std::strlen(child.value()));
    return bytes;
}

int Digits(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(const unsigned char* p) {
    while (*p) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned min = 0;
        unsigned code = 0;
        if ((*p & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            code = *p & 0x07;
        } else {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Most values are valid already and are taken as they are; the rest go through the text decoder.
QByteArray ValidUtf8(const char* value) {
    if (IsUtf8(reinterpret_cast<const unsigned char*>(value)))
        return QByteArray(value);
    return QString::fromUtf8(value).toUtf8();
}

// A record's text with its line breaks as single CRs: its one text child when that is all it has, else
// everything below it joined.
QByteArray RecordText(const pugi::xml_node& node) {
    const pugi::xml_node child = node.first_child();
    if (!child)
        return {};
    const bool single =
        !child.next_sibling() && (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
    if (single && !std::strchr(child.value(), '\n'))
        return ValidUtf8(child.value());
    return MessageArchive::NormaliseBreaks(single ? QString::fromUtf8(child.value())
                                                  : XmlText::TextContent(node))
        .toUtf8();
}

} // namespace

MessageArchive::MessageArchive(Settings& settings, const Clock& clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MessageArchive::SaveInBackground);
    ResetToEmpty();
}

MessageArchive::~MessageArchive() {
    // A change not yet written still reaches the disk: the writer finishes before it ends.
    if (m_saveTimer.isActive())
        SaveInBackground();
}

void MessageArchive::ResetToEmpty() {
    m_doc.reset();
    m_doc.append_child(kRootName);
    m_records.clear();
    m_bytes = 0;
}

QString MessageArchive::Attribute(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

QString MessageArchive::Text(const pugi::xml_node& node) {
    return QString::fromUtf8(node.text().get());
}

QString MessageArchive::NormaliseBreaks(const QString& text) {
    if (!text.contains(u'\n'))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    out.replace(u'\n', u'\r');
    return out;
}

qint64 MessageArchive::DateKey(const char* text) {
    // The fixed "mm.dd.yyyy hh:nn:ss", blanks around it allowed as the text reader allows them.
    while (IsBlank(*text))
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    if (n != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return 0;
    const int month = Digits(text, 2);
    const int day = Digits(text + 3, 2);
    const int year = Digits(text + 6, 4);
    const int hour = Digits(text + 11, 2);
    const int minute = Digits(text + 14, 2);
    const int second = Digits(text + 17, 2);
    if (month < 0 || day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0 ||
        !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return 0;
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

MessageArchive::Record& MessageArchive::Append(pugi::xml_node node) {
    Record record{node, m_nextId++, DateKey(node.attribute("date").value()), CostOf(node)};
    m_bytes += record.bytes;
    m_records.push_back(record);
    return m_records.back();
}

void MessageArchive::LoadArchive(const QString& path) {
    m_path = path;
    SafeFile::ReadResult read = SafeFile::ReadRegular(path, kMaxFileSize);
    if (read.status == SafeFile::ReadStatus::Missing) {
        ResetToEmpty();
        return;
    }
    if (LoadXml(read.data) && read.status == SafeFile::ReadStatus::Ok)
        return;
    // The next save would replace what could not be read: that file goes to a name of its own first, and
    // when even that fails nothing is written over it.
    qCWarning(lcArchive) << "could not read all of" << path;
    if (SafeFile::MoveAside(path, QStringLiteral("damaged-") +
                                      m_clock.Now().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .isEmpty())
        m_path.clear();
}

bool MessageArchive::LoadXml(const QByteArray& xml) {
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(xml.constData(), size_t(xml.size()), kParseFlags, pugi::encoding_utf8);
    ResetToEmpty();
    // Whatever the parser got to is kept; only the records are taken over, rebuilt in their own form.
    Adopt(parsed);
    // Another root is some other document: read what looks like records, keep the file itself.
    return result && std::strcmp(parsed.document_element().name(), kRootName) == 0;
}

void MessageArchive::Adopt(const pugi::xml_document& parsed) {
    const pugi::xml_node source = parsed.document_element();
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node node = source.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && std::strcmp(node.name(), kMessage) == 0)
            found.push_back(node);
    // The newest records that fit the bounds stay.
    std::vector<QByteArray> texts;
    qint64 budget = kMaxRecordBytes;
    size_t first = found.size();
    while (first > 0 && found.size() - first < size_t(kMaxRecords)) {
        QByteArray text = RecordText(found[first - 1]);
        qint64 cost = kRecordOverhead + text.size();
        for (const char* name : kAttributes)
            cost += qint64(std::strlen(found[first - 1].attribute(name).value()));
        if (cost > budget)
            break;
        budget -= cost;
        texts.push_back(std::move(text));
        --first;
    }
    pugi::xml_node root = m_doc.document_element();
    for (size_t i = first; i < found.size(); ++i) {
        const pugi::xml_node node = found[i];
        pugi::xml_node element = root.append_child(kMessage);
        // Bytes that are not UTF-8 are made so, or a filter by that nick could never match them.
        for (const char* name : kAttributes)
            if (const pugi::xml_attribute a = node.attribute(name))
                element.append_attribute(name).set_value(ValidUtf8(a.value()).constData());
        const QByteArray& text = texts[found.size() - 1 - i];
        if (!text.isEmpty())
            element.append_child(pugi::node_pcdata).set_value(text.constData());
        Append(element);
    }
}

void MessageArchive::AddArchiveRecord(const QString& direction, const QString& nick, const QString& text,
                                      const QString& address, const QString& computer) {
    if (!m_settings.GetBool(kCreateLog4))
        return;
    pugi::xml_node element = m_doc.document_element().append_child(kMessage);
    const QString values[] = {direction, FormatDateTimeText(m_clock.Now()), nick, computer, address};
    for (int i = 0; i < 5; ++i)
        element.append_attribute(kAttributes[i]).set_value(values[i].toUtf8().constData());
    const QString body = NormaliseBreaks(text);
    if (!body.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(body.toUtf8().constData());
    const quint64 id = Append(element).id;
    Trim();
    ScheduleSave();
    Q_EMIT recordAdded(id);
}

void MessageArchive::Trim() {
    bool removed = false;
    // The newest record always stays, even alone past the byte budget.
    while (m_records.size() > 1 && (m_records.size() > size_t(kMaxRecords) || m_bytes > kMaxRecordBytes)) {
        m_bytes -= m_records.front().bytes;
        m_doc.document_element().remove_child(m_records.front().node);
        m_records.pop_front();
        removed = true;
    }
    if (removed)
        Q_EMIT recordsRemoved();
}

const MessageArchive::Record* MessageArchive::Find(quint64 id) const {
    const auto it = std::lower_bound(m_records.begin(), m_records.end(), id,
                                     [](const Record& r, quint64 wanted) { return r.id < wanted; });
    return it != m_records.end() && it->id == id ? &*it : nullptr;
}

bool MessageArchive::RemoveRecord(quint64 id) {
    const auto it = std::lower_bound(m_records.begin(), m_records.end(), id,
                                     [](const Record& r, quint64 wanted) { return r.id < wanted; });
    if (it == m_records.end() || it->id != id)
        return false;
    m_bytes -= it->bytes;
    m_doc.document_element().remove_child(it->node);
    m_records.erase(it);
    ScheduleSave();
    Q_EMIT recordsRemoved();
    return true;
}

QByteArray MessageArchive::ToXml() const {
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.reserve(m_bytes + 4096);
    XmlText::ByteArrayWriter writer(out);
    m_doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

void MessageArchive::ScheduleSave() {
    // Not restarted by later changes: a steady stream still reaches the disk every interval.
    if (!m_path.isEmpty() && !m_saveTimer.isActive())
        m_saveTimer.start();
}

void MessageArchive::SaveInBackground() {
    m_saveTimer.stop();
    if (!m_path.isEmpty())
        m_writer.Submit(m_path, ToXml());
}

bool MessageArchive::SaveArchive() {
    if (m_path.isEmpty())
        return false;
    SaveInBackground();
    const bool ok = m_writer.Flush();
    if (!ok)
        qCWarning(lcArchive) << "could not write" << m_path;
    return ok;
}
