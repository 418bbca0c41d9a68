/*
 * Collects request bytes until a "//", the size limit or Finish ends them, then keeps the path and
 * ignores further input.
 */
#include "files/filerequestreader.h"

FileRequestReader::Status FileRequestReader::Feed(const QByteArray& bytes) {
    qsizetype at = 0;
    while (m_status == Status::NeedMore && at < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(kPieceBytes, bytes.size() - at);
        m_text.append(bytes.constData() + at, piece);
        at += piece;
        // Searches all the text so far, so a "//" split between two pieces is found.
        if (m_text.contains("//") || m_text.size() > kLimitBytes)
            Complete();
    }
    return m_status;
}

FileRequestReader::Status FileRequestReader::Finish() {
    if (m_status != Status::NeedMore)
        return m_status;
    if (m_text.isEmpty())
        m_status = Status::Closed;
    else
        Complete();
    return m_status;
}

void FileRequestReader::Complete() {
    qsizetype end = m_text.size();
    // "/tmp/a//" gives "/tmp/a", and "//" alone an empty path.
    while (end > 0 && m_text[end - 1] == '/')
        --end;
    m_path = m_text.left(end);
    m_text.clear();
    m_status = Status::Complete;
}
