#pragma once

#include "ui/optionspage.h"

class QComboBox;
class QKeySequenceEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// General: system (start, hot key, refresh, language, the user's name), main window (snapping, taskbar,
// translucency, bar positions), user list and network.
class OptionsGeneralPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsGeneralPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;

    QTabWidget* SubPages() const { return m_tabs; }
    QCheckBox* StartUpBox() const { return m_startUp; }
    QComboBox* NickChoice() const { return m_nicks; }
    QKeySequenceEdit* HotKeyEdit() const { return m_hotKey; }
    QSlider* TranslucencyLevel() const { return m_level; }
    // Where the language button goes; a plain button until then.
    QWidget* LanguageSlot() const { return m_languageSlot; }

    // The nick dialog's answer, asked by the plus and edit buttons (a dialog by default).
    std::function<std::optional<QString>(const QString& preset)> askNick;

private:
    QWidget* BuildSystem();
    QWidget* BuildMainWindow();
    QWidget* BuildUserList();
    void FillNicks(int selected);

    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_startUp = nullptr;
    QKeySequenceEdit* m_hotKey = nullptr;
    QComboBox* m_nicks = nullptr;
    QSlider* m_level = nullptr;
    QWidget* m_languageSlot = nullptr;
};
