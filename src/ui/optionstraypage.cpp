/*
 * Builds the tray settings out of check boxes and radio buttons that the OptionsPage helpers tie
 * to option numbers, so no Read or Write of its own is needed here. The event boxes are also the
 * source of the event names: EventNames reads their captions back from the widget tree. Both
 * lookups at the end go by object name, so the names given in the constructor must stay in step
 * with them.
 */
#include "ui/optionstraypage.h"

#include "ui/velkicons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kHideTrayIcon = 2200;
constexpr int kOnlyInBack = 2201;
constexpr int kIconSet = 2202;
constexpr int kFlashWindow = 2203;
constexpr int kTrayOption1 = 2210;

// The position decides the option: entry n is stored at kTrayOption1 + n, so reordering the texts
// would relabel saved settings. The grid loop expects 17 entries.
const char* const kEvents[] = {
    "Mesaj normal",
    "Mesaj privat",
    "Beep",
    "Utilizator nou",
    "Utilizator plecat",
    "A intrat in chat privat",
    "A iesit din chat privat",
    "A intrat pe un canal",
    "A iesit de pe un canal",
    "Si-a schimbat numele",
    "Si-a schimbat modul",
    "Board-ul s-a schimbat",
    "Fisier trimis",
    "Fisier nou in INBOX",
    "Fisier primit",
    "Fisier refuzat",
    "Mesaj filtrat",
};

} // namespace

OptionsTrayPage::OptionsTrayPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabTray", parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        NewCheck(this, "CBAscundeIcon", QStringLiteral("Ascunde iconul din tray"), kHideTrayIcon));
    layout->addWidget(NewCheck(this, "CBIconAlertaDoarInFata",
                               QStringLiteral("Animatie doar cand chat-ul nu este in fata"), kOnlyInBack));
    layout->addWidget(NewCheck(this, "cbBlickMain",
                               QStringLiteral("Clipeste si butonul ferestrei din bara de activitati"),
                               kFlashWindow));

    // The five picture sets, shown by their still icon.
    auto* sets = new QHBoxLayout;
    // Parallel lists: buttons[i] stands for values[i], so both grow in the same step.
    std::vector<QAbstractButton*> buttons;
    std::vector<int> values;
    for (int set = 0; set < 5; ++set) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("RBIconSet%1").arg(set));
        button->setIcon(VelkIcons::TrayIcon(set));
        button->setIconSize(QSize(24, 24));
        sets->addWidget(button);
        buttons.push_back(button);
        values.push_back(set);
    }
    sets->addStretch();
    BindRadios(buttons, kIconSet, values);
    layout->addLayout(sets);

    QGroupBox* tray = NewGroup(this, "GBTray", QStringLiteral("Iconul se animeaza la"));
    auto* trayLayout = new QVBoxLayout(tray);
    trayLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* events = NewGroup(tray, "CGIconAlerta", QString());
    auto* grid = new QGridLayout(events);
    grid->setVerticalSpacing(1);
    // Fills the first column with nine boxes, then the second: n = 8 lands in row 8, column 0, and
    // n = 9 in row 0, column 1. The last box, n = 16, has option 2226.
    for (int n = 0; n < 17; ++n) {
        const QByteArray name = "CGIconAlertaItem" + QByteArray::number(n);
        grid->addWidget(NewCheck(events, name.constData(), QString::fromLatin1(kEvents[n]), kTrayOption1 + n),
                        n % 9, n / 9);
    }
    trayLayout->addWidget(events);
    layout->addWidget(tray);
    layout->addStretch();
}

// Children come in the order they were created, so the names keep the order of kEvents. If the
// group is not found, the list is empty.
QStringList OptionsTrayPage::EventNames() const {
    QStringList names;
    if (auto* events = findChild<QGroupBox*>(QStringLiteral("CGIconAlerta")))
        for (QCheckBox* box : events->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly))
            names << box->text();
    return names;
}

// Null for a set outside 0 to 4.
QRadioButton* OptionsTrayPage::IconSet(int set) const {
    return findChild<QRadioButton*>(QStringLiteral("RBIconSet%1").arg(set));
}
