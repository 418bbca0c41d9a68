#pragma once

#include "ui/optionspage.h"

#include <array>

class QListWidget;

// Message filters: the nick, address and word lists, and where the filter works.
class OptionsFiltersPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsFiltersPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;

    QTabWidget* Lists() const { return m_tabs; }
    QListWidget* List(int which) const { return m_lists[size_t(which)]; }
    QLineEdit* Entry() const { return m_entry; }

private:
    void Fill(int which);
    int Current() const;

    QTabWidget* m_tabs = nullptr;
    std::array<QListWidget*, 3> m_lists{};
    QLineEdit* m_entry = nullptr;
};
