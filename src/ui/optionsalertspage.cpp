/*
 * Shows the watched users in a list beside one shared set of editors, which hold the alert
 * settings of the selected user. m_shown is the index of the alert in the editors, -1 for none; a
 * row change first stores the editors into that alert and then loads the new one. Settings live in
 * model().lists() as strings, a flag character followed by the column's value, and the column
 * number also indexes the widget arrays. Code that refills the list must settle m_shown first, or
 * old editor contents would land in another alert.
 */
#include "ui/optionsalertspage.h"

#include "services/onlinealerts.h"
#include "settings/optionsmodel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using C = OnlineAlerts::Column;

// Departure boxes carry the names of their arrival twins.
constexpr std::pair<int, int> kTwins[] = {
    {C::DepartureWindow, C::ArrivalWindow},
    {C::DepartureSound, C::ArrivalSound},
    {C::DepartureSpeaker, C::ArrivalSpeaker},
    {C::DepartureProgram, C::ArrivalProgram},
};

bool IsSpeaker(int column) {
    return column == C::ArrivalSpeaker || column == C::DepartureSpeaker;
}

bool IsFile(int column) {
    return column == C::ArrivalSound || column == C::DepartureSound;
}

} // namespace

OptionsAlertsPage::OptionsAlertsPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabAlerte", parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(NewLabel(this, "LabelListaUseri", QStringLiteral("Utilizatori urmariti:")));
    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("ListAlerte"));
    left->addWidget(m_users, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = NewButton(this, "ButtonAdaugaAO", QStringLiteral("Adauga"));
    QPushButton* remove = NewButton(this, "ButtonStergeAO", QStringLiteral("Sterge"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    left->addLayout(buttons);
    layout->addLayout(left, 2);

    // One parent for all the editors, so that LoadAlert can disable them together when no user is
    // selected.
    m_editors = new QWidget(this);
    auto* right = new QVBoxLayout(m_editors);
    right->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(m_editors);
    tabs->setObjectName(QStringLiteral("PageControlAO"));
    BuildActions(tabs, "TabAOSub1", QStringLiteral("La conectare"), true);
    BuildActions(tabs, "TabAOSub2", QStringLiteral("La deconectare"), false);
    right->addWidget(tabs);
    m_flags[C::EveryTime] =
        NewCheck(m_editors, "CBAO11", QStringLiteral("De fiecare data (altfel doar prima data)"));
    right->addWidget(m_flags[C::EveryTime]);
    right->addStretch();
    layout->addWidget(m_editors, 3);
    RefreshDerivedTexts();

    // m_shown still names the alert being left here. It must be stored before LoadAlert overwrites
    // both the editors and m_shown.
    connect(m_users, &QListWidget::currentRowChanged, this, [this](int row) {
        StoreAlert(m_shown);
        LoadAlert(row);
    });
    // Ticking and renaming both arrive through this one signal, so the handler writes both columns
    // each time.
    connect(m_users, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = m_users->row(item);
        OptionLists& lists = model().lists();
        lists.SetAlertItem(row, C::Enabled,
                           item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        // A name that cannot be one keeps the previous.
        if (!lists.SetAlertItem(row, C::User, item->text())) {
            // Putting the old name back would emit itemChanged again and re-enter this handler.
            const QSignalBlocker blocker(m_users);
            item->setText(lists.AlertItem(row, C::User));
        }
    });
    // The shown alert is stored while its index still holds, then the new one is selected and its
    // name opened for typing.
    connect(add, &QPushButton::clicked, this, [this] {
        StoreAlert(m_shown);
        m_shown = -1;
        FillUsers(model().lists().AddAlert());
        m_users->editItem(m_users->currentItem());
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_users->currentRow();
        // The editors show the alert being removed, so they are dropped instead of stored;
        // afterwards the same index may belong to the next user. Removing row 2 of 3 selects
        // min(2, 1) = 1, and removing the sole alert gives -1, which disables the editors.
        m_shown = -1;
        if (model().lists().RemoveAlert(row))
            FillUsers(std::min(row, model().lists().AlertCount() - 1));
    });
}

// Builds one tab of actions and enters its widgets in the arrays by column. Departure has no row
// for bringing the chat to the front or for sending a message. Its boxes start without captions
// because RefreshDerivedTexts copies them from the arrival tab, so both tabs must be built before
// that runs.
QWidget* OptionsAlertsPage::BuildActions(QTabWidget* tabs, const char* name, const QString& caption,
                                         bool arrival) {
    QWidget* page = NewTab(tabs, name, caption);
    auto* grid = new QGridLayout(page);
    int row = 0;
    const auto flag = [&](int column, const char* boxName, const QString& text) {
        m_flags[size_t(column)] = NewCheck(page, boxName, text);
        grid->addWidget(m_flags[size_t(column)], row++, 0, 1, 3);
    };
    if (arrival) {
        flag(C::ArrivalWindow, "CBAO1", QStringLiteral("Arata fereastra de alerta"));
        flag(C::ArrivalFront, "CBAO2", QStringLiteral("Aduce chat-ul in fata"));
        AddValueRow(page, grid, row++, C::ArrivalSound, "CBAO3", QStringLiteral("Sunet:"));
        AddValueRow(page, grid, row++, C::ArrivalSpeaker, "CBAO4", QStringLiteral("Beep:"));
        AddValueRow(page, grid, row++, C::ArrivalProgram, "CBAO5", QStringLiteral("Porneste programul:"));
        AddValueRow(page, grid, row++, C::ArrivalMessage, "CBAO6", QStringLiteral("Trimite mesajul privat:"));
        m_texts[C::ArrivalMessage]->setMaxLength(OptionLists::kMaxAlertMessage);
    } else {
        flag(C::DepartureWindow, "CBAO7", QString());
        AddValueRow(page, grid, row++, C::DepartureSound, "CBAO8", QString());
        AddValueRow(page, grid, row++, C::DepartureSpeaker, "CBAO9", QString());
        AddValueRow(page, grid, row++, C::DepartureProgram, "CBAO10", QString());
    }
    // The value editors in grid column 1 take the spare width. By now row is one past the last
    // used row, and its stretch keeps the others at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return page;
}

// Adds a flag box and the editors of its value: two spin boxes for a speaker column, a line edit
// for the others, plus a browse button for sounds. Speaker columns leave m_texts null, and
// LoadAlert and StoreAlert rely on that to choose the value's form.
void OptionsAlertsPage::AddValueRow(QWidget* page, QGridLayout* grid, int row, int column,
                                    const char* boxName, const QString& caption) {
    m_flags[size_t(column)] = NewCheck(page, boxName, caption);
    grid->addWidget(m_flags[size_t(column)], row, 0);
    const QByteArray suffix = QByteArray::number(column);
    if (IsSpeaker(column)) {
        auto* beep = new QHBoxLayout;
        auto* hz = new QSpinBox(page);
        hz->setObjectName(QLatin1String("SpinAOHz" + suffix));
        hz->setRange(100, 2000);
        hz->setSingleStep(10);
        hz->setSuffix(QStringLiteral(" Hz"));
        auto* ms = new QSpinBox(page);
        ms->setObjectName(QLatin1String("SpinAOMs" + suffix));
        ms->setRange(10, 300);
        ms->setSingleStep(5);
        ms->setSuffix(QStringLiteral(" ms"));
        m_hz[size_t(column)] = hz;
        m_ms[size_t(column)] = ms;
        beep->addWidget(hz);
        beep->addWidget(ms);
        beep->addStretch();
        grid->addLayout(beep, row, 1, 1, 2);
        return;
    }
    m_texts[size_t(column)] = NewEdit(page, ("EditAO" + suffix).constData());
    grid->addWidget(m_texts[size_t(column)], row, 1);
    if (IsFile(column)) {
        QToolButton* browse = NewToolButton(page, ("ButtonAO" + suffix).constData(), nullptr, QString());
        grid->addWidget(browse, row, 2);
        QLineEdit* edit = m_texts[size_t(column)];
        connect(browse, &QToolButton::clicked, this, [this, edit] {
            const QString file =
                QFileDialog::getOpenFileName(this, QString(), edit->text(), QStringLiteral("*.wav"));
            // A cancelled dialog returns an empty string, and the path already entered then stays.
            if (!file.isEmpty())
                edit->setText(file);
        });
    }
}

void OptionsAlertsPage::RefreshDerivedTexts() {
    for (const auto& [departure, arrival] : kTwins)
        m_flags[size_t(departure)]->setText(m_flags[size_t(arrival)]->text());
}

// Rebuilds the list from the model and selects a row, -1 for none. Signals are blocked because
// clearing, ticking and selecting would otherwise run the handlers and write half-filled rows
// back. That also silences the row change, so LoadAlert is called by hand.
void OptionsAlertsPage::FillUsers(int selected) {
    {
        const QSignalBlocker blocker(m_users);
        m_users->clear();
        const OptionLists& lists = model().lists();
        for (int i = 0; i < lists.AlertCount(); ++i) {
            auto* item = new QListWidgetItem(lists.AlertItem(i, C::User), m_users);
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            item->setCheckState(lists.AlertItem(i, C::Enabled) == QLatin1String("1") ? Qt::Checked
                                                                                     : Qt::Unchecked);
        }
        m_users->setCurrentRow(selected);
    }
    LoadAlert(m_users->currentRow());
}

// Splits each stored item into its flag and value. For a speaker column "1700#80" ticks the box
// and sets 700 Hz and 80 ms. With a negative index each item is empty, which unticks the boxes,
// clears the texts and disables the editors.
void OptionsAlertsPage::LoadAlert(int index) {
    m_shown = index;
    m_editors->setEnabled(index >= 0);
    const OptionLists& lists = model().lists();
    for (int column = 1; column < OptionLists::kAlertColumns; ++column) {
        QCheckBox* box = m_flags[size_t(column)];
        // Columns without a box, such as Enabled, are edited in the user list itself.
        if (!box)
            continue;
        const QString item = index >= 0 ? lists.AlertItem(index, column) : QString();
        box->setChecked(item.startsWith(u'1'));
        const QString value = item.mid(1);
        if (QLineEdit* text = m_texts[size_t(column)])
            text->setText(value);
        if (IsSpeaker(column)) {
            // An empty value shows 500 Hz and 50 ms. A part that is missing or not a number
            // converts to 0, which the spin box raises to its minimum, 100 Hz or 10 ms.
            m_hz[size_t(column)]->setValue(value.isEmpty() ? 500 : value.section(u'#', 0, 0).toInt());
            m_ms[size_t(column)]->setValue(value.isEmpty() ? 50 : value.section(u'#', 1, 1).toInt());
        }
    }
}

// The reverse of LoadAlert: 700 Hz and 80 ms become "1700#80" when ticked and "0700#80" when not,
// so an unticked action keeps its value. A column with a box alone stores just "1" or "0". An
// index of -1 or past the end is ignored, which lets callers pass m_shown unchecked.
void OptionsAlertsPage::StoreAlert(int index) {
    OptionLists& lists = model().lists();
    if (index < 0 || index >= lists.AlertCount())
        return;
    for (int column = 1; column < OptionLists::kAlertColumns; ++column) {
        QCheckBox* box = m_flags[size_t(column)];
        if (!box)
            continue;
        QString item = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        if (QLineEdit* text = m_texts[size_t(column)])
            item += text->text();
        else if (IsSpeaker(column))
            item +=
                QStringLiteral("%1#%2").arg(m_hz[size_t(column)]->value()).arg(m_ms[size_t(column)]->value());
        // An item the column cannot hold keeps the stored one.
        lists.SetAlertItem(index, column, item);
    }
}

void OptionsAlertsPage::Read() {
    OptionsPage::Read();
    // The editors may still show an alert from before this read; forgetting it keeps it from being
    // stored over the model's data.
    m_shown = -1;
    FillUsers(model().lists().AlertCount() > 0 ? 0 : -1);
    RefreshDerivedTexts();
}

void OptionsAlertsPage::Write() {
    OptionsPage::Write();
    // Other alerts were stored when their row was left, so the one in the editors is the last
    // still pending.
    StoreAlert(m_shown);
}
