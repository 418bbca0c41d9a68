#pragma once

#include <QByteArray>
#include <QIODevice>

// Samples handed to an audio sink in pull mode. It never reports its end: Qt 6.4's PulseAudio sink, seeing
// its source at the end when the server runs dry, asks the server to drain with itself as the callback's
// target and never cancels that request, so a reply arriving after the sink is gone calls into freed
// memory. Without an end the sink just goes idle, which is all the players wait for.
class PcmSource : public QIODevice {
    Q_OBJECT

public:
    explicit PcmSource(QByteArray pcm, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override;
    // The whole length, so that the sink does not wait to prebuffer more than there is.
    qint64 size() const override { return m_pcm.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_pcm;
    qint64 m_read = 0;
};
