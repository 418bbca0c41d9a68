#include "net/envelope.h"

#include <QByteArrayView>
#include <QRandomGenerator>

// OpenSSL 3 deprecates its low-level SHA-1 and Blowfish calls. They stay because BF_set_key is the fastest
// key schedule on offer and the schedule dominates a datagram's cost; the EVP layer would add a fetch and
// an allocation per datagram.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <initializer_list>

namespace {

constexpr int kSaltLength = 8;
constexpr quint32 kSaltRange = 987654321;
constexpr qsizetype kBlock = BF_BLOCK;
// BF_set_key would take up to 72 bytes, but the cipher is defined for 56 at most.
constexpr qsizetype kMaxKeyBytes = 56;

// Unlike memset, OPENSSL_cleanse is never dropped as a dead store, so key material really leaves memory.
void Wipe(void* data, size_t size) {
    OPENSSL_cleanse(data, size);
}

const unsigned char* Bytes(QByteArrayView bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// SHA-1 over the parts in order. Low-level calls on purpose: in OpenSSL 3, SHA1() and EVP_Digest fetch the
// algorithm on every call, six to nine times the cost of hashing a salted key text.
void Sha1(std::initializer_list<QByteArrayView> parts, unsigned char (&digest)[SHA_DIGEST_LENGTH]) {
    SHA_CTX hash;
    SHA1_Init(&hash);
    for (QByteArrayView part : parts)
        SHA1_Update(&hash, part.data(), static_cast<size_t>(part.size()));
    SHA1_Final(digest, &hash);
    // The context still holds the last input block, which may contain the key text.
    Wipe(&hash, sizeof hash);
}

// BF_LONG is a macro for a multi-word type name, unusable in a functional cast.
using Word = BF_LONG;

// BF_encrypt works on two 32-bit words holding the block's bytes in big-endian order.
Word LoadBigEndian(const unsigned char* p) {
    return Word{p[0]} << 24 | Word{p[1]} << 16 | Word{p[2]} << 8 | Word{p[3]};
}
void StoreBigEndian(Word word, unsigned char* p) {
    p[0] = static_cast<unsigned char>(word >> 24);
    p[1] = static_cast<unsigned char>(word >> 16);
    p[2] = static_cast<unsigned char>(word >> 8);
    p[3] = static_cast<unsigned char>(word);
}

// The cipher state of one datagram: key from SHA-1 (salt 1 + key text + salt 2), shift register started at
// the encryption of a zero block. BF_set_key has no weak-key check, which is right here: the peer keys such
// salts like any other. Wiped on destruction; nothing survives the call that made it.
class EnvelopeCipher {
public:
    EnvelopeCipher(QByteArrayView salt1, QByteArrayView keyText, QByteArrayView salt2) {
        unsigned char key[SHA_DIGEST_LENGTH];
        Sha1({salt1, keyText, salt2}, key);
        BF_set_key(&m_key, sizeof key, key);
        Wipe(key, sizeof key);

        m_register[0] = m_register[1] = 0;
        BF_encrypt(m_register, &m_key);
    }
    ~EnvelopeCipher() {
        Wipe(&m_key, sizeof m_key);
        Wipe(m_register, sizeof m_register);
        Wipe(m_keystream, sizeof m_keystream);
    }
    EnvelopeCipher(const EnvelopeCipher&) = delete;
    EnvelopeCipher& operator=(const EnvelopeCipher&) = delete;

    // CFB-8: one block encryption per byte; the register always takes in the ciphertext byte.
    void Encrypt(char* data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<Word>(static_cast<quint8>(data[i]) ^ NextKeystreamByte());
            data[i] = static_cast<char>(c);
            Shift(c);
        }
    }
    void Decrypt(char* data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = Word{static_cast<quint8>(data[i])};
            data[i] = static_cast<char>(c ^ NextKeystreamByte());
            Shift(c);
        }
    }

private:
    // The first byte of the encrypted register, i.e. the top byte of its first word.
    Word NextKeystreamByte() {
        m_keystream[0] = m_register[0];
        m_keystream[1] = m_register[1];
        BF_encrypt(m_keystream, &m_key);
        return m_keystream[0] >> 24;
    }
    // The register moves one byte towards the front; Word may be wider than 32 bits, hence the masks.
    void Shift(Word cipherByte) {
        m_register[0] = (m_register[0] << 8 | m_register[1] >> 24) & 0xFFFFFFFFu;
        m_register[1] = (m_register[1] << 8 | cipherByte) & 0xFFFFFFFFu;
    }

    BF_KEY m_key;
    Word m_register[2];
    Word m_keystream[2] = {};
};

