/*
 * Builds a language menu from the current list of titles and keeps the button's caption in line
 * with the language in force. The button refills its menu each time it is about to open, so the
 * entries follow the list as it is then. FillMenu() lays out either plain checkable actions or one
 * widget holding columns of radio buttons, and both end in the same choose step: switch the
 * language, then tell the caller.
 */
#include "ui/languagebutton.h"

#include "lang/language.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidgetAction>

LanguageButton::LanguageButton(Language& language, QWidget* parent)
    : QPushButton(parent), m_language(language), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("ButtonLang"));
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        FillMenu(m_menu, m_language,
                 [this](int item) { setText(Language::ButtonCaption(m_language.Titles().value(item), 8)); });
    });
    // A switch made elsewhere (the tray's language menu) while the options window is open.
    connect(&m_language, &Language::languageChanged, this, &LanguageButton::ShowCurrent);
    ShowCurrent();
}

void LanguageButton::ShowCurrent() {
    // Current() counts from one, so a value equal to Count() is still the last language. Beyond
    // that the old caption stays.
    if (m_language.Current() <= m_language.Count())
        setText(Language::ButtonCaption(m_language.CurrentTitle(), 6));
}

void LanguageButton::FillMenu(QMenu* menu, Language& language, const std::function<void(int item)>& chosen) {
    menu->clear();
    // clear() removes the actions but not the groups made for them, which are children of the menu
    // and would pile up with each refill.
    qDeleteAll(menu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    const QStringList titles = language.Titles();
    // From counting by one to a list index: language 3 is titles[2], and 0 gives -1, which ticks
    // nothing.
    const int current = language.Current() - 1;
    // Chosen later, from a list that may have changed by then: the index is checked again there.
    const auto choose = [&language, chosen](int item) {
        language.SwitchLanguage(item);
        if (chosen)
            chosen(item);
    };
    bool columns = false;
    for (int i = 0; i < titles.size(); ++i)
        columns = columns || Language::StartsMenuColumn(i, int(titles.size()));
    if (!columns) {
        auto* group = new QActionGroup(menu);
        for (int i = 0; i < titles.size(); ++i) {
            QAction* item = menu->addAction(titles[i]);
            item->setCheckable(true);
            item->setChecked(i == current);
            group->addAction(item);
            QObject::connect(item, &QAction::triggered, menu, [choose, i] { choose(i); });
        }
        return;
    }
    // A long list: radio items side by side, a new column where the rule says.
    auto* holder = new QWidget(menu);
    holder->setObjectName(QStringLiteral("LanguageColumns"));
    auto* row = new QHBoxLayout(holder);
    auto* group = new QButtonGroup(holder);
    QVBoxLayout* column = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        if (!column || Language::StartsMenuColumn(i, int(titles.size()))) {
            column = new QVBoxLayout;
            row->addLayout(column);
        }
        auto* item = new QRadioButton(titles[i], holder);
        item->setChecked(i == current);
        // The index of the newest column in the row, which is the one this button goes into.
        item->setProperty("column", row->count() - 1);
        group->addButton(item, i);
        column->addWidget(item);
        QObject::connect(item, &QRadioButton::clicked, menu, [menu, choose, i] {
            // A click on a widget inside a menu does not close it as a click on an action does.
            menu->close();
            choose(i);
        });
    }
    // The stretch at the bottom keeps the buttons of a shorter column together at the top.
    for (int c = 0; c < row->count(); ++c)
        if (auto* layout = qobject_cast<QVBoxLayout*>(row->itemAt(c)->layout()))
            layout->addStretch(1);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(holder);
    menu->addAction(action);
}
