/*
 * Edits the sound settings of the events through a working copy, m_sounds, held between the model
 * and the widgets. Read fills the copy from the model and draws a row per event; choosing a row
 * loads its entry into the editors below the list. A change in an editor goes through StoreEditors
 * into the copy and back to the row, while a row's check boxes change the copy directly. The model
 * gets the copy when Write runs, which the test button also calls. m_loading is set while code
 * fills widgets, so that their change signals are not taken for the user's edits.
 */
#include "ui/optionssoundspage.h"

#include "app/chatcore.h"
#include "settings/optionsmodel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kOnlyInBack = 2100;
constexpr int kOwnMessages = 2101;
// Event n is base + n - 1.
constexpr int kEnabled = 2120;
// The bases are 20 apart, so the 17 events fit without overlap: event 17 has its wave at 2156 and
// kHz starts at 2160. More than 20 events would run into the next block.
constexpr int kWave = 2140;
constexpr int kHz = 2160;
constexpr int kMs = 2180;
enum { ColumnEvent, ColumnWave, ColumnBeep };

} // namespace

OptionsSoundsPage::OptionsSoundsPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabSunete", parent) {
    auto* layout = new QVBoxLayout(this);
    m_events = new QTreeWidget(this);
    m_events->setObjectName(QStringLiteral("ListViewSunete"));
    m_events->setRootIsDecorated(false);
    m_events->setUniformRowHeights(true);
    m_events->setHeaderLabels(
        {QStringLiteral("Eveniment"), QStringLiteral("Fisier wav"), QStringLiteral("Beep")});
    m_events->header()->setSectionResizeMode(ColumnEvent, QHeaderView::ResizeToContents);
    m_events->header()->setSectionResizeMode(ColumnWave, QHeaderView::Stretch);
    m_events->header()->setSectionResizeMode(ColumnBeep, QHeaderView::ResizeToContents);
    m_events->header()->setStretchLastSection(false);
    // Rows are filled before itemChanged is connected, so these first check states do not reach
    // the handler. A row's position is its event number less one.
    for (int n = 1; n <= kEvents; ++n) {
        auto* item = new QTreeWidgetItem(m_events);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ColumnWave, Qt::Unchecked);
        item->setCheckState(ColumnBeep, Qt::Unchecked);
    }
    layout->addWidget(m_events, 1);

    auto* editors = new QHBoxLayout;
    m_wave = NewEdit(this, "EditWave");
    m_wave->setMaxLength(OptionRules::kMaxPath);
    QToolButton* open = NewToolButton(this, "ButtonOpen1", nullptr, QStringLiteral("Alege fisierul wav"));
    m_test = NewToolButton(this, "ButtonTestSunet1", "sound-on", QStringLiteral("Asculta"));
    m_hz = new QSpinBox(this);
    m_hz->setObjectName(QStringLiteral("SpinBeepHz"));
    // LoadEditors sets values through this range: a stored 50 shows as 100, while m_sounds keeps
    // 50 until an editor changes.
    m_hz->setRange(100, 2000);
    m_hz->setSingleStep(10);
    m_hz->setSuffix(QStringLiteral(" Hz"));
    m_ms = new QSpinBox(this);
    m_ms->setObjectName(QStringLiteral("SpinBeepMs"));
    m_ms->setRange(10, 300);
    m_ms->setSingleStep(5);
    m_ms->setSuffix(QStringLiteral(" ms"));
    editors->addWidget(m_wave, 1);
    editors->addWidget(open);
    editors->addWidget(m_hz);
    editors->addWidget(m_ms);
    editors->addWidget(m_test);
    layout->addLayout(editors);
    layout->addWidget(NewCheck(this, "CBSunetDoarSpate",
                               QStringLiteral("Sunete doar cand chat-ul nu este in fata"), kOnlyInBack));
    layout->addWidget(
        NewCheck(this, "CBSunetPropriu", QStringLiteral("Sunete si pentru mesajele mele"), kOwnMessages));

    connect(m_events, &QTreeWidget::currentItemChanged, this, [this] { LoadEditors(CurrentEvent()); });
    // Fires for texts as well as boxes, and for ShowRow's own calls, hence the guard. The wave box
    // is bit 1 and the beep box bit 2, changed apart: with enabled 3, clearing the wave box gives
    // 3 & ~1 = 2.
    connect(m_events, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_loading || column == ColumnEvent)
            return;
        const int event = m_events->indexOfTopLevelItem(item) + 1;
        Sound& sound = m_sounds[size_t(event - 1)];
        const int bit = column == ColumnWave ? 1 : 2;
        sound.enabled =
            item->checkState(column) == Qt::Checked ? (sound.enabled | bit) : (sound.enabled & ~bit);
    });
    // setValue emits valueChanged just as typing does, so LoadEditors would end up here without
    // the flag.
    const auto edited = [this] {
        if (!m_loading)
            StoreEditors();
    };
    connect(m_wave, &QLineEdit::textEdited, this, edited);
    connect(m_hz, &QSpinBox::valueChanged, this, edited);
    connect(m_ms, &QSpinBox::valueChanged, this, edited);
    connect(open, &QToolButton::clicked, this, [this] {
        const QString folder = model().core().SoundsDir();
        QString file = QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("*.wav"));
        if (file.isEmpty())
            return;
        // Files of the sounds folder are stored by name, so the folder may move with the program.
        if (QFileInfo(file).absolutePath() + u'/' == QFileInfo(folder).absoluteFilePath())
            file = QFileInfo(file).fileName();
        // setText does not emit textEdited, so the store has to be called by hand.
        m_wave->setText(file);
        StoreEditors();
    });
    connect(m_test, &QToolButton::clicked, this, [this] {
        const int event = CurrentEvent();
        if (event < 1)
            return;
        // What the page shows now, before Apply.
        Write();
        model().TestSound(event);
    });
}

