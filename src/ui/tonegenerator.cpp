#include "ui/tonegenerator.h"

#include "ui/pcmsource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

QAudioFormat ChooseFormat(const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    format = device.preferredFormat();
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

void WaitSilently(const QDeadlineTimer& until) {
    const qint64 left = until.remainingTime();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

} // namespace

int ToneGenerator::ClampDuration(int durationMs) {
    return std::clamp(durationMs, 0, MaxDurationMs);
}

QByteArray ToneGenerator::Synthesize(int frequencyHz, int durationMs, const QAudioFormat& format) {
    const int rate = format.sampleRate();
    const int channels = std::max(1, format.channelCount());
    if (rate <= 0)
        return {};
    const qint64 frames = static_cast<qint64>(rate) * ClampDuration(durationMs) / 1000;
    QByteArray pcm(static_cast<qsizetype>(frames * channels * 2), '\0');
    if (frequencyHz <= 0 || frequencyHz * 2 >= rate)
        return pcm;

    // Short linear ramps at both ends: a sine cut off mid-swing clicks.
    const qint64 fade = std::min<qint64>(static_cast<qint64>(rate) * FadeMs / 1000, frames / 2);
    const double step = 2.0 * std::numbers::pi * frequencyHz / rate;
    const double amplitude = 0.5 * 32767.0;
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (qint64 i = 0; i < frames; ++i) {
        double gain = 1.0;
        if (fade > 0 && i < fade)
            gain = static_cast<double>(i) / fade;
        else if (fade > 0 && frames - 1 - i < fade)
            gain = static_cast<double>(frames - 1 - i) / fade;
        const auto sample = static_cast<std::int16_t>(std::lround(amplitude * gain * std::sin(step * i)));
        for (int c = 0; c < channels; ++c)
            *out++ = sample;
    }
    return pcm;
}

void ToneGenerator::Play(int frequencyHz, int durationMs) {
    const int duration = ClampDuration(durationMs);
    const QDeadlineTimer toneEnd(duration);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || duration == 0) {
        WaitSilently(toneEnd);
        return;
    }
    const QAudioFormat format = ChooseFormat(device);
    PcmSource source(Synthesize(frequencyHz, duration, format));

    QAudioSink sink(device, format);
    QEventLoop loop;
    // The sink goes idle once it has handed the last sample to the sound server; an error ends it early.
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    // A server that stops taking data must not hold the beep queue for ever.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(duration + 2000);

    sink.start(&source);
    if (sink.state() != QAudio::StoppedState && sink.error() == QAudio::NoError)
        loop.exec();
    // What the server holds still has to come out of the speaker before the next tone may start.
    WaitSilently(toneEnd);
    // The source never ends, so a sink that has handed over every sample reports an underrun.
    const bool fine = sink.error() == QAudio::NoError || sink.error() == QAudio::UnderrunError;
    if (fine && sink.state() != QAudio::StoppedState) {
        const qint64 queuedMs =
            (sink.bufferSize() - sink.bytesFree()) * 1000 / std::max(1, format.bytesForDuration(1000000));
        if (queuedMs > 0)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(queuedMs, MaxDurationMs)));
    }
    sink.stop();
}
