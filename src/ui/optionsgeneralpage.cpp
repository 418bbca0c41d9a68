/*
 * Builds three sub-pages and moves their values between widgets and model. Most editors are tied
 * to a setting when they are created; start-up, the hot key and the chosen nick are carried by
 * hand in Read and Write, after the base class's part. The nick buttons work differently: they
 * change the model's list at once and refill the combo box from it, while the index of the
 * selected nick is stored only by Write. The combo box must therefore keep the order of the
 * model's list.
 */
#include "ui/optionsgeneralpage.h"

#include "app/version.h"
#include "presence/localuser.h"
#include "settings/optionsmodel.h"
#include "settings/settingids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

OptionsGeneralPage::OptionsGeneralPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabOG", parent) {
    // The prompt is the text of the nick radio button, looked up when the dialog opens, so it
    // follows a changed caption. The button is found by object name and must exist by then;
    // BuildSystem creates it. Cancelling gives nullopt, while accepting an empty field gives an
    // empty string, which is passed on to the model.
    askNick = [this](const QString& preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, QLatin1String(Version::kDialogTitle),
            findChild<QRadioButton*>(QStringLiteral("RBPorecla"))->text(), QLineEdit::Normal, preset, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlOG"));
    layout->addWidget(m_tabs);
    m_tabs->addTab(BuildSystem(), QStringLiteral("Sistem"));
    m_tabs->addTab(BuildMainWindow(), QStringLiteral("Fereastra principala"));
    m_tabs->addTab(BuildUserList(), QStringLiteral("Lista utilizatori / retea"));
}

