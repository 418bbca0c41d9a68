#include "net/envelope.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <vector>

namespace {

using EnvelopeInternal::BlowfishEncryptBlock;
using EnvelopeInternal::DecodeBase64Lax;

QByteArray AllByteValues() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

bool IsUpperHex(const QByteArray& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// ---- SHA-1
// -------------------------------------------------------------------------------------------------

TEST(Sha1Hex, PublishedVectorsInUpperCaseHex) {
    const struct {
        QByteArray input;
        const char* digest;
    } cases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {QByteArray(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha1Hex(c.input), QByteArray(c.digest)) << c.input.left(20).constData();
}

// ---- Blowfish block function ----------------------------------------------------------------------------

TEST(Blowfish, EricYoungEcbVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            BlowfishEncryptBlock(QByteArray::fromHex(c.key), QByteArray::fromHex(c.plain)).toHex().toUpper(),
            QByteArray(c.cipher))
            << c.key;
    }
}

// The same plaintext under the first 1..24 bytes of one key; 20 bytes is the length the envelope uses.
TEST(Blowfish, VariableKeyLengthVectors) {
    const QByteArray key = QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const QByteArray plain = QByteArray::fromHex("FEDCBA9876543210");
    const char* expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
        "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
        "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
        "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (int length = 1; length <= 24; ++length) {
        EXPECT_EQ(BlowfishEncryptBlock(key.left(length), plain).toHex().toUpper(),
                  QByteArray(expected[length - 1]))
            << "key length " << length;
    }
}

// SHA-1("20558") is a key whose S-boxes repeat an entry, which some libraries flag as weak. Such keys come out of
// random salts now and then and must still encrypt normally; the answer was checked against OpenSSL's
// BF_set_key.
TEST(Blowfish, WeakKeyStillEncrypts) {
    const QByteArray key = QByteArray::fromHex(Sha1Hex("20558"));
    EXPECT_EQ(BlowfishEncryptBlock(key, QByteArray(8, '\0')).toHex().toUpper(),
              QByteArray("BE612623E160FFEB"));
}

TEST(Blowfish, RejectsWrongSizes) {
    EXPECT_TRUE(BlowfishEncryptBlock({}, QByteArray(8, '\0')).isEmpty());
    EXPECT_TRUE(BlowfishEncryptBlock(QByteArray(57, 'k'), QByteArray(8, '\0')).isEmpty());
    EXPECT_TRUE(BlowfishEncryptBlock(QByteArray(20, 'k'), QByteArray(7, '\0')).isEmpty());
}

// ---- Scrambler -------------------------------------------------------------------------------------------

TEST(Scramble, KnownOutputPinsTheInitialValue) {
    // Derived by hand-running the algorithm (Python) with initial value 0xC35A; a change of the constant
    // makes every peer deaf to the others, so it must show up here.
    const QByteArray text("VelkChat\0\x80\xff", 11);
    const QByteArray scrambled = QByteArray::fromHex("95A6A8AE86AEA6B3C84936");
    EXPECT_EQ(kScrambleInitialValue, 0xC35A);
    EXPECT_EQ(Scramble(text), scrambled);
    EXPECT_EQ(Unscramble(scrambled), text);
}

TEST(Scramble, RoundTripsEveryByteValue) {
    const QByteArray all = AllByteValues();
    for (quint16 initial : {kScrambleInitialValue, quint16{0}, quint16{0x00FF}, quint16{0xFFFF}}) {
        const QByteArray scrambled = Scramble(all, initial);
        EXPECT_EQ(scrambled.size(), all.size());
        EXPECT_NE(scrambled, all) << initial;
        EXPECT_EQ(Unscramble(scrambled, initial), all) << initial;
    }
    EXPECT_TRUE(Scramble({}).isEmpty());
}

// The running key absorbs the scrambled byte in both directions, so unscrambling is not a second scramble.
TEST(Scramble, DirectionsDiffer) {
    const QByteArray text("abcdef");
    EXPECT_NE(Scramble(Scramble(text)), text);
    EXPECT_NE(Unscramble(text), Scramble(text));
}

