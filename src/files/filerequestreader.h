#pragma once

#include <QByteArray>

// Reads the one request of a file-server connection: the path the downloader asks for, ended by "//".
// Bytes are taken in pieces of at most 128 as they arrive, exactly as a reader with a 128-byte buffer would
// see them; the request is complete once the text holds "//", passes 1000 bytes, or the caller reports that
// the sender went quiet (Finish). Trailing slashes are not part of the path.
class FileRequestReader {
public:
    enum class Status {
        NeedMore, // keep reading
        Complete, // Path() holds the request (possibly empty: answered as an unknown file)
        Closed    // nothing arrived at all: close without an answer
    };

    static constexpr int kPieceBytes = 128;
    static constexpr int kLimitBytes = 1000;

    // Takes what arrived; bytes after the piece that completed the request are ignored.
    Status Feed(const QByteArray& bytes);
    // The sender stopped (end of stream, or the request time ran out): the request is what arrived.
    Status Finish();

    Status status() const { return m_status; }
    const QByteArray& Path() const { return m_path; }

private:
    void Complete();

    QByteArray m_text;
    QByteArray m_path;
    Status m_status = Status::NeedMore;
};