// With no current row the index is -1 and the result 0, which callers take as "no event".
int OptionsSoundsPage::CurrentEvent() const {
    return m_events->indexOfTopLevelItem(m_events->currentItem()) + 1;
}

// The list counts from 0, so names[0] belongs to event 1. A shorter list leaves the remaining rows
// as they are, and surplus names are ignored.
void OptionsSoundsPage::SetEventNames(const QStringList& names) {
    for (int n = 0; n < kEvents && n < names.size(); ++n)
        m_events->topLevelItem(n)->setText(ColumnEvent, names[n]);
}

// Takes an event from 1 to kEvents. The flag is cleared at the end, not restored, so a call from
// inside another loading section would end that section early.
void OptionsSoundsPage::ShowRow(int event) {
    const Sound& sound = m_sounds[size_t(event - 1)];
    QTreeWidgetItem* item = m_events->topLevelItem(event - 1);
    m_loading = true;
    item->setCheckState(ColumnWave, sound.enabled & 1 ? Qt::Checked : Qt::Unchecked);
    item->setCheckState(ColumnBeep, sound.enabled & 2 ? Qt::Checked : Qt::Unchecked);
    item->setText(ColumnWave, sound.wave);
    item->setText(ColumnBeep, QStringLiteral("%1 Hz, %2 ms").arg(sound.hz).arg(sound.ms));
    m_loading = false;
}

// Event 0 shows the defaults of Sound and disables the editors. Without the flag, setting m_hz
// would already store this event with the previous event's ms still in its box.
void OptionsSoundsPage::LoadEditors(int event) {
    m_loading = true;
    const bool any = event >= 1;
    const Sound sound = any ? m_sounds[size_t(event - 1)] : Sound();
    m_wave->setText(sound.wave);
    m_hz->setValue(sound.hz);
    m_ms->setValue(sound.ms);
    for (QWidget* editor : std::initializer_list<QWidget*>{m_wave, m_hz, m_ms, m_test})
        editor->setEnabled(any);
    m_loading = false;
}

// Stores all three editors at once, whichever of them changed; enabled is left alone because only
// the row's boxes set it.
void OptionsSoundsPage::StoreEditors() {
    const int event = CurrentEvent();
    if (event < 1)
        return;
    Sound& sound = m_sounds[size_t(event - 1)];
    sound.wave = m_wave->text();
    sound.hz = m_hz->value();
    sound.ms = m_ms->value();
    ShowRow(event);
}

void OptionsSoundsPage::Read() {
    OptionsPage::Read();
    for (int n = 1; n <= kEvents; ++n) {
        Sound& sound = m_sounds[size_t(n - 1)];
        sound.enabled = model().Int(kEnabled + n - 1);
        sound.wave = model().Value(kWave + n - 1);
        sound.hz = model().Int(kHz + n - 1);
        sound.ms = model().Int(kMs + n - 1);
        ShowRow(n);
    }
    // The first Read selects row 0. Later ones keep the selection, so currentItemChanged stays
    // silent and the editors must be reloaded explicitly below.
    if (!m_events->currentItem())
        m_events->setCurrentItem(m_events->topLevelItem(0));
    LoadEditors(CurrentEvent());
}

// Writes from m_sounds, not from the widgets, which works because each edit is stored as it
// happens. Event 3 goes to 2122, 2142, 2162 and 2182.
void OptionsSoundsPage::Write() {
    OptionsPage::Write();
    for (int n = 1; n <= kEvents; ++n) {
        const Sound& sound = m_sounds[size_t(n - 1)];
        model().SetInt(kEnabled + n - 1, sound.enabled);
        model().SetValue(kWave + n - 1, sound.wave);
        model().SetInt(kHz + n - 1, sound.hz);
        model().SetInt(kMs + n - 1, sound.ms);
    }
}
