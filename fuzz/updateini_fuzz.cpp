#include "services/updatedescription.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The update description as the server sends it: any bytes read into a bounded description, and a
// checksum that is read is always 64 lower-case hex digits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const UpdateDescription description = UpdateDescription::Parse(input);
    if (description.version.size() > input.size() &&
        description.version != QLatin1String(UpdateDescription::kNoVersion))
        std::abort();
    if (!description.sha256.isEmpty()) {
        if (description.sha256.size() != 64)
            std::abort();
        for (const char c : description.sha256)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                std::abort();
    }
    if (!description.hasSection && (description.build != 0 || !description.sha256.isEmpty()))
        std::abort();
    UpdateDescription::ReadInteger(QString::fromUtf8(input), 0);
    return 0;
}