// ---- Envelope --------------------------------------------------------------------------------------------

// Known answers computed outside this code base, twice: by a Python script using hashlib and a Blowfish
// written from scratch (its tables computed from pi, checked against the vectors above), and by a C program
// using OpenSSL's SHA1, BF_set_key with all 20 bytes and BF_ecb_encrypt for the CFB-8 steps, with
// EVP_EncodeBlock. Both gave these strings.
struct KnownEnvelope {
    QByteArray plaintext;
    QByteArray keyText;
    QByteArray salt1;
    QByteArray salt2;
    QByteArray envelope;
};

std::vector<KnownEnvelope> KnownEnvelopes() {
    return {
        {"Hello, peers!", "KLUDpine", "1A2B3C4D", "5E6F7081", "1A2B3C4Dr3/XVyqUBGClvlnskg==5E6F7081"},
        // Bytes that a text conversion would damage: NUL, 0x80, 0xFF, CR, LF.
        {QByteArray::fromHex("0080FF7F0A0DE901").repeated(5), "sorbelina", "00000000", "FFFFFFFF",
         "00000000ZB1eQVfNyMX5IjEkDd33XkON+OLadaH1wdsPDBhRQVGSBrSJ/BZ7mQ==FFFFFFFF"},
        {"Z", "sorbelina0123456789ABC", "DEADBEEF", "C0FFEE00", "DEADBEEFgQ==C0FFEE00"},
        {"", "KLUDpine", "ABCDEF01", "23456789", "ABCDEF0123456789"},
        // These salts give a key some libraries call weak (found by search); it must behave like any other key.
        {"weak key, same cipher", "KLUDpine", "00000000", "00001746",
         "00000000AFEMjnbmFW5ztTuPgmQ8rQsmpCpH00001746"},
    };
}

TEST(Envelope, KnownAnswersFromFixedSalts) {
    for (const KnownEnvelope& k : KnownEnvelopes()) {
        EXPECT_EQ(SealEnvelopeWithSalts(k.plaintext, k.keyText, k.salt1, k.salt2), k.envelope)
            << k.envelope.data();
        EXPECT_EQ(OpenEnvelope(k.envelope, k.keyText), k.plaintext) << k.envelope.data();
    }
}

TEST(Envelope, LayoutAndPaddingByLength) {
    const struct {
        int length;
        int base64Length;
        int padding;
    } cases[] = {{0, 0, 0}, {1, 4, 2}, {2, 4, 1}, {3, 4, 0}, {4, 8, 2}, {300, 400, 0}};
    for (const auto& c : cases) {
        const QByteArray plaintext(c.length, 'x');
        const QByteArray envelope = SealEnvelope(plaintext, "KLUDpine");
        ASSERT_EQ(envelope.size(), 16 + c.base64Length) << c.length;
        EXPECT_TRUE(IsUpperHex(envelope.left(8))) << envelope.constData();
        EXPECT_TRUE(IsUpperHex(envelope.right(8))) << envelope.constData();
        const QByteArray middle = envelope.mid(8, c.base64Length);
        EXPECT_EQ(middle.count('='), c.padding) << middle.constData();
        EXPECT_EQ(OpenEnvelope(envelope, "KLUDpine"), plaintext);
    }
}

TEST(Envelope, FreshSaltsEverySeal) {
    const QByteArray plaintext("the same line twice");
    const QByteArray first = SealEnvelope(plaintext, "sorbelina");
    const QByteArray second = SealEnvelope(plaintext, "sorbelina");
    EXPECT_NE(first, second);
    EXPECT_EQ(OpenEnvelope(first, "sorbelina"), plaintext);
    EXPECT_EQ(OpenEnvelope(second, "sorbelina"), plaintext);
}

