/*
 * Times sealing and opening of whole envelopes, then the SHA-1 and Blowfish work separately
 * through Nettle, OpenSSL and libgcrypt. The library variants share one salted key text and one
 * 20-byte key, so their times can be compared directly. The Blowfish floors combine a key schedule
 * with byte-by-byte CFB-8 over 200 bytes and leave hashing out. Benchmarks that use libgcrypt must
 * call EnsureGcrypt before any other call into it.
 */
#include "net/envelope.h"

#include <benchmark/benchmark.h>

#include <gcrypt.h>
#include <nettle/blowfish.h>
#include <nettle/sha1.h>

// OpenSSL 3 deprecates the low-level SHA-1 and Blowfish calls, but they are the ones the envelope uses.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>

namespace {

// The buffer starts uninitialised, so the loop has to write every byte. The pattern is the same on
// each run and repeats after 256 bytes, because 37 is odd.
QByteArray Payload(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
}

// A typical short line, a chat message and a frame the size of a full Ethernet datagram.
void FrameSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("bytes")->Arg(16)->Arg(200)->Arg(1400);
}

void BM_SealEnvelope(benchmark::State& state) {
    const QByteArray plaintext = Payload(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SealEnvelope(plaintext, "KLUDpine"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SealEnvelope)->Apply(FrameSizes);

void BM_OpenEnvelope(benchmark::State& state) {
    // Sealed once outside the loop, so only opening is timed.
    const QByteArray envelope = SealEnvelope(Payload(state.range(0)), "KLUDpine");
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenEnvelope(envelope, "KLUDpine"));
    // Counts plaintext bytes, not the envelope's own length, so the rate compares directly with
    // that of sealing.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenEnvelope)->Apply(FrameSizes);

// ---- SHA-1 of a salted key text (salt 1 + key text + salt 2) ------------------------------------------

const char kSaltedKeyText[] = "1A2B3C4DKLUDpine5E6F7081012345"; // 30 bytes
// sizeof includes the terminating zero, which must not be hashed: 31 - 1 = 30.
constexpr size_t kSaltedKeyTextLength = sizeof kSaltedKeyText - 1;
const auto* const kSaltedKeyBytes = reinterpret_cast<const unsigned char*>(kSaltedKeyText);

void BM_Sha1_Nettle(benchmark::State& state) {
    uint8_t digest[SHA1_DIGEST_SIZE];
    for (auto _ : state) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, kSaltedKeyTextLength, kSaltedKeyBytes);
        sha1_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_Nettle);

void BM_Sha1_OpenSSL_OneShot(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(kSaltedKeyBytes, kSaltedKeyTextLength, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_OpenSSL_OneShot);

void BM_Sha1_OpenSSL_Streaming(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA_CTX ctx;
        SHA1_Init(&ctx);
        SHA1_Update(&ctx, kSaltedKeyBytes, kSaltedKeyTextLength);
        SHA1_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_OpenSSL_Streaming);

void BM_Sha1_OpenSSL_EvpDigest(benchmark::State& state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(kSaltedKeyBytes, kSaltedKeyTextLength, digest, &size, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_OpenSSL_EvpDigest);

void BM_Sha1_OpenSSL_EvpQDigest(benchmark::State& state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t size = 0;
    for (auto _ : state) {
        // Takes the algorithm by name on each call, so the lookup is part of the time, unlike the
        // variant that fetches it once.
        EVP_Q_digest(nullptr, "SHA1", nullptr, kSaltedKeyBytes, kSaltedKeyTextLength, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_OpenSSL_EvpQDigest);

// The fetch done once, as a long-lived caller would.
void BM_Sha1_OpenSSL_EvpFetchedOnce(benchmark::State& state) {
    // The fetched digest is owned here and stays valid until EVP_MD_free after the loop; both lie
    // outside the timing.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(kSaltedKeyBytes, kSaltedKeyTextLength, digest, &size, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_free(md);
}
BENCHMARK(BM_Sha1_OpenSSL_EvpFetchedOnce);

// The order matters: the version check initialises libgcrypt and has to come first, and secure
// memory must be disabled before initialisation is declared finished. A library older than the
// header it was built against makes the check return null, which aborts the run.
bool InitGcrypt() {
    if (!gcry_check_version(GCRYPT_VERSION))
        std::abort();
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}
void EnsureGcrypt() {
    // A local static runs the initialisation once, on the first call, so it works whichever
    // libgcrypt benchmark a filter lets run first.
    static const bool ready = InitGcrypt();
    static_cast<void>(ready);
}

void BM_Sha1_Gcrypt(benchmark::State& state) {
    EnsureGcrypt();
    unsigned char digest[20];
    for (auto _ : state) {
        gcry_md_hash_buffer(GCRY_MD_SHA1, digest, kSaltedKeyText, kSaltedKeyTextLength);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_Gcrypt);

// ---- Blowfish floor of one datagram: 20-byte key schedule, zero block encrypted, N CFB-8 bytes ----------

const uint8_t kKey[20] = {0x13, 0xFD, 0x41, 0xD3, 0xAB, 0xDC, 0xC1, 0x40, 0x14, 0xEB,
                          0x4F, 0x97, 0x17, 0xD2, 0xF0, 0xD3, 0x19, 0xBF, 0xAB, 0x1E};
// With 200 bytes a floor costs one key schedule and 201 block encryptions: one for the zero block
// and one per byte.
constexpr int kFloorBytes = 200;

void BM_BlowfishKeySchedule_Nettle(benchmark::State& state) {
    for (auto _ : state) {
        blowfish_ctx ctx;
        benchmark::DoNotOptimize(blowfish_set_key(&ctx, sizeof kKey, kKey));
        benchmark::DoNotOptimize(ctx);
    }
}
BENCHMARK(BM_BlowfishKeySchedule_Nettle);

void BM_BlowfishKeySchedule_OpenSSL(benchmark::State& state) {
    for (auto _ : state) {
        BF_KEY key;
        BF_set_key(&key, sizeof kKey, kKey);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_BlowfishKeySchedule_OpenSSL);

void BM_BlowfishKeySchedule_Gcrypt(benchmark::State& state) {
    EnsureGcrypt();
    gcry_cipher_hd_t hd = nullptr;
    // Opened once, so the loop times only gcry_cipher_setkey; the libgcrypt floors below also pay
    // for opening and closing a handle per iteration.
    gcry_cipher_open(&hd, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(gcry_cipher_setkey(hd, kKey, sizeof kKey));
    gcry_cipher_close(hd);
}
BENCHMARK(BM_BlowfishKeySchedule_Gcrypt);

void BM_BlowfishFloor200_Nettle(benchmark::State& state) {
    // Not reset between iterations: the output of one is the input of the next, which leaves the
    // number of block operations unchanged.
    uint8_t data[kFloorBytes] = {};
    for (auto _ : state) {
        blowfish_ctx ctx;
        blowfish_set_key(&ctx, sizeof kKey, kKey);
        uint8_t reg[8] = {};
        uint8_t x[8];
        // Encrypts the zero block in place; the result is the starting shift register.
        blowfish_encrypt(&ctx, 8, reg, reg);
        for (uint8_t& b : data) {
            // One CFB-8 step: the register is encrypted into x so that it survives, the first byte
            // of x is XORed into the data, and the resulting ciphertext byte enters the register
            // at the end.
            blowfish_encrypt(&ctx, 8, x, reg);
            b ^= x[0];
            // Source and destination overlap, so memcpy would not do here.
            std::memmove(reg, reg + 1, 7);
            reg[7] = b;
        }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishFloor200_Nettle);

void BM_BlowfishFloor200_OpenSSL(benchmark::State& state) {
    unsigned char data[kFloorBytes] = {};
    for (auto _ : state) {
        BF_KEY key;
        BF_set_key(&key, sizeof kKey, kKey);
        // The register as two big-endian words, as BF_encrypt takes it.
        BF_LONG reg[2] = {0, 0};
        BF_encrypt(reg, &key);
        for (unsigned char& b : data) {
            // BF_encrypt overwrites its argument, so it gets a copy and the register stays intact
            // for the shift.
            BF_LONG x[2] = {reg[0], reg[1]};
            BF_encrypt(x, &key);
            // The first byte of a big-endian block is the top byte of its first word.
            b ^= static_cast<unsigned char>(x[0] >> 24);
            // Shifts the 64-bit register left by one byte across both words. {0x11223344,
            // 0x55667788} with b = 0x99 becomes {0x22334455, 0x66778899}. The first word must be
            // updated first, since it takes the top byte of the old second word.
            reg[0] = (reg[0] << 8 | reg[1] >> 24) & 0xFFFFFFFFu;
            reg[1] = (reg[1] << 8 | b) & 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishFloor200_OpenSSL);

void BM_BlowfishFloor200_Gcrypt(benchmark::State& state) {
    EnsureGcrypt();
    unsigned char data[kFloorBytes] = {};
    for (auto _ : state) {
        // A handle per iteration, so allocation and release count towards the floor, where the
        // other two libraries keep their context on the stack.
        gcry_cipher_hd_t hd = nullptr;
        gcry_cipher_open(&hd, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0);
        gcry_cipher_setkey(hd, kKey, sizeof kKey);
        unsigned char reg[8] = {};
        unsigned char x[8];
        // A null input with length 0 tells libgcrypt to encrypt the output buffer in place.
        gcry_cipher_encrypt(hd, reg, 8, nullptr, 0);
        for (unsigned char& b : data) {
            gcry_cipher_encrypt(hd, x, 8, reg, 8);
            b ^= x[0];
            std::memmove(reg, reg + 1, 7);
            reg[7] = b;
        }
        gcry_cipher_close(hd);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishFloor200_Gcrypt);

// libgcrypt's own CFB-8 mode. A mode is fixed per handle, so the zero block cannot be encrypted on this one
// without a second key schedule: the IV is simply zero, one block of the 201 fewer.
void BM_BlowfishFloor200_GcryptCfb8(benchmark::State& state) {
    EnsureGcrypt();
    unsigned char data[kFloorBytes] = {};
    const unsigned char iv[8] = {};
    for (auto _ : state) {
        gcry_cipher_hd_t hd = nullptr;
        gcry_cipher_open(&hd, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, 0);
        gcry_cipher_setkey(hd, kKey, sizeof kKey);
        gcry_cipher_setiv(hd, iv, sizeof iv);
        // The whole buffer goes through in one call, so the per-byte loop runs inside the library
        // and the 200 separate calls of the ECB variant fall away.
        gcry_cipher_encrypt(hd, data, sizeof data, nullptr, 0);
        gcry_cipher_close(hd);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishFloor200_GcryptCfb8);

} // namespace
