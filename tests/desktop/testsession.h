#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// What the desktop back-end tests run against: a session bus and a sound server of their own, started
// before the application object so nothing reaches the user's desktop. Either may be missing; the tests
// that need it skip and say why.
class TestSession {
public:
    static TestSession& Get();

    // Call once, before QApplication. With VELK_TEST_AUDIO=none no sound server is started and the sound
    // client is pointed at nothing, so the process has no audio output at all.
    void Start();

    bool HasBus() const { return m_bus != nullptr; }
    bool HasAudio() const { return m_audio != nullptr; }
    QString WhyNoBus() const { return m_whyNoBus; }
    QString WhyNoAudio() const { return m_whyNoAudio; }
    bool AudioDisabled() const { return m_audioDisabled; }

    // The null sink everything plays into; its monitor source is this name + ".monitor".
    static constexpr const char* SinkName = "velknull";
    static constexpr int SinkRate = 48000;
    QString PulseServer() const { return m_pulseServer; }

    ~TestSession();

private:
    TestSession() = default;
    void StartBus();
    void StartAudio();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_audio;
    QString m_whyNoBus;
    QString m_whyNoAudio;
    QString m_pulseServer;
    bool m_audioDisabled = false;
};
