#pragma once

#include <QByteArray>
#include <optional>

// The user data of a mailslot datagram: an SMB transaction request whose setup words ask for a mailslot
// write (opcode 1, second class: unreliable, no answer), the mailslot's name and the message bytes.
class SmbMailslot {
public:
    static constexpr char kMessengerSlot[] = "\\MAILSLOT\\MESSNGR";
    static constexpr quint8 kCommandTransaction = 0x25;
    static constexpr int kHeaderSize = 32;
    // Word count 17 (14 parameter words and 3 setup words): the byte count follows at 67, the name at 69.
    static constexpr int kNameOffset = 69;
    static constexpr quint16 kOpcodeWrite = 1;
    static constexpr quint16 kClassUnreliable = 2;
    static constexpr quint32 kTimeoutMs = 1000;

    QByteArray mailslot; // "\MAILSLOT\..."
    QByteArray data;

    // Empty when the transaction would not fit its 16-bit counts.
    QByteArray Build() const;
    // nullopt unless the bytes are an SMB mailslot write whose name and data lie within them.
    static std::optional<SmbMailslot> Parse(const QByteArray& bytes);
};
