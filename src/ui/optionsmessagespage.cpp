/*
 * Builds the message settings as four sub-tabs and ties their controls to keys of the options
 * model. The constructor creates the tabs in a fixed order, and the controls made along the way
 * register their read and write bindings with the base page. Read and Write run those bindings and
 * then pass the call on to the nested filters page. Most controls stand for one key each, but the
 * three boxes for where private messages appear share a single bit mask.
 */
#include "ui/optionsmessagespage.h"

#include "settings/optionsmodel.h"
#include "settings/settingids.h"
#include "ui/optionsfilterspage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A bit mask with one bit per box: 1 for the window, 2 for the balloon, 4 for text in #Main. A
// value of 5 means window and #Main together.
constexpr int kPrivateMessagePlace = 1410;
// First of four consecutive keys, 1406 to 1409, taken in order by the boxes of CGChatInFata.
constexpr int kBringToFront1 = 1406;

// The position is part of the settings: entry i captions the keys SystemMessageShow1 + i and
// SystemMessageBalloon1 + i, so reordering would put captions on the wrong keys. The loop in
// BuildSystemMessages counts to 14 and needs that many entries. The texts are read as Latin-1.
const char* const kSystemEvents[] = {
    "Utilizator nou",        "Utilizator plecat",      "A intrat in chat privat", "A iesit din chat privat",
    "A intrat pe un canal",  "A iesit de pe un canal", "Si-a schimbat numele",    "Si-a schimbat modul",
    "Board-ul s-a schimbat", "Fisier trimis",          "Fisier nou in INBOX",     "Fisier primit",
    "Fisier refuzat",        "Mesaj filtrat",
};

} // namespace

// m_tabs has to exist before the Build methods run, because each of them parents its page to it.
OptionsMessagesPage::OptionsMessagesPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabMesaje", parent) {
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlMesaje"));
    layout->addWidget(m_tabs);
    m_tabs->addTab(BuildOptions(), QStringLiteral("Optiuni mesaje"));
    m_tabs->addTab(BuildSystemMessages(), QStringLiteral("Mesaje de sistem"));
    // Third in the addTab order, so its index is 2. kFiltersTab in the header has to follow if
    // tabs are moved or inserted.
    m_filters = new OptionsFiltersPage(options, m_tabs);
    m_tabs->addTab(m_filters, QStringLiteral("Filtre"));
    m_tabs->addTab(BuildLogs(), QStringLiteral("Loguri"));
}

