/*
 * Edits the name, size, weight and colour of thirteen numbered slots in a working copy, m_slots.
 * Read loads the copy from the model, the buttons change it, and Write stores it back, so picks
 * and restored defaults reach the model only with Write. Every change ends in ShowSlot, which
 * brings the slot's widgets in line with the copy. Slots count from 1, while arrays, combo box
 * indexes and id offsets count from 0, hence the repeated slot - 1.
 */
#include "ui/optionsfontspage.h"

#include "settings/optionsmodel.h"
#include "settings/settingids.h"
#include "settings/settingkeytable.h"
#include "ui/colourbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Id of the bold flag of slot 1; the others follow in slot order, so slot 13 uses 1340 + 13 - 1 =
// 1352.
constexpr int kStyle1 = 1340;

// The text kinds with a font row, and the slot each styles.
struct FontRow {
    // Object name of the row's label widget.
    const char* label;
    const char* caption;
    // Counts from 1, and the rows are not in slot order.
    int slot;
};
// Slots 7 to 11 have no row, so their entries in m_fontButtons and m_colourButtons stay null.
// Their colours can be reached only through the combo box, which in turn leaves out slot 13.
constexpr FontRow kFontRows[] = {
    {"LabelColorMesajConectare", "Mesaje de sistem", 1},
    {"LabelColorMesajLocal", "Mesajele mele", 2},
    {"LabelColorMesajPrimit", "Mesaje primite", 3},
    {"LabelColorMesajPrivat", "Mesaje private si beep-uri", 4},
    {"LabelColorLink", "Linkuri", 12},
    {"LabelColorEditareMesaj", "Editorul de mesaje", 5},
    {"LabelColorUser", "Lista utilizatorilor", 6},
    {"LabelColorFisier", "Mesaje despre fisiere", 13},
};

// The colours chosen by name: slots 1 to 12.
const char* const kColourNames[] = {"Mesaje de sistem",    "Mesajele mele",     "Mesaje primite",
                                    "Mesaje private",      "Textul editorului", "Textul listei",
                                    "Titlul chat-ului",    "Bara de sus",       "Fundalul chat-ului",
                                    "Fundalul editorului", "Fundalul listei",   "Linkuri"};

} // namespace

OptionsFontsPage::OptionsFontsPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabInterfaceSub2", parent) {
    askFont = [this](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this);
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    auto* layout = new QVBoxLayout(this);
    QGroupBox* fonts = NewGroup(this, "GBFonts", QStringLiteral("Fonturi"));
    auto* grid = new QGridLayout(fonts);
    int row = 0;
    for (const FontRow& r : kFontRows) {
        // A copy for the handlers below to capture by value, since they run long after the loop
        // has ended.
        const int slot = r.slot;
        grid->addWidget(NewLabel(fonts, r.label, QString::fromLatin1(r.caption)), row, 0);
        const QByteArray fontName = "ButtonFont" + QByteArray::number(slot);
        QPushButton* font = NewButton(fonts, fontName.constData(), QString());
        m_fontButtons[size_t(slot - 1)] = font;
        grid->addWidget(font, row, 1);
        auto* colour = new ColourButton(fonts);
        colour->setObjectName(QStringLiteral("ButtonColor%1").arg(slot));
        m_colourButtons[size_t(slot - 1)] = colour;
        grid->addWidget(colour, row, 2);
        connect(font, &QPushButton::clicked, this, [this, slot] {
            Slot& s = m_slots[size_t(slot - 1)];
            QFont current(s.name, s.size);
            current.setBold(s.bold);
            // Only family, size and weight are taken from the answer; other traits chosen in the
            // dialog, such as italic, are dropped. A cancelled dialog leaves the slot as it was.
            const std::optional<QFont> chosen = askFont(current);
            if (!chosen)
                return;
            s.name = chosen->family();
            // A font sized in pixels reports a point size of -1, and then the old size is kept.
            // The result is held to 1 to 32: a choice of 40 becomes 32.
            s.size = std::clamp(chosen->pointSize() > 0 ? chosen->pointSize() : s.size, 1, 32);
            s.bold = chosen->bold();
            ShowSlot(slot);
        });
        connect(colour, &ColourButton::valueChanged, this,
                [this, slot](int value) { SetColour(slot, value); });
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(fonts);

    auto* colours = new QHBoxLayout;
    QStringList names;
    for (const char* name : kColourNames)
        names << QString::fromLatin1(name);
    m_colourChoice = NewChoice(this, "ComboBoxCulori", names);
    m_chosenColour = new ColourButton(this);
    m_chosenColour->setObjectName(QStringLiteral("ButtonColorCulori"));
    // Connected after the combo box is filled and m_chosenColour exists, so the handler never
    // meets a null button. Index 8 shows the colour of slot 9; an index of -1 falls back to slot
    // 1.
    connect(m_colourChoice, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_chosenColour->SetValue(m_slots[size_t(std::max(0, index))].colour); });
    // With no choice the index is -1, which gives slot 0, and SetColour ignores that.
    connect(m_chosenColour, &ColourButton::valueChanged, this,
            [this](int value) { SetColour(m_colourChoice->currentIndex() + 1, value); });
    QPushButton* defaults = NewButton(this, "ButtonDefault", QStringLiteral("Implicit"));
    defaults->setToolTip(QStringLiteral("Fonturile si culorile implicite"));
    connect(defaults, &QPushButton::clicked, this, &OptionsFontsPage::RestoreDefaults);
    colours->addWidget(m_colourChoice, 1);
    colours->addWidget(m_chosenColour);
    colours->addStretch();
    colours->addWidget(defaults);
    layout->addLayout(colours);
    layout->addStretch();
}

