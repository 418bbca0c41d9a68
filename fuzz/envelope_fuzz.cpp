#include "net/envelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Anything a datagram can carry goes through the receiving path; whatever the bytes, sealing them with fixed
// salts and opening again must give them back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    for (const QByteArray& keyText : {QByteArray("KLUDpine"), QByteArray("sorbelina")}) {
        const QByteArray opened = OpenEnvelope(input, keyText);
        if (opened.size() > input.size())
            std::abort();
        if (Unscramble(Scramble(opened)) != opened)
            std::abort();
    }
    if (Unscramble(input).size() != input.size())
        std::abort();

    const QByteArray envelope = SealEnvelopeWithSalts(input, "KLUDpine", "0123ABCD", "4567EF89");
    if (OpenEnvelope(envelope, "KLUDpine") != input)
        std::abort();
    return 0;
}