QWidget* OptionsGeneralPage::BuildSystem() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabSistem"));
    auto* layout = new QVBoxLayout(page);

    QGroupBox* system = NewGroup(page, "GBSistem", QStringLiteral("Sistem"));
    auto* systemLayout = new QGridLayout(system);
    // Has no setting id, unlike the box below it: its state goes through the model's RunAtStart
    // and SetRunAtStart in Read and Write.
    m_startUp = NewCheck(system, "CBStartUp", QStringLiteral("Porneste VelkChat odata cu sesiunea"));
    systemLayout->addWidget(m_startUp, 0, 0, 1, 2);
    systemLayout->addWidget(NewCheck(system, "CBOpenChat",
                                     QStringLiteral("Arata fereastra chat-ului la pornire"),
                                     SettingId::OpenChat),
                            1, 0, 1, 2);
    systemLayout->addWidget(NewLabel(system, "LabelShortCut", QStringLiteral("Tasta rapida:")), 2, 0);
    m_hotKey = new QKeySequenceEdit(system);
    m_hotKey->setObjectName(QStringLiteral("HotKey1"));
    systemLayout->addWidget(m_hotKey, 2, 1);
    systemLayout->addWidget(
        NewLabel(system, "LabelRefreshTime", QStringLiteral("Reimprospatarea listei (minute):")), 3, 0);
    systemLayout->addWidget(NewSpin(system, "SpinRefreshTime", SettingId::RefreshTime), 3, 1);
    systemLayout->setColumnStretch(1, 1);
    layout->addWidget(system);

    auto* row = new QHBoxLayout;
    QGroupBox* language = NewGroup(page, "GBLang", QStringLiteral("Limba"));
    auto* languageLayout = new QVBoxLayout(language);
    m_languageSlot = new QWidget(language);
    m_languageSlot->setObjectName(QStringLiteral("LanguageSlot"));
    auto* slotLayout = new QVBoxLayout(m_languageSlot);
    // The slot adds no margins, so its content lines up with the group as if it were placed there
    // directly.
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Stands in for the language button.
    auto* placeholder = NewButton(m_languageSlot, "LanguageButton", QStringLiteral("Romana"));
    placeholder->setEnabled(false);
    slotLayout->addWidget(placeholder);
    languageLayout->addWidget(m_languageSlot);
    languageLayout->addStretch();
    row->addWidget(language);

    QGroupBox* name = NewGroup(page, "GBNume", QStringLiteral("Nume utilizator"));
    auto* nameLayout = new QGridLayout(name);
    auto* computer = new QRadioButton(QStringLiteral("Numele computerului"), name);
    computer->setObjectName(QStringLiteral("RBCompName"));
    auto* logon = new QRadioButton(QStringLiteral("Numele de logon"), name);
    logon->setObjectName(QStringLiteral("RBLogonName"));
    auto* nick = new QRadioButton(QStringLiteral("Porecla"), name);
    nick->setObjectName(QStringLiteral("RBPorecla"));
    // The third row needs five columns, for the radio button, the combo box and three tool
    // buttons; the first two rows span them all.
    nameLayout->addWidget(computer, 0, 0, 1, 5);
    nameLayout->addWidget(logon, 1, 0, 1, 5);
    nameLayout->addWidget(nick, 2, 0);
    m_nicks = new QComboBox(name);
    m_nicks->setObjectName(QStringLiteral("CBPorecla"));
    // Keeps room for about 12 characters even when the list of nicks is empty or holds only short
    // ones.
    m_nicks->setMinimumContentsLength(12);
    nameLayout->addWidget(m_nicks, 2, 1);
    QToolButton* plus =
        NewToolButton(name, "SBPlus", nullptr, QStringLiteral("Adauga o porecla"), QStringLiteral("+"));
    QToolButton* edit =
        NewToolButton(name, "SBEdit", nullptr, QStringLiteral("Modifica porecla"), QStringLiteral("..."));
    QToolButton* minus =
        NewToolButton(name, "SBMinus", nullptr, QStringLiteral("Sterge porecla"), QStringLiteral("-"));
    nameLayout->addWidget(plus, 2, 2);
    nameLayout->addWidget(edit, 2, 3);
    nameLayout->addWidget(minus, 2, 4);
    nameLayout->setColumnStretch(1, 1);
    // Buttons and values are matched by position, so both lists must be changed together.
    BindRadios({computer, logon, nick}, SettingId::NickOptions,
               {LocalUser::FromComputer, LocalUser::FromLogon, LocalUser::FromList});
    // Picking a nick also selects the option to use one. The activated signal comes only from the
    // user's choice, not from setCurrentIndex, so filling the list in FillNicks does not switch
    // the radio button.
    connect(m_nicks, &QComboBox::activated, nick, [nick] { nick->setChecked(true); });
    connect(plus, &QToolButton::clicked, this, [this, nick] {
        const std::optional<QString> text = askNick(QString());
        // Only an accepted nick refills the list and selects the radio button. The last entry
        // becomes current: with three nicks after the addition, that is index 2.
        if (text && model().lists().AddNick(*text)) {
            FillNicks(int(model().lists().Nicks().size()) - 1);
            nick->setChecked(true);
        }
    });
    connect(edit, &QToolButton::clicked, this, [this] {
        const int index = m_nicks->currentIndex();
        // An empty list has no current nick, so no dialog is opened.
        if (index < 0)
            return;
        const std::optional<QString> text = askNick(m_nicks->currentText());
        if (text && model().lists().EditNick(index, *text))
            FillNicks(index);
    });
    connect(minus, &QToolButton::clicked, this, [this] {
        const int index = m_nicks->currentIndex();
        // The entry that moves up into the gap becomes current, or the new last one if the end was
        // removed. Removing index 2 of three nicks leaves two, and min(2, 1) selects index 1;
        // removing the only nick gives min(0, -1) = -1, no selection.
        if (model().lists().RemoveNick(index))
            FillNicks(std::min(index, int(model().lists().Nicks().size()) - 1));
    });
    row->addWidget(name, 1);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* OptionsGeneralPage::BuildMainWindow() {
    // Named after its group: the language files name this sub-page so.
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("GBMainWindow"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewCheck(page, "CBMagnet", QStringLiteral("Lipeste fereastra de marginile ecranului"),
                               SettingId::Magnet));
    layout->addWidget(NewCheck(page, "CBArataTaskbar",
                               QStringLiteral("Arata fereastra in bara de activitati"),
                               SettingId::ShowInTaskbar));

    QGroupBox* level = NewGroup(page, "GBNivTrans", QStringLiteral("Nivel transparenta"));
    auto* levelLayout = new QHBoxLayout(level);
    m_level = new QSlider(Qt::Horizontal, level);
    m_level->setObjectName(QStringLiteral("TrackBarTrans"));
    // The slider holds any stored level within 1 to 9: a stored 0 loads as 1, and Write then
    // stores 1.
    m_level->setRange(1, 9);
    m_level->setPageStep(1);
    m_level->setTickPosition(QSlider::TicksBelow);
    m_level->setTickInterval(1);
    auto* shown = new QLabel(level);
    shown->setObjectName(QStringLiteral("LabelTransValue"));
    // Reserves the width of the text for the highest level, 9 * 10, so the slider beside it keeps
    // its length.
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("90%")));
    connect(m_level, &QSlider::valueChanged, shown,
            [shown](int value) { shown->setText(QStringLiteral("%1%").arg(value * 10)); });
    // The first function loads the slider from the model, the second stores its value. What is
    // stored is the level from 1 to 9, not the percentage on the label.
    Bind([this] { m_level->setValue(model().Int(SettingId::TransLevel)); },
         [this] { model().SetInt(SettingId::TransLevel, m_level->value()); });
    levelLayout->addWidget(m_level, 1);
    levelLayout->addWidget(shown);
    layout->addWidget(level);

    auto* positions = new QFormLayout;
    auto* toolbarLabel = NewLabel(page, "lblPositionToolbar", QStringLiteral("Pozitia meniului:"));
    // The choice gets its texts and one id but no values beside them, so the order of the texts
    // matters. It differs between these lists: the first entry is right for the menu but top for
    // the tabs.
    positions->addRow(toolbarLabel,
                      NewChoice(page, "cbPosToolbar",
                                {QStringLiteral("Dreapta"), QStringLiteral("Sus"), QStringLiteral("Stanga")},
                                SettingId::ToolbarPosition));
    positions->addRow(NewLabel(page, "lblPositionTabs", QStringLiteral("Pozitia taburilor:")),
                      NewChoice(page, "cbPosTabs", {QStringLiteral("Sus"), QStringLiteral("Jos")},
                                SettingId::TabsPosition));
    positions->addRow(NewLabel(page, "lblPositionUserList", QStringLiteral("Pozitia listei utilizatorilor:")),
                      NewChoice(page, "cbPosUserList", {QStringLiteral("Dreapta"), QStringLiteral("Stanga")},
                                SettingId::UserListPosition));
    layout->addLayout(positions);
    layout->addStretch();
    return page;
}

