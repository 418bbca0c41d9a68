/*
 * Shows three filter lists on tabs and edits them through one shared entry field and one set of
 * buttons, which act on the tab in front. A change goes straight to the model's lists, without
 * waiting for Write, and the affected list widget is then refilled from the model. The widgets are
 * therefore only a view, and the tab index, the index in m_lists and the filter number must stay
 * the same value.
 */
#include "ui/optionsfilterspage.h"

#include "settings/optionsmodel.h"
#include "settings/settingids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

OptionsFiltersPage::OptionsFiltersPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabMesajeSub3", parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlFiltre"));
    // The names and captions run in parallel, and index i also selects the filter: tab 0 shows
    // filter 0 in the widget named ListFiltru1.
    const char* const tabs[] = {"TabFiltru1", "TabFiltru2", "TabFiltru3"};
    const char* const captions[] = {"Nume", "IP", "Cuvinte"};
    for (int i = 0; i < 3; ++i) {
        QWidget* tab = NewTab(m_tabs, tabs[i], QString::fromLatin1(captions[i]));
        auto* tabLayout = new QVBoxLayout(tab);
        m_lists[size_t(i)] = new QListWidget(tab);
        m_lists[size_t(i)]->setObjectName(QStringLiteral("ListFiltru%1").arg(i + 1));
        tabLayout->addWidget(m_lists[size_t(i)]);
    }
    left->addWidget(m_tabs, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(NewLabel(this, "LabelIsertFiltru", QStringLiteral("Adauga in filtru:")));
    m_entry = NewEdit(this, "EditFiltru");
    entry->addWidget(m_entry, 1);
    left->addLayout(entry);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = NewButton(this, "ButtonFiltru1A", QStringLiteral("Adauga"));
    QPushButton* remove = NewButton(this, "ButtonFiltru1S", QStringLiteral("Sterge"));
    QPushButton* clear = NewButton(this, "ButtonFiltru1ST", QStringLiteral("Sterge tot"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    buttons->addStretch();
    left->addLayout(buttons);
    layout->addLayout(left, 3);

    const auto filter = [](int which) { return OptionLists::Filter(which); };
    connect(add, &QPushButton::clicked, this, [this, filter] {
        // The entry is cleared only when the model takes the text; a refused text stays there to
        // be corrected.
        if (model().lists().AddFilter(filter(Current()), m_entry->text())) {
            m_entry->clear();
            Fill(Current());
        }
    });
    // Enter goes through the button's click, so both ways of adding share one handler.
    connect(m_entry, &QLineEdit::returnPressed, add, &QPushButton::click);
    connect(remove, &QPushButton::clicked, this, [this, filter] {
        // The row serves as the model's index, which holds because Fill adds the items in the
        // order of FilterList. Without a selection the row is -1. The refill after a removal drops
        // the selection.
        if (model().lists().RemoveFilter(filter(Current()), m_lists[size_t(Current())]->currentRow()))
            Fill(Current());
    });
    connect(clear, &QPushButton::clicked, this, [this, filter] {
        model().lists().ClearFilter(filter(Current()));
        Fill(Current());
    });

    QGroupBox* active = NewGroup(this, "GBFiltruActiv", QStringLiteral("Filtrul lucreaza in"));
    auto* activeLayout = new QVBoxLayout(active);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* places =
        NewCheckGroup(active, "CGFiltruActiv", QString(),
                      {QStringLiteral("#Main"), QStringLiteral("Chat privat"), QStringLiteral("Canale"),
                       QStringLiteral("Mesaje private"), QStringLiteral("Board")},
                      SettingId::FilterActive1);
    activeLayout->addWidget(places);
    auto* right = new QVBoxLayout;
    right->addWidget(active);
    right->addStretch();
    layout->addLayout(right, 2);
}

int OptionsFiltersPage::Current() const {
    // A tab widget without a current tab reports -1; the clamp keeps the result a valid index into
    // m_lists.
    return std::clamp(m_tabs->currentIndex(), 0, 2);
}

void OptionsFiltersPage::Fill(int which) {
    QListWidget* list = m_lists[size_t(which)];
    list->clear();
    list->addItems(model().lists().FilterList(OptionLists::Filter(which)));
}

void OptionsFiltersPage::Read() {
    OptionsPage::Read();
    // All three lists are filled here because nothing refills a list when the user changes tabs.
    for (int i = 0; i < 3; ++i)
        Fill(i);
}
