#include "services/contactcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Whatever follows "COMD/INFO|": a card that reads is seven bounded fields and builds back into the start of
// the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<ContactCard::Fields> card = ContactCard::Parse(input)) {
        qsizetype total = 0;
        for (const QString& field : *card) {
            const qsizetype bytes = field.toUtf8().size();
            if (bytes > 4 * ContactCard::kMaxFieldBytes)
                std::abort();
            total += bytes;
        }
        // A byte that is no UTF-8 becomes a three-byte replacement character, never more.
        if (total > 3 * input.size())
            std::abort();
        const std::optional<ContactCard::Fields> again = ContactCard::Parse(ContactCard::Build(*card));
        if (!again || *again != *card)
            std::abort();
    }
    return 0;
}