QWidget* OptionsGeneralPage::BuildUserList() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabUserList"));
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Grupul implicit:"),
                 NewEdit(page, "edDefaultgroup", SettingId::DefaultGroup));
    layout->addLayout(form);

    QGroupBox* action =
        NewGroup(page, "rgDefaultActionList", QStringLiteral("La dublu clic pe un utilizator"));
    auto* actionLayout = new QVBoxLayout(action);
    auto* message = new QRadioButton(QStringLiteral("Mesaj privat"), action);
    auto* chat = new QRadioButton(QStringLiteral("Chat privat"), action);
    message->setObjectName(QStringLiteral("rgDefaultActionListItem0"));
    chat->setObjectName(QStringLiteral("rgDefaultActionListItem1"));
    actionLayout->addWidget(message);
    actionLayout->addWidget(chat);
    // Stores 0 for a private message and 1 for a private chat.
    BindRadios({message, chat}, SettingId::DefaultAction, {0, 1});
    layout->addWidget(action);

    layout->addWidget(NewCheck(page, "cbRefreshNetOnConect",
                               QStringLiteral("Reimprospateaza reteaua cand se conecteaza un utilizator nou"),
                               1108));
    layout->addWidget(
        NewCheck(page, "cbDisableNet", QStringLiteral("Dezactiveaza lista retelei"), SettingId::DisableNet));
    layout->addStretch();
    return page;
}

// Rebuilds the combo box from the model and selects an entry. The index is limited to what exists:
// 5 with three nicks becomes 2, and with an empty list the upper bound is -1, so nothing is
// selected.
void OptionsGeneralPage::FillNicks(int selected) {
    // Keeps listeners from seeing the emptied list and the indexes it passes through during the
    // refill.
    const QSignalBlocker blocker(m_nicks);
    m_nicks->clear();
    m_nicks->addItems(model().lists().Nicks());
    m_nicks->setCurrentIndex(std::clamp(selected, -1, m_nicks->count() - 1));
}

void OptionsGeneralPage::Read() {
    OptionsPage::Read();
    m_startUp->setChecked(model().RunAtStart());
    // Read and written as portable text, so the stored key does not depend on the language or
    // platform's key names.
    m_hotKey->setKeySequence(
        QKeySequence::fromString(model().Value(SettingId::HotKey), QKeySequence::PortableText));
    // The nicks must be in the combo box before one can be selected, so the stored index is passed
    // to the refill.
    FillNicks(model().Int(SettingId::DefaultNick));
}

void OptionsGeneralPage::Write() {
    OptionsPage::Write();
    model().SetRunAtStart(m_startUp->isChecked());
    // One combination: what the global hot key can take.
    const QKeySequence sequence = m_hotKey->keySequence();
    // A sequence can hold up to four combinations; Ctrl+K, Ctrl+C is stored as Ctrl+K alone. An
    // empty field is stored as empty text, without taking a first combination that is not there.
    model().SetValue(SettingId::HotKey, sequence.isEmpty()
                                            ? QString()
                                            : QKeySequence(sequence[0]).toString(QKeySequence::PortableText));
    // With no nick selected the index is -1, and 0 is stored instead, so the setting never becomes
    // negative here.
    model().SetInt(SettingId::DefaultNick, std::max(0, m_nicks->currentIndex()));
}
