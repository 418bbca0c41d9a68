#pragma once

#include "ui/optionspage.h"

class QRadioButton;

// Tray icon: hidden or shown, its picture set, when it animates and for which events.
class OptionsTrayPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsTrayPage(OptionsModel& model, QWidget* parent = nullptr);

    // The names of the seventeen events, as this page shows them (the sounds page shares them).
    QStringList EventNames() const;
    QRadioButton* IconSet(int set) const;
};
