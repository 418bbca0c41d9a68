#pragma once

#include "ui/optionspage.h"

#include <array>

class QTreeWidget;

// Sounds: per event a wave file and a speaker beep, each switched on by its column's box, with a test.
class OptionsSoundsPage : public OptionsPage {
    Q_OBJECT
public:
    static constexpr int kEvents = 17;

    explicit OptionsSoundsPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;
    // The events' names, shared with the tray page.
    void SetEventNames(const QStringList& names);

    QTreeWidget* Events() const { return m_events; }
    QLineEdit* WaveEdit() const { return m_wave; }
    QSpinBox* HzSpin() const { return m_hz; }
    QSpinBox* MsSpin() const { return m_ms; }
    QToolButton* TestButton() const { return m_test; }

private:
    struct Sound {
        int enabled = 0;
        QString wave;
        int hz = 500;
        int ms = 50;
    };
    void ShowRow(int event);
    void LoadEditors(int event);
    void StoreEditors();
    int CurrentEvent() const;

    std::array<Sound, kEvents> m_sounds;
    QTreeWidget* m_events = nullptr;
    QLineEdit* m_wave = nullptr;
    QSpinBox* m_hz = nullptr;
    QSpinBox* m_ms = nullptr;
    QToolButton* m_test = nullptr;
    bool m_loading = false;
};
