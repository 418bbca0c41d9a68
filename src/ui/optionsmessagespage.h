/*
 * Declares an options page that hosts four sub-tabs and forwards Read and Write to the filters
 * page nested in one of them.
 */
#pragma once

#include "ui/optionspage.h"

class OptionsFiltersPage;

// Messages: message options, system messages, message filters and logs.
class OptionsMessagesPage : public OptionsPage {
    Q_OBJECT
public:
    // Zero-based position of the filters tab; it must agree with the addTab order in the
    // constructor.
    static constexpr int kFiltersTab = 2;

    explicit OptionsMessagesPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;

    QTabWidget* SubPages() const { return m_tabs; }
    OptionsFiltersPage* Filters() const { return m_filters; }

private:
    QWidget* BuildOptions();
    QWidget* BuildSystemMessages();
    QWidget* BuildLogs();

    QTabWidget* m_tabs = nullptr;
    OptionsFiltersPage* m_filters = nullptr;
};
