#pragma once

#include "settings/optionsmodel.h"

#include <QWidget>
#include <functional>

class ChatCore;
class OptionsAlertsPage;
class OptionsChannelsPage;
class OptionsConnectionPage;
class OptionsDownloadPage;
class OptionsGeneralPage;
class OptionsInterfacePage;
class OptionsMessagesPage;
class OptionsModesPage;
class OptionsPage;
class OptionsSoundsPage;
class OptionsTrayPage;
class QPushButton;
class QTabWidget;
class TVELKMainForm;

// The options window: one instance, shown at the page a command asks for, read each time it is shown,
// written by Apply and OK (which save the settings). The main window, when given, shows the effects.
class TFormOptiuni : public QWidget {
    Q_OBJECT
public:
    // What a command opens: General, the mode messages, the online alerts, the message filters.
    // 0-3 are what the program's commands ask for; the plugins menu asks for its page.
    enum Selector {
        SelectGeneral = 0,
        SelectModeMessages = 1,
        SelectAlerts = 2,
        SelectFilters = 3,
        SelectPlugins = 4
    };

    explicit TFormOptiuni(ChatCore& core, TVELKMainForm* form = nullptr, QWidget* parent = nullptr);

    // Opens the page of the selector and brings the window forward in its normal state. A hidden window
    // reads every value first; an open one keeps what is being edited (only a new alert is taken in).
    void ShowPage(int selector);
    void ButtonApplyClick();
    void ButtonOKClick();
    void ButtonCancelClick();
    // Texts some controls take from others; again after the window was relabelled.
    void RefreshDerivedTexts();

    OptionsModel& model() { return m_model; }
    QTabWidget* Pages() const { return m_pages; }
    OptionsGeneralPage* General() const { return m_general; }
    OptionsInterfacePage* Interface() const { return m_interface; }
    OptionsMessagesPage* Messages() const { return m_messages; }
    OptionsModesPage* Modes() const { return m_modes; }
    OptionsAlertsPage* Alerts() const { return m_alerts; }
    OptionsDownloadPage* Download() const { return m_download; }
    OptionsSoundsPage* Sounds() const { return m_sounds; }
    OptionsTrayPage* Tray() const { return m_tray; }
    OptionsChannelsPage* Channels() const { return m_channels; }
    OptionsConnectionPage* Connection() const { return m_connection; }
    // Stands in for the plugins page; its Apply runs before the settings are saved.
    QWidget* PluginsPage() const { return m_plugins; }
    std::function<void()> applyPlugins;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Read();
    void ShowEffects(unsigned effects);
    QList<OptionsPage*> AllPages() const;

    ChatCore& m_core;
    TVELKMainForm* m_form;
    OptionsModel m_model;
    QTabWidget* m_pages = nullptr;
    OptionsGeneralPage* m_general = nullptr;
    OptionsInterfacePage* m_interface = nullptr;
    OptionsMessagesPage* m_messages = nullptr;
    OptionsModesPage* m_modes = nullptr;
    OptionsAlertsPage* m_alerts = nullptr;
    OptionsDownloadPage* m_download = nullptr;
    OptionsSoundsPage* m_sounds = nullptr;
    OptionsTrayPage* m_tray = nullptr;
    OptionsChannelsPage* m_channels = nullptr;
    OptionsConnectionPage* m_connection = nullptr;
    QWidget* m_plugins = nullptr;
};