// Expects a slot from 1 to 13. A slot may appear in its own row, in the combo box's colour button,
// in both or in neither, so each widget is tested before it is updated.
void OptionsFontsPage::ShowSlot(int slot) {
    const Slot& s = m_slots[size_t(slot - 1)];
    if (QPushButton* button = m_fontButtons[size_t(slot - 1)]) {
        button->setText(QStringLiteral("%1, %2").arg(s.name).arg(s.size));
        // Only the weight is previewed; the button keeps its own family and size.
        QFont shown = button->font();
        shown.setBold(s.bold);
        button->setFont(shown);
    }
    if (ColourButton* colour = m_colourButtons[size_t(slot - 1)])
        colour->SetValue(s.colour);
    if (m_colourChoice->currentIndex() == slot - 1)
        m_chosenColour->SetValue(s.colour);
}

void OptionsFontsPage::SetColour(int slot, int colour) {
    if (slot < 1 || slot > kSlots)
        return;
    // Stored before showing, because ShowSlot copies the slot to the buttons and would otherwise
    // put the old colour back over the pick.
    m_slots[size_t(slot - 1)].colour = colour;
    ShowSlot(slot);
}

void OptionsFontsPage::Read() {
    OptionsPage::Read();
    for (int slot = 1; slot <= kSlots; ++slot) {
        Slot& s = m_slots[size_t(slot - 1)];
        s.name = model().Value(SettingId::FontName1 + slot - 1);
        s.size = model().Int(SettingId::FontSize1 + slot - 1);
        s.bold = model().Bool(kStyle1 + slot - 1);
        s.colour = model().Int(SettingId::FontColor1 + slot - 1);
        ShowSlot(slot);
    }
}

// Stores all thirteen slots, including names and sizes that have no button here, so Read must have
// run first. Without it, the initial values, such as size 8 and colour 0, would be written over
// the settings.
void OptionsFontsPage::Write() {
    OptionsPage::Write();
    for (int slot = 1; slot <= kSlots; ++slot) {
        const Slot& s = m_slots[size_t(slot - 1)];
        model().SetValue(SettingId::FontName1 + slot - 1, s.name);
        model().SetInt(SettingId::FontSize1 + slot - 1, s.size);
        model().SetBool(kStyle1 + slot - 1, s.bold);
        model().SetInt(SettingId::FontColor1 + slot - 1, s.colour);
    }
}

void OptionsFontsPage::RestoreDefaults() {
    for (int slot = 1; slot <= kSlots; ++slot) {
        // Defaults arrive as text and are converted per field: numbers by toInt, the bold flag by
        // comparison with the exact word True.
        const auto defaultOf = [](int id) { return OptionRules::Repair(id, QString()); };
        Slot& s = m_slots[size_t(slot - 1)];
        s.name = defaultOf(SettingId::FontName1 + slot - 1);
        s.size = defaultOf(SettingId::FontSize1 + slot - 1).toInt();
        s.bold = defaultOf(kStyle1 + slot - 1) == QLatin1String("True");
        s.colour = defaultOf(SettingId::FontColor1 + slot - 1).toInt();
        ShowSlot(slot);
    }
}