QWidget* OptionsMessagesPage::BuildOptions() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabMesajeSub1"));
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    QGroupBox* misc = NewGroup(page, "GBMisc", QStringLiteral("Diverse"));
    auto* miscLayout = new QVBoxLayout(misc);
    miscLayout->setSpacing(2);
    // These ids do not form one consecutive run, so the boxes come from a table rather than from
    // NewCheckGroup, which counts up from a first id. The row order only sets the order on screen.
    const struct {
        const char* name;
        const char* caption;
        int id;
    } checks[] = {
        {"CBSingleClick", "Un clic pe utilizator deschide un mesaj privat", SettingId::SingleClick},
        {"cbSendPrivateText", "Mesajele private pleaca prin /msg, fara fereastra", 1401},
        {"CBArataMesajPropriu", "Arata pe #Main mesajele private trimise", 1402},
        {"cbMessageDelimiter", "Linie intre mesajele primite", SettingId::ShowMessageDelimiter},
        {"CBInterceptMsng", "Primeste mesajele Messenger (de la urmatoarea pornire)", 1404},
        {"CBDisableMain", "#Main doar pentru mesajele de sistem", SettingId::DisableMain},
        {"cbIgnoreMassMessages", "Ignora mesajele private trimise mai multor utilizatori", 1412},
        {"cbInvertSend", "Enter trece la linie noua, Ctrl+Enter trimite", SettingId::InvertSendMessages},
    };
    for (const auto& c : checks)
        miscLayout->addWidget(NewCheck(misc, c.name, QString::fromUtf8(c.caption), c.id));
    auto* numbers = new QFormLayout;
    numbers->addRow(NewLabel(misc, "LabelBalonHide", QStringLiteral("Balonul dispare dupa (secunde):")),
                    NewSpin(misc, "SpinBalonHide", SettingId::BalloonTime));
    numbers->addRow(NewLabel(misc, "lblRefuzaBoardOlder",
                             QStringLiteral("Refuza mesajele de board mai vechi de (zile):")),
                    NewSpin(misc, "SpinRefuzaBoardOlder", 1411));
    numbers->addRow(
        NewLabel(misc, "lblKeepMaxChatLines", QStringLiteral("Linii pastrate pe pagina (0 = toate):")),
        NewSpin(misc, "SpinKeepMaxChatLines", SettingId::KeepMaxChatLines));
    miscLayout->addLayout(numbers);
    left->addWidget(misc);
    left->addStretch();
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    // The first id of 0 leaves the boxes unbound. All three feed one key, so separate bindings
    // would not do, and the Bind call below handles them together.
    QGroupBox* place = NewCheckGroup(
        page, "RGLocMesajePrivate", QStringLiteral("Mesajele private primite apar"),
        {QStringLiteral("In fereastra"), QStringLiteral("In balon"), QStringLiteral("Ca text in #Main")}, 0);
    // Direct children come back in creation order, which makes the list index the bit number. Both
    // lambdas keep their own copy of this list, since it goes out of scope when the method
    // returns.
    const QList<QCheckBox*> bits = place->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
    Bind(
        [this, bits] {
            // Nowhere chosen counts as the line on #Main.
            int value = model().Int(kPrivateMessagePlace);
            if (value == 0)
                value = 4;
            // With a value of 5 (binary 101), boxes 0 and 2 are checked and box 1 is cleared.
            for (int i = 0; i < bits.size(); ++i)
                bits[i]->setChecked(value & (1 << i));
        },
        [this, bits] {
            // Rebuilds the mask from nothing, so bits beyond the three boxes are dropped. Boxes 1
            // and 2 checked give 2 + 4 = 6. With none checked the mask is 0, which the read side
            // shows as 4.
            int value = 0;
            for (int i = 0; i < bits.size(); ++i)
                if (bits[i]->isChecked())
                    value |= 1 << i;
            model().SetInt(kPrivateMessagePlace, value);
        });
    right->addWidget(place);

    QGroupBox* front = NewGroup(page, "GBChatInFata", QStringLiteral("Aduce chat-ul in fata la"));
    auto* frontLayout = new QVBoxLayout(front);
    frontLayout->setContentsMargins(0, 0, 0, 0);
    // The outer group carries the title and this untitled one holds the boxes, so that the boxes
    // remain its direct children and their item names count from 0.
    QGroupBox* frontItems = NewCheckGroup(front, "CGChatInFata", QString(),
                                          {QStringLiteral("Mesaje normale"), QStringLiteral("Mesaje private"),
                                           QStringLiteral("Mesaje de sistem"), QStringLiteral("Beep-uri")},
                                          kBringToFront1);
    frontLayout->addWidget(frontItems);
    right->addWidget(front);
    right->addStretch();
    layout->addLayout(right, 2);
    return page;
}

