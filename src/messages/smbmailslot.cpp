#include "messages/smbmailslot.h"

#include <QtEndian>

namespace {

constexpr int kWordCount = 17;
constexpr int kSetupCount = 3;
constexpr int kMaxNameLength = 255;
// Offsets of the transaction's words from the start of the SMB header.
constexpr int kWordCountAt = 32;
constexpr int kDataCountAt = 55;
constexpr int kDataOffsetAt = 57;
constexpr int kSetupCountAt = 59;
constexpr int kOpcodeAt = 61;
constexpr int kByteCountAt = 67;

void Put16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void Put32(QByteArray& out, quint32 value) {
    Put16(out, quint16(value & 0xFFFF));
    Put16(out, quint16(value >> 16));
}

quint16 Read16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

QByteArray SmbMailslot::Build() const {
    const qsizetype dataOffset = kNameOffset + mailslot.size() + 1;
    if (dataOffset + data.size() > 0xFFFF)
        return {};
    const auto dataCount = quint16(data.size());
    QByteArray out;
    out.reserve(dataOffset + data.size());
    out.append("\xFFSMB", 4);
    out.append(char(kCommandTransaction));
    // Status, flags, flags2, process id high, security features, reserved, tree, process, user and
    // multiplex ids: all zero in a mailslot datagram.
    out.append(QByteArray(kHeaderSize - 5, '\0'));
    out.append(char(kWordCount));
    Put16(out, 0);         // total parameter count
    Put16(out, dataCount); // total data count
    Put16(out, 0);         // max parameter count
    Put16(out, 0);         // max data count
    out.append('\0');      // max setup count
    out.append('\0');      // reserved
    Put16(out, 0);         // flags
    Put32(out, kTimeoutMs);
    Put16(out, 0); // reserved
    Put16(out, 0); // parameter count
    Put16(out, 0); // parameter offset
    Put16(out, dataCount);
    Put16(out, quint16(dataOffset));
    out.append(char(kSetupCount));
    out.append('\0'); // reserved
    Put16(out, kOpcodeWrite);
    Put16(out, 0); // priority
    Put16(out, kClassUnreliable);
    Put16(out, quint16(mailslot.size() + 1 + data.size()));
    out += mailslot;
    out.append('\0');
    out += data;
    return out;
}

std::optional<SmbMailslot> SmbMailslot::Parse(const QByteArray& bytes) {
    if (bytes.size() < kNameOffset || !bytes.startsWith("\xFFSMB") ||
        quint8(bytes[4]) != kCommandTransaction || quint8(bytes[kWordCountAt]) != kWordCount ||
        quint8(bytes[kSetupCountAt]) != kSetupCount || Read16(bytes, kOpcodeAt) != kOpcodeWrite)
        return std::nullopt;
    const int byteCount = Read16(bytes, kByteCountAt);
    if (kNameOffset + byteCount > bytes.size())
        return std::nullopt;
    const qsizetype nameEnd = bytes.indexOf('\0', kNameOffset);
    if (nameEnd < 0 || nameEnd - kNameOffset > kMaxNameLength || nameEnd >= kNameOffset + byteCount)
        return std::nullopt;
    const int dataCount = Read16(bytes, kDataCountAt);
    const int dataOffset = Read16(bytes, kDataOffsetAt);
    // The data follows the name (padding allowed) and ends within the bytes counted.
    if (dataOffset <= nameEnd || dataOffset + dataCount > kNameOffset + byteCount)
        return std::nullopt;
    SmbMailslot slot;
    slot.mailslot = bytes.mid(kNameOffset, nameEnd - kNameOffset);
    slot.data = bytes.mid(dataOffset, dataCount);
    return slot;
}
