// Feeds arbitrary bytes to the wave reader as a sound file: what it accepts holds whole frames of a
// format an audio sink can take, and never more bytes than the file had (24-bit samples widened aside).
#include "ui/wavefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto wave = WaveFile::Parse(bytes);
    if (!wave)
        return 0;
    const int frame = wave->format.bytesPerFrame();
    if (frame <= 0 || wave->pcm.isEmpty() || wave->pcm.size() % frame != 0 ||
        wave->pcm.size() > bytes.size() * 4 / 3 + 4)
        std::abort();
    return 0;
}
