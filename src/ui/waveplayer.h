#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <memory>

class QAudioSink;
class PcmSource;

// Plays WAV files without waiting for them. A file that is missing or cannot be decoded plays nothing.
// Sounds overlap up to a fixed number; requests beyond it are dropped, so a flood of them costs little and
// keeps memory flat.
class WavePlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxVoices = 8;

    explicit WavePlayer(QObject* parent = nullptr);
    ~WavePlayer() override;

    // False when nothing was started: no such file, not a sound we can decode, no audio output, or every
    // voice busy.
    bool Play(const QString& path);
    void StopAll();

    int ActiveVoices() const { return static_cast<int>(m_voices.size()); }

Q_SIGNALS:
    // A started voice ended: played out (true) or stopped / failed in the sound server (false).
    void finished(const QString& path, bool played);

private:
    struct Voice {
        quint64 id = 0;
        QString path;
        std::unique_ptr<PcmSource> source;
        std::unique_ptr<QAudioSink> sink;
    };
    void Release(quint64 id, bool played);

    std::deque<Voice> m_voices;
    quint64 m_nextId = 1;
};