// Characters outside the alphabet (and "=") count as 0: foreign text decodes to garbage, never to an error.
constexpr std::array<quint8, 256> kBase64Values = [] {
    std::array<quint8, 256> values{};
    for (int i = 0; i < 26; ++i) {
        values['A' + i] = static_cast<quint8>(i);
        values['a' + i] = static_cast<quint8>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<quint8>(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    return values;
}();

QByteArray DecodeLax(QByteArrayView text) {
    const qsizetype groups = text.size() / 4;
    QByteArray out;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const char* q = text.data() + g * 4;
        const auto value = [q](int i) { return quint32{kBase64Values[static_cast<quint8>(q[i])]}; };
        const quint32 bits = value(0) << 18 | value(1) << 12 | value(2) << 6 | value(3);
        out.append(static_cast<char>(bits >> 16));
        if (q[3] == '=' && q[2] == '=')
            continue;
        out.append(static_cast<char>(bits >> 8));
        if (q[3] == '=')
            continue;
        out.append(static_cast<char>(bits));
    }
    return out;
}

} // namespace

QByteArray Scramble(const QByteArray& text, quint16 initialValue) {
    QByteArray out(text.size(), Qt::Uninitialized);
    quint16 k = initialValue;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<quint8>(static_cast<quint8>(text[i]) ^ (k >> 8));
        out[i] = static_cast<char>(c);
        k = static_cast<quint16>(k + c);
    }
    return out;
}

QByteArray Unscramble(const QByteArray& text, quint16 initialValue) {
    QByteArray out(text.size(), Qt::Uninitialized);
    quint16 k = initialValue;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<quint8>(text[i]);
        out[i] = static_cast<char>(c ^ (k >> 8));
        k = static_cast<quint16>(k + c);
    }
    return out;
}

QByteArray Sha1Hex(const QByteArray& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    Sha1({text}, digest);
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex().toUpper();
}

QByteArray RandomSalt(int n) {
    const quint32 r = QRandomGenerator::global()->bounded(kSaltRange);
    return Sha1Hex(QByteArray::number(r)).left(qBound(0, n, 2 * SHA_DIGEST_LENGTH));
}

QByteArray SealEnvelope(const QByteArray& plaintext, const QByteArray& keyText) {
    const QByteArray salt1 = RandomSalt(kSaltLength);
    const QByteArray salt2 = RandomSalt(kSaltLength);
    return SealEnvelopeWithSalts(plaintext, keyText, salt1, salt2);
}

QByteArray SealEnvelopeWithSalts(const QByteArray& plaintext, const QByteArray& keyText,
                                 const QByteArray& salt1, const QByteArray& salt2) {
    QByteArray data = plaintext;
    if (!data.isEmpty()) {
        EnvelopeCipher cipher(salt1, keyText, salt2);
        cipher.Encrypt(data.data(), data.size());
    }
    return salt1 + data.toBase64() + salt2;
}

QByteArray OpenEnvelope(const QByteArray& envelope, const QByteArray& keyText) {
    // Shorter than two salts: they take what there is and the middle is empty.
    const QByteArrayView whole(envelope);
    const QByteArrayView salt1 = whole.first(qMin(qsizetype{kSaltLength}, whole.size()));
    const QByteArrayView rest = whole.sliced(salt1.size());
    const QByteArrayView salt2 = rest.last(qMin(qsizetype{kSaltLength}, rest.size()));
    QByteArray data = DecodeLax(rest.first(rest.size() - salt2.size()));
    // Nothing to decrypt: spare the key schedule, the answer is empty whatever the key.
    if (!data.isEmpty()) {
        EnvelopeCipher cipher(salt1, keyText, salt2);
        cipher.Decrypt(data.data(), data.size());
    }
    return data;
}

QByteArray CipherText(const QByteArray& plaintext, const QByteArray& keyText) {
    return SealEnvelopeWithSalts(plaintext, keyText, QByteArray(), QByteArray());
}

QByteArray DecipherText(const QByteArray& base64, const QByteArray& keyText) {
    QByteArray data = DecodeLax(base64);
    if (!data.isEmpty()) {
        EnvelopeCipher cipher(QByteArray(), keyText, QByteArray());
        cipher.Decrypt(data.data(), data.size());
    }
    return data;
}

namespace EnvelopeInternal {

QByteArray BlowfishEncryptBlock(const QByteArray& key, const QByteArray& block) {
    if (key.isEmpty() || key.size() > kMaxKeyBytes || block.size() != kBlock)
        return {};
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), Bytes(key));
    Word words[2] = {LoadBigEndian(Bytes(block)), LoadBigEndian(Bytes(block) + 4)};
    BF_encrypt(words, &schedule);
    QByteArray out(kBlock, Qt::Uninitialized);
    StoreBigEndian(words[0], reinterpret_cast<unsigned char*>(out.data()));
    StoreBigEndian(words[1], reinterpret_cast<unsigned char*>(out.data()) + 4);
    Wipe(&schedule, sizeof schedule);
    return out;
}

QByteArray DecodeBase64Lax(const QByteArray& text) {
    return DecodeLax(text);
}

} // namespace EnvelopeInternal
