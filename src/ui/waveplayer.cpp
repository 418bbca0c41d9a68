#include "ui/waveplayer.h"

#include "ui/wavefile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>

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
    voice.path = info.absoluteFilePath();
    voice.source = std::make_unique<QBuffer>();
    voice.source->setData(wave->pcm);
    voice.source->open(QIODevice::ReadOnly);
    voice.sink = std::make_unique<QAudioSink>(device, wave->format);
    voice.durationMs = wave->format.durationForBytes(static_cast<qint32>(wave->pcm.size())) / 1000;
    voice.clock.start();
    QAudioSink* sink = voice.sink.get();
    // Idle means every sample went to the sound server, which still has some to play: stopping the sink
    // now would cut the end off. Released from the event loop, never inside the sink's own signal.
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        if (state == QAudio::IdleState) {
            const auto it = std::find_if(m_voices.begin(), m_voices.end(),
                                         [sink](const Voice& voice) { return voice.sink.get() == sink; });
            const qint64 left = it == m_voices.end() ? 0 : it->durationMs - it->clock.elapsed();
            QTimer::singleShot(std::max<qint64>(left, 0) + 20, this, [this, sink] { Release(sink, true); });
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            QTimer::singleShot(0, this, [this, sink] { Release(sink, false); });
        }
    });
    sink->start(voice.source.get());
    if (sink->error() != QAudio::NoError)
        return false;
    m_voices.push_back(std::move(voice));
    return true;
}

void WavePlayer::StopAll() {
    while (!m_voices.empty())
        Release(m_voices.front().sink.get(), false);
}

void WavePlayer::Release(QAudioSink* sink, bool played) {
    const auto it = std::find_if(m_voices.begin(), m_voices.end(),
                                 [sink](const Voice& voice) { return voice.sink.get() == sink; });
    if (it == m_voices.end())
        return;
    Voice voice = std::move(*it);
    m_voices.erase(it);
    disconnect(voice.sink.get(), nullptr, this, nullptr);
    voice.sink->stop();
    Q_EMIT finished(voice.path, played);
}
