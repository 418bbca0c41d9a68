/*
 * Turns file offers and reports into byte payloads and back. The payload readers cut off the
 * command prefix and pass the rest to ParseOffer or ParseReport, which walk it from left to right
 * with a position that TakeCountedField moves past each counted field. A failed step ends the
 * parse without a value, so a half-filled struct never gets out. The builders write the same
 * layout without checking their input.
 */
#include "files/fileoffercodec.h"

#include <limits>

namespace FileOfferCodec {

namespace {

constexpr char kOfferSeparator = '#';
constexpr char kReportSeparator = '$';
const QByteArray kOfferPrefix = QByteArrayLiteral("COMD/SENDFILE");
const QByteArray kReportPrefix = QByteArrayLiteral("COMD/RECVFILE");

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

qsizetype DecimalDigits(qsizetype value) {
    // Starts at 1 because 0 is written with one digit too, as in the "0#" of an empty field.
    qsizetype digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The rest of the text as a size: digits only, at most the largest 64-bit number.
std::optional<qint64> ParseSize(const QByteArray& data, qsizetype pos) {
    if (pos >= data.size())
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (qsizetype i = pos; i < data.size(); ++i) {
        if (!IsDigit(data[i]))
            return std::nullopt;
        const int digit = data[i] - '0';
        // Tested before the multiplication, since signed overflow is undefined. After
        // 922337203685477580 a 7 still fits, as the bound is that same number; an 8 lowers the
        // bound to 922337203685477579 and is refused.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<QByteArray> TakeCountedField(const QByteArray& data, qsizetype& pos, char separator) {
    qsizetype run = 0;
    qsizetype length = 0;
    while (pos + run < data.size() && IsDigit(data[pos + run])) {
        length = length * 10 + (data[pos + run] - '0');
        // Longer than everything there is: a lie, and more digits would overflow.
        if (length > data.size())
            return std::nullopt;
        ++run;
    }
    if (run == 0)
        return std::nullopt;
    // The skip counts the digits of the value, not of the run: with leading zeros the separator is not where
    // this expects it, and such a length is refused rather than read shifted.
    const qsizetype start = pos + DecimalDigits(length) + 1;
    // The first test keeps data[start - 1] in range for the second. On failure pos has not moved.
    if (start > data.size() || data[start - 1] != separator || length > data.size() - start)
        return std::nullopt;
    pos = start + length;
    return data.mid(start, length);
}

// Reads "18#/a/b.txt#5#b.txt12" as kind 1, an 8-byte path, a 5-byte name and size 12. The kind is
// a single digit, so the 8 after it already belongs to the path length.
std::optional<Offer> ParseOffer(const QByteArray& content) {
    if (content.isEmpty() || !IsDigit(content[0]))
        return std::nullopt;
    Offer offer;
    offer.kind = content[0];
    qsizetype pos = 1;
    std::optional<QByteArray> path = TakeCountedField(content, pos, kOfferSeparator);
    if (!path || pos >= content.size() || content[pos] != kOfferSeparator)
        return std::nullopt;
    ++pos;
    std::optional<QByteArray> name = TakeCountedField(content, pos, kOfferSeparator);
    if (!name)
        return std::nullopt;
    const std::optional<qint64> size = ParseSize(content, pos);
    if (!size)
        return std::nullopt;
    offer.path = std::move(*path);
    offer.name = std::move(*name);
    offer.size = *size;
    return offer;
}

std::optional<Report> ParseReport(const QByteArray& content) {
    if (content.size() < 2 || !IsDigit(content[0]) || !IsDigit(content[1]))
        return std::nullopt;
    Report report;
    report.status = content[0];
    report.kind = content[1];
    qsizetype pos = 2;
    std::optional<QByteArray> name = TakeCountedField(content, pos, kReportSeparator);
    if (!name)
        return std::nullopt;
    report.name = std::move(*name);
    // The path carries no count: it is all that remains, and may be empty.
    report.path = content.mid(pos);
    return report;
}

std::optional<Offer> ParseOfferPayload(const QByteArray& payload) {
    if (!payload.startsWith(kOfferPrefix))
        return std::nullopt;
    return ParseOffer(payload.mid(kOfferPrefix.size()));
}

std::optional<Report> ParseReportPayload(const QByteArray& payload) {
    if (!payload.startsWith(kReportPrefix))
        return std::nullopt;
    return ParseReport(payload.mid(kReportPrefix.size()));
}

// The size needs no separator before it: the name is counted, so even a name ending in digits
// cannot run into it.
QByteArray BuildOffer(const Offer& offer) {
    return kOfferPrefix + offer.kind + QByteArray::number(offer.path.size()) + kOfferSeparator + offer.path +
           kOfferSeparator + QByteArray::number(offer.name.size()) + kOfferSeparator + offer.name +
           QByteArray::number(offer.size);
}

QByteArray BuildReport(const Report& report) {
    return kReportPrefix + report.status + report.kind + QByteArray::number(report.name.size()) +
           kReportSeparator + report.name + report.path;
}

} // namespace FileOfferCodec