TEST(Envelope, WrongKeyGivesSameLengthGarbage) {
    const QByteArray plaintext = AllByteValues();
    const QByteArray envelope = SealEnvelope(plaintext, "KLUDpine");
    for (const QByteArray& wrong : {QByteArray("sorbelina"), QByteArray("KLUDpinf"), QByteArray()}) {
        const QByteArray opened = OpenEnvelope(envelope, wrong);
        EXPECT_EQ(opened.size(), plaintext.size()) << wrong.constData();
        EXPECT_NE(opened, plaintext) << wrong.constData();
    }
}

// The sending and receiving path of one frame in broadcast mode.
TEST(Envelope, ScrambledFrameSurvivesTheWholePath) {
    const QByteArray frame = AllByteValues().repeated(3);
    const QByteArray wire = SealEnvelope(Scramble(frame), "KLUDpine");
    for (char c : wire)
        ASSERT_TRUE(c > ' ' && c < 127) << "not printable ASCII";
    EXPECT_EQ(Unscramble(OpenEnvelope(wire, "KLUDpine")), frame);
}

// Foreign or damaged text: garbage, never a crash or an out-of-bounds read (the sanitizer build checks that).
TEST(Envelope, ForeignTextOpensToGarbageOfBoundedLength) {
    const struct {
        QByteArray envelope;
        qsizetype length;
    } cases[] = {
        {"", 0},
        {"A", 0},
        {"0123456789ABCDE", 0},        // 15: the salts share what there is
        {"0123456789ABCDEF", 0},       // 16: empty middle
        {"01234567TWFu89ABCDE", 0},    // 19: middle shorter than the 8 characters of salt 2
        {"01234567TWFuTW89ABCDEF", 3}, // a partial group is ignored
        {"01234567TWFu89ABCDEF", 3},   // one whole group
        {"01234567TW==89ABCDEF", 1},
        {"01234567TWE=89ABCDEF", 2},
        {"01234567\x01\xff\x80 89ABCDEF", 3}, // junk characters still count
        {QByteArray(1001, '='), 984 / 4},
        {QByteArray(4000, '\0'), (4000 - 16) / 4 * 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenEnvelope(c.envelope, "KLUDpine").size(), c.length)
            << c.envelope.left(24).toHex().constData();
}

// ---- Lax Base64 ------------------------------------------------------------------------------------------

TEST(EnvelopeBase64, LaxDecoding) {
    const struct {
        QByteArray text;
        QByteArray bytes;
    } cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFuTQ", "Man"}, // trailing partial group ignored
        {"TWF", ""},
        {"TQ==TWFu", "MMan"},          // padding shortens its own group only
        {"****", QByteArray(3, '\0')}, // outside the alphabet: 0
        {"T*Fu", QByteArray::fromHex("4C016E")},
        {"====", QByteArray(1, '\0')},
        {"+/+/", QByteArray::fromHex("FBFFBF")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBase64Lax(c.text), c.bytes) << c.text.constData();
}

TEST(EnvelopeBase64, DecodesWhatSealingEncodes) {
    const QByteArray all = AllByteValues();
    for (int length = 0; length <= 9; ++length)
        EXPECT_EQ(DecodeBase64Lax(all.left(length).toBase64()), all.left(length)) << length;
    EXPECT_EQ(DecodeBase64Lax(all.toBase64()), all);
}

// ---- Salts -----------------------------------------------------------------------------------------------

TEST(EnvelopeSalt, UpperCaseHexOfTheAskedLength) {
    for (int n : {8, 13, 40}) {
        const QByteArray salt = RandomSalt(n);
        EXPECT_EQ(salt.size(), n);
        EXPECT_TRUE(IsUpperHex(salt)) << salt.constData();
    }
    EXPECT_TRUE(RandomSalt(0).isEmpty());
    EXPECT_EQ(RandomSalt(41).size(), 40);
}

TEST(EnvelopeSalt, DrawsVary) {
    const QByteArray first = RandomSalt(13);
    bool differed = false;
    for (int i = 0; i < 8 && !differed; ++i)
        differed = RandomSalt(13) != first;
    EXPECT_TRUE(differed);
}

} // namespace
