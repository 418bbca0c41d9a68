/*
 * Checks three nested wire formats byte for byte: a NUL-separated message, the SMB mailslot write
 * that carries it, and the NetBIOS datagram around that. The expected bytes come from helpers that
 * spell out hex and encoded names, and kMessage wrapped by Transaction() is the payload of the
 * full datagram. Build is compared with those bytes; Parse reads them and copies damaged in a
 * chosen spot. Offsets in the tables count from the start of the packet under test, so adding a
 * byte to a helper shifts the cases behind it.
 */
#include "messages/messengermessage.h"
#include "messages/netbiosdatagram.h"
#include "messages/smbmailslot.h"

#include <gtest/gtest.h>

namespace {

// The bytes of each layer written out by hand from the wire layout, so the builders are checked against
// the layout and not against themselves.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// First-level encoding of a 16-byte name: length 32, two letters per byte, empty scope.
QByteArray Encoded(const char* letters) {
    // One length byte, 32 letters and the closing zero make 34 bytes. The zero is added as a char,
    // because a NUL inside a C string would just end it.
    return '\x20' + QByteArray(letters) + '\0';
}

// The letters of the name's bytes, then a pad byte's letters for the rest of the 15, then the suffix 00.
QByteArray Encoded(const char* name, const char* pad) {
    // Each byte becomes two letters, 'A' plus its high half and 'A' plus its low half: 'P' is
    // 0x50, so F (5) and A (0).
    QByteArray letters = name;
    // Fifteen bytes take 30 letters. "PC1" brings 6, so its pad pair is added 12 times.
    while (letters.size() < 30)
        letters += pad;
    // The suffix brings the letters to 32. The sum goes on as a const char*, which keeps it whole
    // because it holds letters and no NUL.
    return Encoded(letters + "AA");
}

const QByteArray kPc1 = Encoded("FAEDDB", "CA");                   // "PC1", blanks
const QByteArray kPc2 = Encoded("FAEDDC", "CA");                   // "PC2"
// The wildcard is filled up with zero bytes where the other names take blanks, so a reader has to
// strip both kinds to get the plain names back.
const QByteArray kWildcard = Encoded("CK", "AA");                  // "*", zeros
const QByteArray kWorkgroup = Encoded("FHEPFCELEHFCEPFFFA", "CA"); // "WORKGROUP"

// The SMB transaction of a mailslot write of 19 bytes to \MAILSLOT\MESSNGR.
QByteArray Transaction(const QByteArray& data) {
    // The header takes 32 bytes. The word count is at 32, the 34 bytes of words start at 33, the
    // byte count is at 67, the name at 69 and its NUL at 86, so the data starts at 87, the 0x57
    // written below. SMB numbers are little-endian. The counts are fixed, so data of any other
    // length than 19 would not match them.
    return Hex("ff534d42"
               "25"
               "00000000"
               "00"
               "0000"
               "0000"
               "0000000000000000"
               "0000"
               "0000"
               "0000"
               "0000"
               "0000") +
           Hex("11" // 17 words
               "0000"
               "1300" // total parameter and data counts
               "0000"
               "0000"
               "00"
               "00" // max counts, reserved
               "0000"
               "e8030000"
               "0000" // flags, timeout 1000 ms, reserved
               "0000"
               "0000" // parameter count and offset
               "1300"
               "5700" // data count 19, data offset 87
               "03"
               "00" // three setup words
               "0100"
               "0000"
               "0200"    // write, priority 0, class 2
               "2500") + // 18 name bytes + 19 data bytes
           QByteArray("\\MAILSLOT\\MESSNGR") +
           '\0' + data;
}

// The explicit length keeps the embedded NULs, which would otherwise end the literal: 9 + 1 + 3 +
// 1 + 5 = 19.
const QByteArray kMessage = QByteArray("ana {PC1}\0PC2\0Salut", 19);

TEST(MessengerMessage, TheThreeFieldsGoOutWithoutAClosingNul) {
    // Two separators and no third: "ana {PC1}", "*" and "hi" come to 9 + 1 + 1 + 1 + 2 = 14 bytes.
    // Each of the Romanian letters takes two bytes in UTF-8.
    const struct {
        const char* name;
        MessengerMessage message;
        QByteArray bytes;
    } cases[] = {
        {"plain", {"ana {PC1}", "PC2", "Salut"}, kMessage},
        {"everybody", {"ana {PC1}", "*", "hi"}, QByteArray("ana {PC1}\0*\0hi", 14)},
        {"UTF-8 as it is",
         {u"\u0218tefan {PC}"_qs, "PC2", u"\u021ai"_qs},
         QByteArray("\xc8\x98tefan {PC}\0PC2\0\xc8\x9ai", 20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message.Build(), c.bytes) << c.name;
}

TEST(MessengerMessage, ReadingSplitsAtTheNulsAndEndsTheTextAtTheNextOne) {
    // Two NULs are the least a message needs: fewer give nothing, and two alone give three empty
    // fields. A third one ends the text and the rest is dropped. The last two cases are read as
    // OEM 852 and as UTF-8 with nothing in the call to say which; 0x8f cannot begin a UTF-8
    // character.
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
        QString sender, recipient, text;
    } cases[] = {
        {"as written", kMessage, true, "ana {PC1}", "PC2", "Salut"},
        {"a terminated text", QByteArray("a\0b\0text\0", 9), true, "a", "b", "text"},
        {"junk after the text's NUL", QByteArray("a\0b\0text\0junk", 13), true, "a", "b", "text"},
        {"empty fields", QByteArray("\0\0", 2), true, "", "", ""},
        {"no text", QByteArray("a\0b\0", 4), true, "a", "b", ""},
        {"one separator", QByteArray("a\0b", 3), false, {}, {}, {}},
        {"none", "abc", false, {}, {}, {}},
        {"empty", "", false, {}, {}, {}},
        {"OEM 852 from Windows",
         QByteArray("\x8f"
                    "a\0x\0\xe6\xeb\xa6\x9f",
                    9),
         true, u"\u0106a"_qs, "x", u"\u0160\u0170\u017d\u010d"_qs},
        {"UTF-8 from a copy of this program", QByteArray("\xc8\x98\0x\0\xc8\x9b", 7), true, u"\u0218"_qs, "x",
         u"\u021b"_qs},
    };
    for (const auto& c : cases) {
        const std::optional<MessengerMessage> message = MessengerMessage::Parse(c.bytes);
        ASSERT_EQ(message.has_value(), c.ok) << c.name;
        if (!message)
            continue;
        EXPECT_EQ(message->sender, c.sender) << c.name;
        EXPECT_EQ(message->recipient, c.recipient) << c.name;
        EXPECT_EQ(message->text, c.text) << c.name;
    }
    // Past what a reader takes, the datagram counts as empty.
    QByteArray longest = "a" + QByteArray(1, '\0') + "b" + QByteArray(1, '\0');
    // The two one-letter names and their NULs take 4 bytes, so the filling brings the whole to
    // exactly kMaxDatagram, which is still read. One byte more is refused.
    longest += QByteArray(MessengerMessage::kMaxDatagram - longest.size(), 'x');
    EXPECT_TRUE(MessengerMessage::Parse(longest).has_value());
    EXPECT_FALSE(MessengerMessage::Parse(longest + 'x').has_value());
}

TEST(MessengerMessage, TheTextIsCutTo128CharactersWithoutSplittingOne) {
    // Outside the basic plane, so this one character is two UTF-16 units in a QString.
    const QString smile = u"\U0001F600"_qs;
    // The limit counts UTF-16 units. 127 letters and the smile make 129, and a cut at 128 would
    // keep half the surrogate pair, so the result stops at 127. A CR LF on the same spot goes
    // whole too.
    const struct {
        const char* name;
        QString text;
        QString limited;
    } cases[] = {
        {"short", "abc", "abc"},
        {"exactly 128", QString(128, 'a'), QString(128, 'a')},
        {"129", QString(129, 'a'), QString(128, 'a')},
        {"a surrogate pair across the end", QString(127, 'a') + smile, QString(127, 'a')},
        {"a line break across the end", QString(127, 'a') + "\r\nb", QString(127, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessengerMessage::Limited(c.text), c.limited) << c.name;
}

TEST(SmbMailslot, AWriteIsATransactionWithThreeSetupWords) {
    SmbMailslot slot;
    slot.mailslot = SmbMailslot::kMessengerSlot;
    slot.data = kMessage;
    // The caller sets the slot name and the data; Build has to work out the counts, the data
    // offset and the name's closing NUL.
    EXPECT_EQ(slot.Build(), Transaction(kMessage));

    const std::optional<SmbMailslot> read = SmbMailslot::Parse(Transaction(kMessage));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mailslot, "\\MAILSLOT\\MESSNGR");
    EXPECT_EQ(read->data, kMessage);
}

TEST(SmbMailslot, ReadingRefusesWhatIsNotAWholeMailslotWrite) {
    const QByteArray good = Transaction(kMessage);
    // Overwrites as many bytes as it is given, so the packet keeps its length and the later
    // offsets stay put.
    const auto changed = [&good](int at, const QByteArray& bytes) {
        QByteArray out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // Positions: 55 data count, 57 data offset, 59 setup count, 61 first setup word, 67 byte
    // count. The data must lie behind the name and inside the packet: 0x14 (20) bytes from 87 end
    // at 107 in a packet of 106, and offset 0x46 (70) falls into the name. With padding the data
    // moves to 88 and shrinks to 18 bytes, so the total and the byte count of 37 still hold.
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
        QByteArray data;
    } cases[] = {
        {"as built", good, true, kMessage},
        {"padding between name and data", changed(55, Hex("12005800")).left(87) + 'p' + kMessage.left(18),
         true, kMessage.left(18)},
        {"other magic", changed(0, Hex("fe534d42")), false, {}},
        {"another command", changed(4, Hex("32")), false, {}},
        {"another word count", changed(32, Hex("10")), false, {}},
        {"two setup words", changed(59, Hex("02")), false, {}},
        {"a read, not a write", changed(61, Hex("0200")), false, {}},
        {"data past the end", changed(55, Hex("1400")), false, {}},
        {"data inside the name", changed(57, Hex("4600")), false, {}},
        {"byte count past the end", changed(67, Hex("ff00")), false, {}},
        {"cut inside the name", good.left(86), false, {}},
        {"a name that never ends", changed(67, Hex("1100")).left(86), false, {}},
        {"cut inside the header", good.left(40), false, {}},
        {"empty", {}, false, {}},
    };
    // For the name that never ends, the byte count is lowered to 17 along with the cut at 86. It
    // then fits the packet, so the byte count cannot be what gets it refused.
    for (const auto& c : cases) {
        const std::optional<SmbMailslot> read = SmbMailslot::Parse(c.bytes);
        ASSERT_EQ(read.has_value(), c.ok) << c.name;
        if (read) {
            EXPECT_EQ(read->data, c.data) << c.name;
        }
    }
}

TEST(NetbiosDatagram, TheHeaderNamesAndUserDataFollowTheLayout) {
    const QByteArray smb = Transaction(kMessage);
    // 34 + 34 + 106 bytes after the header.
    const QByteArray header = Hex("02"
                                  "1234"
                                  "0a4e0001"
                                  "008a"
                                  "00ae"
                                  "0000");
    // The type byte is missing from the header because each case puts its own in front. Flags 02
    // mean first fragment and none to follow; the length 0xae is 174 and leaves out the 14 header
    // bytes. Numbers here are big-endian, unlike those of the SMB payload.
    const struct {
        const char* name;
        NetbiosDatagram::Type type;
        QByteArray destination;
        QByteArray bytes;
    } cases[] = {
        {"to one computer", NetbiosDatagram::DirectUnique, "PC2", Hex("10") + header + kPc1 + kPc2 + smb},
        {"to a workgroup", NetbiosDatagram::DirectGroup, "WORKGROUP",
         Hex("11") + header + kPc1 + kWorkgroup + smb},
        {"to everybody", NetbiosDatagram::Broadcast, "*", Hex("12") + header + kPc1 + kWildcard + smb},
    };
    for (const auto& c : cases) {
        NetbiosDatagram datagram;
        datagram.type = c.type;
        datagram.id = 0x1234;
        datagram.sourceIp = 0x0a4e0001;
        datagram.sourcePort = 138;
        datagram.sourceName = "PC1";
        datagram.destinationName = c.destination;
        datagram.userData = smb;
        // Compared as hex text, so a mismatch prints readably. The suffixes were left at their
        // defaults, which must encode as AA to match.
        EXPECT_EQ(datagram.Build().toHex(), c.bytes.toHex()) << c.name;

        const std::optional<NetbiosDatagram> read = NetbiosDatagram::Parse(c.bytes);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->type, c.type) << c.name;
        EXPECT_EQ(read->id, 0x1234) << c.name;
        EXPECT_EQ(read->sourceIp, 0x0a4e0001u) << c.name;
        EXPECT_EQ(read->sourcePort, 138) << c.name;
        EXPECT_EQ(read->sourceName, "PC1") << c.name;
        EXPECT_EQ(read->destinationName, c.destination) << c.name;
        EXPECT_EQ(read->destinationSuffix, 0) << c.name;
        EXPECT_EQ(read->userData, smb) << c.name;
    }
}

TEST(NetbiosDatagram, ReadingRefusesFragmentsOtherKindsAndBadNames) {
    // The length 0x47 is 71: two names of 34 bytes and 3 of user data. The names start at 14 and
    // 48, the data at 82.
    const QByteArray good = Hex("1002"
                                "1234"
                                "0a4e0001"
                                "008a"
                                "0047"
                                "0000") +
                            kPc1 + kPc2 + "abc";
    const auto changed = [&good](int at, const QByteArray& bytes) {
        QByteArray out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // A scope label after the destination name is read past; its length counts.
    QByteArray scoped = kPc2;
    // Index 33 is the name's closing zero, so the label lands in front of it. The four extra bytes
    // raise the length field of that case from 0x47 to 0x4b.
    scoped.insert(33, QByteArray("\x03"
                                 "lan",
                                 4));
    // The length must equal what follows the header, so 0x48 and 0x46 both fail, while 0x44 (68)
    // passes once the packet is cut to 82 bytes. In the flags, bit 1 means more fragments and bit
    // 2 the first one: 03 and 00 fail, and 0a merely adds node-type bits. Position 47 is the first
    // name's closing zero, where 0x40 would start a label of 64 bytes, one over the limit.
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
        QByteArray userData;
    } cases[] = {
        {"whole", good, true, "abc"},
        {"an M node's flags", changed(1, Hex("0a")), true, "abc"},
        {"with a scope",
         Hex("1002"
             "1234"
             "0a4e0001"
             "008a"
             "004b"
             "0000") +
             kPc1 + scoped + "abc",
         true, "abc"},
        {"no user data", changed(10, Hex("0044")).left(82), true, ""},
        {"more fragments follow", changed(1, Hex("03")), false, {}},
        {"not the first fragment", changed(1, Hex("00")), false, {}},
        {"an offset", changed(12, Hex("0010")), false, {}},
        {"a query, not data", changed(0, Hex("14")), false, {}},
        {"an error datagram", changed(0, Hex("13")), false, {}},
        {"length too long", changed(10, Hex("0048")), false, {}},
        {"length too short", changed(10, Hex("0046")), false, {}},
        {"a name of other length", changed(14, Hex("1f")), false, {}},
        {"a letter past P", changed(15, "Q"), false, {}},
        {"a label too long for a scope", changed(47, Hex("40")), false, {}},
        {"the scope never ends",
         Hex("1002"
             "1234"
             "0a4e0001"
             "008a"
             "0023"
             "0000") +
             kPc1.left(33) + Hex("01") + "x",
         false,
         {}},
        {"header only", good.left(14), false, {}},
        {"short", good.left(13), false, {}},
    };
    // The unending scope has a correct length, 33 + 1 + 1 = 35 (0x23), so its refusal has to come
    // from walking the labels past the end.
    for (const auto& c : cases) {
        const std::optional<NetbiosDatagram> read = NetbiosDatagram::Parse(c.bytes);
        ASSERT_EQ(read.has_value(), c.ok) << c.name;
        if (read) {
            EXPECT_EQ(read->userData, c.userData) << c.name;
        }
    }
}

TEST(NetbiosDatagram, NamesAreUpperCaseAndAtMostFifteenBytes) {
    // The limit is on UTF-8 bytes. Fourteen letters and a two-byte one make 16, and a cut at 15
    // would leave half a character, so the last letter goes whole and 14 remain.
    const struct {
        const char* name;
        QString computer;
        QByteArray netbios;
    } cases[] = {
        {"short", "host-a", "HOST-A"},
        {"fifteen", "abcdefghijklmno", "ABCDEFGHIJKLMNO"},
        {"longer", "abcdefghijklmnopq", "ABCDEFGHIJKLMNO"},
        {"a two-byte letter at the cut", QString(14, 'a') + u"\u0219"_qs, QByteArray(14, 'A')},
        {"two-byte letters", u"\u0219\u021b"_qs, "\xc8\x98\xc8\x9a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetbiosDatagram::NameOf(c.computer), c.netbios) << c.name;
    // Names longer than 15 bytes never reach the wire longer.
    int pos = 0;
    // Preset to a value the name does not carry, so the check below shows that DecodeName wrote
    // it.
    quint8 suffix = 0xff;
    // Seventeen letters are cut to 15, which leaves the sixteenth byte to the suffix.
    const QByteArray encoded = NetbiosDatagram::EncodeName("ABCDEFGHIJKLMNOPQ", 0x03);
    EXPECT_EQ(encoded.size(), NetbiosDatagram::kEncodedNameSize);
    EXPECT_EQ(NetbiosDatagram::DecodeName(encoded, pos, suffix), QByteArray("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(suffix, 0x03);
    // The position ends behind the closing zero, where the next name of a packet would start.
    EXPECT_EQ(pos, NetbiosDatagram::kEncodedNameSize);
}

} // namespace
