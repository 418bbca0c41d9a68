/*
 * Checks the board payload readers on arbitrary bytes, aborting when a result breaks a size bound
 * or does not survive rebuilding, so that the fuzzer records the input.
 */
#include "messages/boardpayload.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Whatever follows "BORD" in a datagram: the readers never read past it, and what they read is built back
// into the same entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The added prefixes take the input past the command word without the fuzzer having to
    // discover it.
    for (const QByteArray& content : {input, "/TRSF" + input, "/SEND" + input}) {
        if (const std::optional<BoardPayload::Send> send = BoardPayload::ParseSend(content)) {
            // A 106-byte content must give exactly 100 bytes of text.
            if (send->text.size() + 6 != content.size())
                std::abort();
        }
        if (const std::optional<BoardPayload::Transfer> t = BoardPayload::ParseTransfer(content)) {
            if (t->nick.size() + t->computer.size() + t->date.size() + t->text.size() > content.size())
                std::abort();
            // The builder's result starts with the four bytes of "BORD", which the parser expects
            // to be gone already.
            const std::optional<BoardPayload::Transfer> back =
                BoardPayload::ParseTransfer(BoardPayload::BuildTransfer(*t).mid(4));
            if (!back || back->nick != t->nick || back->computer != t->computer || back->date != t->date ||
                back->text != t->text)
                std::abort();
        }
    }
    qsizetype pos = 0;
    // Starting from 0, pos ends as the number of bytes consumed, so the field cannot be longer
    // than that.
    if (const std::optional<QByteArray> field = BoardPayload::TakeCountedField(input, pos))
        if (pos > input.size() || field->size() > pos)
            std::abort();
    return 0;
}
