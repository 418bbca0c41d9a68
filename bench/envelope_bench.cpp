#include "net/envelope.h"

#include <benchmark/benchmark.h>

#include <nettle/blowfish.h>
#include <nettle/sha1.h>

// OpenSSL 3 deprecates the low-level Blowfish calls, but they are the fair counterpart of nettle's block API.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/sha.h>

#include <cstring>

namespace {

QByteArray Payload(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
}

void BM_SealEnvelope(benchmark::State& state) {
    const QByteArray plaintext = Payload(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SealEnvelope(plaintext, "KLUDpine"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SealEnvelope)->Arg(50)->Arg(500)->Arg(4000);

void BM_OpenEnvelope(benchmark::State& state) {
    const QByteArray envelope = SealEnvelope(Payload(state.range(0)), "KLUDpine");
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenEnvelope(envelope, "KLUDpine"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenEnvelope)->Arg(50)->Arg(500)->Arg(4000);

// The primitive costs of one datagram, nettle against OpenSSL: a salted key text hashed, a 20-byte key
// scheduled and 100 CFB-8 bytes.
const char kSaltedKeyText[] = "1A2B3C4DKLUDpine5E6F7081012345"; // 30 bytes
constexpr size_t kSaltedKeyTextLength = sizeof kSaltedKeyText - 1;
const uint8_t kKey[20] = {0x13, 0xFD, 0x41, 0xD3, 0xAB, 0xDC, 0xC1, 0x40, 0x14, 0xEB,
                          0x4F, 0x97, 0x17, 0xD2, 0xF0, 0xD3, 0x19, 0xBF, 0xAB, 0x1E};
constexpr int kCfbBytes = 100;

void BM_Sha1_Nettle(benchmark::State& state) {
    uint8_t digest[SHA1_DIGEST_SIZE];
    for (auto _ : state) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, kSaltedKeyTextLength, reinterpret_cast<const uint8_t*>(kSaltedKeyText));
        sha1_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_Nettle);

void BM_Sha1_OpenSSL(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(reinterpret_cast<const unsigned char*>(kSaltedKeyText), kSaltedKeyTextLength, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_OpenSSL);

void BM_BlowfishKeyAndCfb8_Nettle(benchmark::State& state) {
    uint8_t data[kCfbBytes] = {};
    for (auto _ : state) {
        blowfish_ctx ctx;
        blowfish_set_key(&ctx, sizeof kKey, kKey);
        uint8_t reg[8] = {};
        uint8_t x[8];
        blowfish_encrypt(&ctx, 8, reg, reg);
        for (uint8_t& b : data) {
            blowfish_encrypt(&ctx, 8, x, reg);
            b ^= x[0];
            std::memmove(reg, reg + 1, 7);
            reg[7] = b;
        }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishKeyAndCfb8_Nettle);

void BM_BlowfishKeyAndCfb8_OpenSSL(benchmark::State& state) {
    unsigned char data[kCfbBytes] = {};
    for (auto _ : state) {
        BF_KEY key;
        BF_set_key(&key, sizeof kKey, kKey);
        unsigned char reg[8] = {};
        unsigned char x[8];
        BF_ecb_encrypt(reg, reg, &key, BF_ENCRYPT);
        for (unsigned char& b : data) {
            BF_ecb_encrypt(reg, x, &key, BF_ENCRYPT);
            b ^= x[0];
            std::memmove(reg, reg + 1, 7);
            reg[7] = b;
        }
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_BlowfishKeyAndCfb8_OpenSSL);

} // namespace
