/*
 * Serves samples from memory through a QIODevice that is open from construction on, with m_read
 * marking how far reading has come.
 */
#include "ui/pcmsource.h"

#include <algorithm>
#include <cstring>
#include <utility>

PcmSource::PcmSource(QByteArray pcm, QObject* parent) : QIODevice(parent), m_pcm(std::move(pcm)) {
    open(QIODevice::ReadOnly);
}

qint64 PcmSource::bytesAvailable() const {
    // The base adds what QIODevice has buffered but not yet handed out.
    return m_pcm.size() - m_read + QIODevice::bytesAvailable();
}

qint64 PcmSource::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min<qint64>(maxSize, m_pcm.size() - m_read);
    // Used-up data gives 0, not -1.
    if (count <= 0)
        return 0;
    std::memcpy(data, m_pcm.constData() + m_read, static_cast<size_t>(count));
    m_read += count;
    return count;
}

qint64 PcmSource::writeData(const char*, qint64) {
    return -1;
}
