/*
 * Hands the same bytes to the offer reader, the report reader and the counted-field reader in
 * turn. Input that a reader rejects is skipped; a broken check aborts, which the fuzzer reports as
 * a crash.
 */
#include "files/fileoffercodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Whatever follows "COMD/SENDFILE" or "COMD/RECVFILE": the readers never read past it, and what they read
// is built back into the same offer or report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<FileOfferCodec::Offer> offer = FileOfferCodec::ParseOffer(input)) {
        if (offer->path.size() + offer->name.size() >= input.size() || offer->size < 0)
            std::abort();
        // Comparing optionals makes a rebuilt payload that fails to parse count as a mismatch too.
        if (FileOfferCodec::ParseOfferPayload(FileOfferCodec::BuildOffer(*offer)) != offer)
            std::abort();
    }
    if (const std::optional<FileOfferCodec::Report> report = FileOfferCodec::ParseReport(input)) {
        if (report->path.size() + report->name.size() >= input.size())
            std::abort();
        if (FileOfferCodec::ParseReportPayload(FileOfferCodec::BuildReport(*report)) != report)
            std::abort();
    }
    for (const char separator : {'#', '$'}) {
        qsizetype pos = 0;
        // The position must end up beyond the field's own length: a 3-byte field needs at least 4,
        // an empty one at least 1.
        if (const std::optional<QByteArray> field = FileOfferCodec::TakeCountedField(input, pos, separator))
            if (pos > input.size() || field->size() >= pos)
                std::abort();
    }
    return 0;
}
