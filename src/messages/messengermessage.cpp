/*
 * Turns the three fields of a pop-up message into mailslot bytes and back. Build joins them with
 * NULs; Parse finds the two separators, cuts the raw bytes there and hands each piece to
 * DecodeField, which picks the character set for that piece alone. One message can therefore mix a
 * UTF-8 sender with a code page 852 text. Neither calls Limited: shortening the text is up to the
 * caller.
 */
#include "messages/messengermessage.h"

#include <QStringDecoder>
#include <array>

namespace {

// Code page 852, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE,
    0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6,
    0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D,
    0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C,
    0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0};

} // namespace

QByteArray MessengerMessage::Build() const {
    return sender.toUtf8() + '\0' + recipient.toUtf8() + '\0' + text.toUtf8();
}

std::optional<MessengerMessage> MessengerMessage::Parse(const QByteArray& bytes) {
    if (bytes.size() > kMaxDatagram)
        return std::nullopt;
    const qsizetype first = bytes.indexOf('\0');
    const qsizetype second = first < 0 ? -1 : bytes.indexOf('\0', first + 1);
    if (second < 0)
        return std::nullopt;
    QByteArray text = bytes.mid(second + 1);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    MessengerMessage message;
    message.sender = DecodeField(bytes.left(first));
    message.recipient = DecodeField(bytes.mid(first + 1, second - first - 1));
    message.text = DecodeField(text);
    return message;
}

QString MessengerMessage::DecodeField(const QByteArray& bytes) {
    // Stateless makes a sequence broken off at the end an error instead of a wait for more bytes,
    // so such a field also falls back to the code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    // One invalid sequence is enough to have the whole field read again byte by byte; byte 0x82,
    // for example, takes table entry 2.
    for (const char c : bytes) {
        const auto byte = quint8(c);
        text.append(byte < 0x80 ? QChar(byte) : QChar(kCp852[byte - 0x80]));
    }
    return text;
}

QString MessengerMessage::Limited(const QString& text) {
    if (text.size() <= kMaxTextLength)
        return text;
    QString cut = text.left(kMaxTextLength);
    // A high surrogate or CR in the last place may have lost its partner to the cut, so it goes
    // too and 127 units remain.
    if (cut.back().isHighSurrogate() || cut.endsWith(QLatin1Char('\r')))
        cut.chop(1);
    return cut;
}
