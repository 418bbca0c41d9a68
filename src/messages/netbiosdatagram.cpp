/*
 * Writes and reads single NetBIOS datagrams: a 14-byte header, two encoded names and the user
 * data, with numbers in big-endian order. Build encodes both names first, because the header's
 * length field counts them along with the data. Parse checks the header before it touches the
 * names, then lets DecodeName move one shared position over the source and the destination;
 * whatever lies behind that position is the user data. NameOf prepares a readable name for
 * EncodeName, which would otherwise cut at a bare byte count.
 */
#include "messages/netbiosdatagram.h"

#include <QtEndian>

namespace {

constexpr int kRawNameSize = 16;
constexpr int kMaxLabel = 63;
// A whole encoded name, scope included, is at most 255 bytes.
constexpr int kMaxEncodedName = 255;

void PutBigEndian16(QByteArray& out, quint16 value) {
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

// Reads two bytes without a bounds check, so the caller must know they are there; Parse tests the
// header size first.
quint16 BigEndian16(const QByteArray& bytes, int at) {
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

} // namespace

QByteArray NetbiosDatagram::NameOf(const QString& name) {
    const QString upper = name.toUpper();
    QByteArray bytes;
    for (qsizetype i = 0; i < upper.size();) {
        // A surrogate pair is one character.
        const qsizetype length = upper[i].isHighSurrogate() && i + 1 < upper.size() ? 2 : 1;
        const QByteArray character = upper.mid(i, length).toUtf8();
        // The limit counts UTF-8 bytes, not characters: after 14 bytes a two-byte character no
        // longer fits, and the name ends there rather than with half of it.
        if (bytes.size() + character.size() > kNameLength)
            break;
        bytes += character;
        i += length;
    }
    return bytes;
}

QByteArray NetbiosDatagram::EncodeName(const QByteArray& name, quint8 suffix) {
    QByteArray raw = name.left(kNameLength);
    // The wildcard is padded with zeros, every other name with blanks.
    raw = raw.leftJustified(kNameLength, raw == "*" ? '\0' : ' ');
    raw.append(char(suffix));
    QByteArray out;
    out.reserve(kEncodedNameSize);
    out.append(char(2 * kRawNameSize));
    // Each byte becomes two letters, high half first, counted from 'A': 0x41 gives 4 and 1, so
    // "EB". The 16 raw bytes thus fill 32.
    for (const char c : raw) {
        const auto byte = quint8(c);
        out.append(char('A' + (byte >> 4)));
        out.append(char('A' + (byte & 0x0F)));
    }
    out.append('\0');
    return out;
}

std::optional<QByteArray> NetbiosDatagram::DecodeName(const QByteArray& bytes, int& pos, quint8& suffix) {
    const int start = pos;
    // Asks for one byte more than the 33 read below, because at least the terminating zero must
    // follow the letters.
    if (pos + 1 + 2 * kRawNameSize >= bytes.size() || quint8(bytes[pos]) != 2 * kRawNameSize)
        return std::nullopt;
    QByteArray raw;
    raw.reserve(kRawNameSize);
    for (int i = 0; i < kRawNameSize; ++i) {
        const int high = quint8(bytes[pos + 1 + 2 * i]) - 'A';
        const int low = quint8(bytes[pos + 2 + 2 * i]) - 'A';
        if (high < 0 || high > 15 || low < 0 || low > 15)
            return std::nullopt;
        raw.append(char(high << 4 | low));
    }
    pos += 1 + 2 * kRawNameSize;
    // Scope labels follow until the zero length; their text does not matter here.
    while (true) {
        if (pos >= bytes.size())
            return std::nullopt;
        const int label = quint8(bytes[pos]);
        if (label == 0)
            break;
        if (label > kMaxLabel)
            return std::nullopt;
        // A label is at least one byte long here, so the position moves on in each round and the
        // loop must end.
        pos += 1 + label;
        if (pos - start > kMaxEncodedName)
            return std::nullopt;
    }
    ++pos;
    // The suffix is the 16th byte and has to be taken before the truncation removes it.
    suffix = quint8(raw[kNameLength]);
    raw.truncate(kNameLength);
    while (raw.endsWith(' ') || raw.endsWith('\0'))
        raw.chop(1);
    return raw;
}

QByteArray NetbiosDatagram::Build() const {
    const QByteArray source = EncodeName(sourceName, sourceSuffix);
    const QByteArray destination = EncodeName(destinationName, destinationSuffix);
    const qsizetype length = source.size() + destination.size() + userData.size();
    // Two names of 34 bytes leave room for 65467 bytes of user data; one more and the 16-bit
    // length would wrap around.
    if (length > 0xFFFF)
        return {};
    QByteArray out;
    out.reserve(kHeaderSize + length);
    out.append(char(type));
    out.append(char(kFlagsFirstOnly));
    PutBigEndian16(out, id);
    PutBigEndian16(out, quint16(sourceIp >> 16));
    PutBigEndian16(out, quint16(sourceIp & 0xFFFF));
    PutBigEndian16(out, sourcePort);
    PutBigEndian16(out, quint16(length));
    PutBigEndian16(out, 0); // packet offset: the only fragment
    out += source;
    out += destination;
    out += userData;
    return out;
}

std::optional<NetbiosDatagram> NetbiosDatagram::Parse(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    const auto type = quint8(bytes[0]);
    if (type != DirectUnique && type != DirectGroup && type != Broadcast)
        return std::nullopt;
    // A fragment (more to follow, or not the first) cannot be a whole mailslot write.
    const auto flags = quint8(bytes[1]);
    if ((flags & 0x01) || !(flags & 0x02) || BigEndian16(bytes, 12) != 0)
        return std::nullopt;
    // The length leaves out the header: 100 bytes of data with two plain names give 168 in the
    // field and 182 in all. Both missing and surplus bytes are refused.
    if (BigEndian16(bytes, 10) != bytes.size() - kHeaderSize)
        return std::nullopt;
    NetbiosDatagram datagram;
    datagram.type = Type(type);
    datagram.id = BigEndian16(bytes, 2);
    // The cast comes before the shift so that a high half from 0x8000 up does not run into the
    // sign bit of an int.
    datagram.sourceIp = quint32(BigEndian16(bytes, 4)) << 16 | BigEndian16(bytes, 6);
    datagram.sourcePort = BigEndian16(bytes, 8);
    int pos = kHeaderSize;
    const std::optional<QByteArray> source = DecodeName(bytes, pos, datagram.sourceSuffix);
    if (!source)
        return std::nullopt;
    const std::optional<QByteArray> destination = DecodeName(bytes, pos, datagram.destinationSuffix);
    if (!destination)
        return std::nullopt;
    datagram.sourceName = *source;
    datagram.destinationName = *destination;
    datagram.userData = bytes.mid(pos);
    return datagram;
}
