#pragma once

#include "ui/optionspage.h"

#include <array>

class QLabel;
class QListWidget;

// Modes: what each mode silences, whether the mode survives a restart, and the fifteen messages of each.
class OptionsModesPage : public OptionsPage {
    Q_OBJECT
public:
    static constexpr int kMessagesTab = 1;

    explicit OptionsModesPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;
    void RefreshDerivedTexts() override;

    QTabWidget* SubPages() const { return m_tabs; }
    QListWidget* Messages(int mode) const { return m_messages[size_t(mode - 1)]; }

private:
    QWidget* BuildOptions();
    QWidget* BuildMessages();

    QTabWidget* m_tabs = nullptr;
    std::array<QListWidget*, 3> m_messages{};
    std::array<QLabel*, 3> m_modeNames{};
};