// Lays the fourteen events out in two blocks of seven rows. Each event takes two grid columns: its
// named box, then an uncaptioned box for the balloon.
QWidget* OptionsMessagesPage::BuildSystemMessages() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabMesajeSub2"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        NewLabel(page, "LabelMesajeSistem",
                 QStringLiteral("Mesajele de sistem scrise in chat (a doua bifa: si in balon):")));
    QGroupBox* events = NewGroup(page, "CGMesajeSistem", QString());
    auto* grid = new QGridLayout(events);
    grid->setVerticalSpacing(1);
    for (int n = 1; n <= 14; ++n) {
        // The show boxes are numbered from 0 and the balloon boxes from 1, so the first event has
        // CGMesajeSistemItem0 and CBBalonMesaj1. The names have to keep this difference to match
        // the language files.
        const QByteArray showName = "CGMesajeSistemItem" + QByteArray::number(n - 1);
        const int row = (n - 1) % 7;
        // The integer division comes first and picks the block, then doubling skips the balloon
        // column. For n = 9 this gives row 1 and column 8 / 7 * 2 = 2, with its balloon box in
        // column 3.
        const int column = (n - 1) / 7 * 2;
        grid->addWidget(NewCheck(events, showName.constData(), QString::fromLatin1(kSystemEvents[n - 1]),
                                 SettingId::SystemMessageShow1 + n - 1),
                        row, column);
        // Wrapped, so the group's own boxes stay the event names.
        auto* holder = new QWidget(events);
        auto* holderLayout = new QHBoxLayout(holder);
        // The 12 pixels on the right keep the first block's balloon boxes apart from the captions
        // of the second block.
        holderLayout->setContentsMargins(0, 0, 12, 0);
        const QByteArray balloonName = "CBBalonMesaj" + QByteArray::number(n);
        holderLayout->addWidget(
            NewCheck(holder, balloonName.constData(), QString(), SettingId::SystemMessageBalloon1 + n - 1));
        grid->addWidget(holder, row, column + 1);
    }
    // Spare width goes to the two caption columns, so each balloon box stays close to its event.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(events);
    layout->addWidget(
        NewCheck(page, "CBBalon", QStringLiteral("Arata baloanele"), SettingId::EnableBalloons));
    layout->addStretch();
    return page;
}

QWidget* OptionsMessagesPage::BuildLogs() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabMesajeSub4"));
    auto* layout = new QVBoxLayout(page);
    QGroupBox* dir = NewGroup(page, "GBLogDir", QStringLiteral("Directorul logurilor"));
    auto* dirLayout = new QVBoxLayout(dir);
    // The edit is created under the group, then moved into the row by NewFolderRow. Its binding
    // holds the pointer, so the change of parent does not affect it.
    dirLayout->addWidget(NewFolderRow(dir, NewEdit(dir, "EditLogDir", SettingId::LogsDir), "ButtonLogDir"));
    layout->addWidget(dir);

    auto* row = new QHBoxLayout;
    // The log kinds under their title.
    QGroupBox* kinds = NewGroup(page, "GBLoguri", QStringLiteral("Scrie loguri pentru"));
    auto* kindsLayout = new QVBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    // The four boxes take CreateLog1 and the three keys after it, in the order of this list.
    QGroupBox* created = NewCheckGroup(kinds, "CGCreazaLog", QString(),
                                       {QStringLiteral("#Main"), QStringLiteral("Chat privat"),
                                        QStringLiteral("Canale"), QStringLiteral("Mesaje private")},
                                       SettingId::CreateLog1);
    kindsLayout->addWidget(created);
    row->addWidget(kinds, 1);

    QGroupBox* options = NewGroup(page, "GBLogOpt", QStringLiteral("Optiuni loguri"));
    auto* optionsLayout = new QVBoxLayout(options);
    QGroupBox* optionItems = NewCheckGroup(
        options, "CGLogOpt", QString(),
        {QStringLiteral("Un director pentru fiecare luna"), QStringLiteral("Fisier nou peste marimea:")},
        SettingId::LogOption1);
    optionsLayout->addWidget(optionItems);
    // Gives the size that the second box's caption leads up to. The suffix is display only; the
    // binding stores the bare number.
    optionsLayout->addWidget(NewSpin(options, "SpinLogSize", SettingId::LogSize, QStringLiteral(" KB")));
    optionsLayout->addStretch();
    row->addWidget(options, 1);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

// The base runs the bindings registered on this page alone. The filters page keeps its own state
// and has to be called separately, or its tab would not be refreshed.
void OptionsMessagesPage::Read() {
    OptionsPage::Read();
    m_filters->Read();
}

// Mirrors Read: without the second call, edits on the filters tab would not be handed back with
// the rest.
void OptionsMessagesPage::Write() {
    OptionsPage::Write();
    m_filters->Write();
}
