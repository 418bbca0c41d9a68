#pragma once

#include "ui/optionspage.h"

#include <QFont>
#include <array>

class ColourButton;

// Fonts and colours: name, size and weight of the text kinds, and the thirteen colours.
class OptionsFontsPage : public OptionsPage {
    Q_OBJECT
public:
    static constexpr int kSlots = 13;

    explicit OptionsFontsPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;

    // The font dialog's answer (QFontDialog by default): tests answer without one.
    std::function<std::optional<QFont>(const QFont& current)> askFont;

    QPushButton* FontButton(int slot) const { return m_fontButtons[size_t(slot - 1)]; }
    ColourButton* ColourOf(int slot) const { return m_colourButtons[size_t(slot - 1)]; }
    QComboBox* ColourChoice() const { return m_colourChoice; }
    ColourButton* ChosenColour() const { return m_chosenColour; }
    // Every font and colour back to its default (still to be applied).
    void RestoreDefaults();

private:
    struct Slot {
        QString name;
        int size = 8;
        bool bold = false;
        int colour = 0;
    };
    void ShowSlot(int slot);
    void SetColour(int slot, int colour);

    std::array<Slot, kSlots> m_slots;
    std::array<QPushButton*, kSlots> m_fontButtons{};
    std::array<ColourButton*, kSlots> m_colourButtons{};
    QComboBox* m_colourChoice = nullptr;
    ColourButton* m_chosenColour = nullptr;
};
