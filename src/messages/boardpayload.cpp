/*
 * Reads and builds board payloads as raw bytes. The parsers take the content after the "BORD"
 * kind, while the builders put that kind in front. The transfer parser reads its three counted
 * fields through one shared position, and the text is whatever remains, separators included.
 */
#include "messages/boardpayload.h"

namespace BoardPayload {

namespace {

constexpr char kSeparator = '#';
// No datagram is larger; a longer length can only be a lie, and more digits an overflow.
constexpr qsizetype kMaxLengthDigits = 6;

} // namespace

// Moves pos only on success. For "3#abc#" at 0, digits is 1, start is 2 and pos ends at 5, on the
// closing separator, which is left for the caller to check.
std::optional<QByteArray> TakeCountedField(const QByteArray& data, qsizetype& pos) {
    qsizetype digits = 0;
    qsizetype length = 0;
    while (pos + digits < data.size() && data[pos + digits] >= '0' && data[pos + digits] <= '9') {
        if (digits == kMaxLengthDigits)
            return std::nullopt;
        length = length * 10 + (data[pos + digits] - '0');
        ++digits;
    }
    // Peers write lengths without leading zeros; "007#" would otherwise shift every later field.
    if (digits == 0 || (digits > 1 && data[pos] == '0'))
        return std::nullopt;
    const qsizetype start = pos + digits + 1;
    // The order matters: start is known to be within the size before data[start - 1] is read and
    // before the subtraction, which therefore cannot go negative.
    if (start > data.size() || data[start - 1] != kSeparator || length > data.size() - start)
        return std::nullopt;
    pos = start + length;
    return data.mid(start, length);
}

std::optional<Send> ParseSend(const QByteArray& content) {
    if (!content.startsWith("/SEND") || content.size() < 6)
        return std::nullopt;
    const char digit = content[5];
    if (digit < '0' || digit > '9')
        return std::nullopt;
    return Send{digit, content.mid(6)};
}

std::optional<Transfer> ParseTransfer(const QByteArray& content) {
    if (!content.startsWith("/TRSF"))
        return std::nullopt;
    qsizetype pos = 5;
    Transfer entry;
    for (QByteArray* field : {&entry.nick, &entry.computer, &entry.date}) {
        std::optional<QByteArray> value = TakeCountedField(content, pos);
        if (!value || pos >= content.size() || content[pos] != kSeparator)
            return std::nullopt;
        *field = std::move(*value);
        ++pos;
    }
    entry.text = content.mid(pos);
    return entry;
}

QByteArray BuildSend(const QByteArray& text) {
    return "BORD/SEND1" + text;
}

QByteArray BuildTransfer(const Transfer& entry) {
    QByteArray payload = "BORD/TRSF";
    // Sizes count bytes, not characters, as the parser expects; the nick "Ana" becomes "3#Ana#".
    for (const QByteArray* field : {&entry.nick, &entry.computer, &entry.date})
        payload += QByteArray::number(field->size()) + kSeparator + *field + kSeparator;
    return payload + entry.text;
}

} // namespace BoardPayload
