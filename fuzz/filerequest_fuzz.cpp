// Feeds arbitrary bytes, cut into arbitrary arrivals, to the file server's request reader.
#include "files/filerequestreader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets how the rest arrives: in pieces of 1 to 256 bytes.
    const size_t step = size_t(data[0]) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    FileRequestReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(step))
        reader.Feed(bytes.mid(at, qsizetype(step)));
    const FileRequestReader::Status status = reader.Finish();

    if (status == FileRequestReader::Status::Closed && !bytes.isEmpty())
        std::abort(); // bytes arrived, so there is a request to answer
    const QByteArray& path = reader.Path();
    if (path.endsWith('/'))
        std::abort();
    // The text never grows past the limit by more than one piece.
    if (path.size() > FileRequestReader::kLimitBytes + FileRequestReader::kPieceBytes)
        std::abort();
    if (!bytes.startsWith(path))
        std::abort();
    return 0;
}
