/*
 * Starts each sound as a voice with its own source and sink, and ends it by id. Play adds a voice
 * to m_voices only once its sink has started; natural end, failure, timeout and StopAll all meet
 * in Release, which removes the voice and emits finished.
 */
#include "ui/waveplayer.h"

#include "ui/pcmsource.h"
#include "ui/wavefile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <memory>

WavePlayer::WavePlayer(QObject* parent) : QObject(parent) {}

WavePlayer::~WavePlayer() {
    StopAll();
}

bool WavePlayer::Play(const QString& path) {
    if (path.isEmpty() || static_cast<int>(m_voices.size()) >= MaxVoices)
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    std::optional<WaveFile> wave = WaveFile::Load(info.absoluteFilePath());
    if (!wave)
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;

    Voice voice;
    voice.id = m_nextId++;
    voice.path = info.absoluteFilePath();
    voice.source = std::make_unique<PcmSource>(wave->pcm);
    voice.sink = std::make_unique<QAudioSink>(device, wave->format);
    // durationForBytes counts in microseconds, so this gives milliseconds: 176400 bytes of 44100
    // Hz stereo 16-bit make 1000. The cast fits, as Load caps files at 16 MiB and widening adds a
    // third at most.
    const qint64 durationMs = wave->format.durationForBytes(static_cast<qint32>(wave->pcm.size())) / 1000;
    const quint64 id = voice.id;
    QAudioSink* sink = voice.sink.get();
    // Idle means every sample went to the sound server, which still has some to play: stopping the sink
    // now would cut the end off. Released from the event loop, never inside the sink's own signal.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(sink, &QAudioSink::stateChanged, this, [this, sink, id, clock, durationMs](QAudio::State state) {
        if (state == QAudio::IdleState) {
            const qint64 left = std::max<qint64>(durationMs - clock->elapsed(), 0);
            QTimer::singleShot(left + 20, this, [this, id] { Release(id, true); });
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            QTimer::singleShot(0, this, [this, id] { Release(id, false); });
        }
    });
    // A sound server that stops taking samples must not hold a voice for ever.
    QTimer::singleShot(durationMs + 3000, this, [this, id] { Release(id, false); });
    sink->start(voice.source.get());
    // On failure the voice dies here without a finished signal; a timer already set finds no such
    // id later and does nothing.
    if (sink->error() != QAudio::NoError)
        return false;
    m_voices.push_back(std::move(voice));
    return true;
}

void WavePlayer::StopAll() {
    while (!m_voices.empty())
        Release(m_voices.front().id, false);
}

void WavePlayer::Release(quint64 id, bool played) {
    const auto it =
        std::find_if(m_voices.begin(), m_voices.end(), [id](const Voice& voice) { return voice.id == id; });
    // Several timers can name the same voice. The first one wins and later calls end here, so
    // finished comes once per voice.
    if (it == m_voices.end())
        return;
    // Taken out of the list before the signal, so a slot that calls Play finds this place free.
    Voice voice = std::move(*it);
    m_voices.erase(it);
    // Disconnected first, so that stop() does not run the state handler again.
    disconnect(voice.sink.get(), nullptr, this, nullptr);
    voice.sink->stop();
    Q_EMIT finished(voice.path, played);
}
