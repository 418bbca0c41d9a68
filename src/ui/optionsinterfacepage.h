#pragma once

#include "ui/optionspage.h"

class ColourButton;
class OptionsFontsPage;
class QRadioButton;

// Chat interface: the chat elements (time stamps, smileys, pictures, quotes), fonts and colours, avatars.
class OptionsInterfacePage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsInterfacePage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;

    QTabWidget* SubPages() const { return m_tabs; }
    OptionsFontsPage* Fonts() const { return m_fonts; }
    ColourButton* QuoteColour() const { return m_quoteColour; }

private:
    QWidget* BuildChatElements();
    QWidget* BuildAvatars();

    QTabWidget* m_tabs = nullptr;
    OptionsFontsPage* m_fonts = nullptr;
    ColourButton* m_quoteColour = nullptr;
};
