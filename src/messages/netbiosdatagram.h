#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One datagram of the NetBIOS datagram service (UDP 138): the fixed header, the source and destination names
// in their first-level encoding, and the user data (here an SMB mailslot write). Only single, unfragmented
// datagrams of the three data kinds are built and read.
class NetbiosDatagram {
public:
    enum Type : quint8 { DirectUnique = 0x10, DirectGroup = 0x11, Broadcast = 0x12 };
    static constexpr quint16 kPort = 138;
    // Message type, flags, id, source address and port, length, offset.
    static constexpr int kHeaderSize = 14;
    // Length byte, 32 encoded characters, the empty scope's terminating zero.
    static constexpr int kEncodedNameSize = 34;
    static constexpr int kNameLength = 15;
    // First fragment, no more to follow, sent by a broadcast node.
    static constexpr quint8 kFlagsFirstOnly = 0x02;
    // The workstation name every machine of a Windows network registers, unique or as a group member.
    static constexpr quint8 kWorkstationSuffix = 0x00;

    Type type = DirectUnique;
    quint16 id = 0;
    quint32 sourceIp = 0;
    quint16 sourcePort = kPort;
    QByteArray sourceName; // at most 15 bytes, without padding
    quint8 sourceSuffix = kWorkstationSuffix;
    QByteArray destinationName;
    quint8 destinationSuffix = kWorkstationSuffix;
    QByteArray userData;

    // The bytes on the wire. Names are cut to 15 bytes; "*" is the wildcard name (padded with zeros, not
    // blanks). Empty when the user data would not fit the length field.
    QByteArray Build() const;
    // Any bytes: nullopt unless they are a whole unfragmented datagram of one of the three data kinds whose
    // length field matches what follows the header.
    static std::optional<NetbiosDatagram> Parse(const QByteArray& bytes);

    // A computer or group name as NetBIOS writes it: upper case, at most 15 bytes, never half a character.
    static QByteArray NameOf(const QString& name);
    // The 34 bytes of a name without scope, and the reading of an encoded name (scope labels skipped) at
    // pos, which moves past it. The read name has its padding removed.
    static QByteArray EncodeName(const QByteArray& name, quint8 suffix);
    static std::optional<QByteArray> DecodeName(const QByteArray& bytes, int& pos, quint8& suffix);
};
