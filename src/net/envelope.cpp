#include "net/envelope.h"

#include <QByteArrayView>
#include <QRandomGenerator>

#include <nettle/blowfish.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <string.h>

namespace {

constexpr int kSaltLength = 8;
constexpr quint32 kSaltRange = 987654321;
constexpr size_t kBlock = BLOWFISH_BLOCK_SIZE;

// Unlike memset, explicit_bzero is never dropped as a dead store, so key material really leaves memory.
void Wipe(void* data, size_t size) {
    explicit_bzero(data, size);
}

const uint8_t* Bytes(QByteArrayView bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

void HashUpdate(sha1_ctx& hash, QByteArrayView bytes) {
    sha1_update(&hash, static_cast<size_t>(bytes.size()), Bytes(bytes));
}

// nettle's blowfish_set_key answers 0 for "weak" keys (an S-box entry repeated) but keys the context fully
// anyway. Salted keys hit that about once in 30,000 datagrams, and the peer encrypts them like any other.
void SetBlowfishKey(blowfish_ctx& ctx, const uint8_t* key, size_t size) {
    static_cast<void>(blowfish_set_key(&ctx, size, key));
}

// The cipher state of one datagram: key from SHA-1 (salt 1 + key text + salt 2), shift register started at
// the encryption of a zero block. Wiped on destruction; nothing survives the call that made it.
class EnvelopeCipher {
public:
    EnvelopeCipher(QByteArrayView salt1, QByteArrayView keyText, QByteArrayView salt2) {
        sha1_ctx hash;
        sha1_init(&hash);
        HashUpdate(hash, salt1);
        HashUpdate(hash, keyText);
        HashUpdate(hash, salt2);
        uint8_t key[SHA1_DIGEST_SIZE];
        sha1_digest(&hash, sizeof key, key);
        SetBlowfishKey(m_ctx, key, sizeof key);
        // The hash context still holds the key text in its block buffer.
        Wipe(&hash, sizeof hash);
        Wipe(key, sizeof key);

        std::memset(m_register, 0, sizeof m_register);
        blowfish_encrypt(&m_ctx, kBlock, m_register, m_register);
    }
    ~EnvelopeCipher() {
        Wipe(&m_ctx, sizeof m_ctx);
        Wipe(m_register, sizeof m_register);
        Wipe(m_keystream, sizeof m_keystream);
    }
    EnvelopeCipher(const EnvelopeCipher&) = delete;
    EnvelopeCipher& operator=(const EnvelopeCipher&) = delete;

    // CFB-8: one block encryption per byte; the register always takes in the ciphertext byte.
    void Encrypt(char* data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<uint8_t>(static_cast<uint8_t>(data[i]) ^ NextKeystreamByte());
            data[i] = static_cast<char>(c);
            Shift(c);
        }
    }
    void Decrypt(char* data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<uint8_t>(data[i]);
            data[i] = static_cast<char>(c ^ NextKeystreamByte());
            Shift(c);
        }
    }

private:
    uint8_t NextKeystreamByte() {
        blowfish_encrypt(&m_ctx, kBlock, m_keystream, m_register);
        return m_keystream[0];
    }
    void Shift(uint8_t cipherByte) {
        std::memmove(m_register, m_register + 1, kBlock - 1);
        m_register[kBlock - 1] = cipherByte;
    }

    blowfish_ctx m_ctx;
    uint8_t m_register[kBlock];
    uint8_t m_keystream[kBlock] = {};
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
    sha1_ctx hash;
    sha1_init(&hash);
    HashUpdate(hash, text);
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&hash, sizeof digest, digest);
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex().toUpper();
}

QByteArray RandomSalt(int n) {
    const quint32 r = QRandomGenerator::global()->bounded(kSaltRange);
    return Sha1Hex(QByteArray::number(r)).left(qBound(0, n, 2 * SHA1_DIGEST_SIZE));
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

namespace EnvelopeInternal {

QByteArray BlowfishEncryptBlock(const QByteArray& key, const QByteArray& block) {
    if (key.isEmpty() || key.size() > BLOWFISH_MAX_KEY_SIZE || block.size() != qsizetype{kBlock})
        return {};
    blowfish_ctx ctx;
    SetBlowfishKey(ctx, Bytes(key), static_cast<size_t>(key.size()));
    QByteArray out(block.size(), Qt::Uninitialized);
    blowfish_encrypt(&ctx, kBlock, reinterpret_cast<uint8_t*>(out.data()), Bytes(block));
    Wipe(&ctx, sizeof ctx);
    return out;
}

QByteArray DecodeBase64Lax(const QByteArray& text) {
    return DecodeLax(text);
}

} // namespace EnvelopeInternal
