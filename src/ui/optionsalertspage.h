#pragma once

#include "ui/optionspage.h"

#include <array>

class QGridLayout;
class QListWidget;

// Online alerts: the watched users and what happens when each arrives or leaves.
class OptionsAlertsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsAlertsPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;
    void RefreshDerivedTexts() override;

    QListWidget* Users() const { return m_users; }
    // The editors of one column (a flag box, and for value columns the value's editors).
    QCheckBox* Flag(int column) const { return m_flags[size_t(column)]; }
    QLineEdit* Text(int column) const { return m_texts[size_t(column)]; }
    QSpinBox* Hz(int column) const { return m_hz[size_t(column)]; }
    QSpinBox* Ms(int column) const { return m_ms[size_t(column)]; }

private:
    QWidget* BuildActions(QTabWidget* tabs, const char* name, const QString& caption, bool arrival);
    void AddValueRow(QWidget* page, QGridLayout* grid, int row, int column, const char* boxName,
                     const QString& caption);
    void FillUsers(int selected);
    void LoadAlert(int index);
    void StoreAlert(int index);

    QListWidget* m_users = nullptr;
    std::array<QCheckBox*, 13> m_flags{};
    std::array<QLineEdit*, 13> m_texts{};
    std::array<QSpinBox*, 13> m_hz{};
    std::array<QSpinBox*, 13> m_ms{};
    QWidget* m_editors = nullptr;
    int m_shown = -1;
};
