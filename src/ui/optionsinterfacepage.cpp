/*
 * Builds three sub-pages, of which the middle one is a complete options page of its own. Simple
 * editors are tied to their settings when created, and the time formats and image size use pairs
 * of load and store functions passed to Bind. Read and Write run the base class's part, then pass
 * the call on to the fonts page, and finally carry the quote colour by hand. A setting added by
 * hand has to appear in both methods.
 */
#include "ui/optionsinterfacepage.h"

#include "settings/optionsmodel.h"
#include "settings/settingids.h"
#include "ui/colourbutton.h"
#include "ui/optionsfontspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The formats offered; any other text may be typed.
const QStringList& TimeFormats() {
    // Built on the first call and kept, so both combo boxes take their entries from the same list
    // and the returned reference stays valid.
    static const QStringList formats = {QStringLiteral("[hh:nn]"),       QStringLiteral("[hh:nn am/pm]"),
                                        QStringLiteral("[hh:nn:ss]"),    QStringLiteral("[hh:nn:ss am/pm]"),
                                        QStringLiteral("[hh:nn:ss:zz]"), QStringLiteral("[d/m hh:mm]"),
                                        QStringLiteral("[dddd hh:mm]"),  QStringLiteral("[c]"),
                                        QStringLiteral("[t]"),           QStringLiteral("[tt]"),
                                        QStringLiteral("['Time' t]")};
    return formats;
}

} // namespace

OptionsInterfacePage::OptionsInterfacePage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabInterface", parent) {
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlInterface"));
    layout->addWidget(m_tabs);
    m_tabs->addTab(BuildChatElements(), QStringLiteral("Elemente chat"));
    // Works on the same model as this page, but is driven only by the calls in Read and Write
    // below. The tab widget owns it.
    m_fonts = new OptionsFontsPage(options, m_tabs);
    m_tabs->addTab(m_fonts, QStringLiteral("Fonturi si culori"));
    m_tabs->addTab(BuildAvatars(), QStringLiteral("Avatare"));
}

QWidget* OptionsInterfacePage::BuildChatElements() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabInterfaceSub1"));
    auto* grid = new QGridLayout(page);
    // The next free grid row. A row with two cells uses row for the first and row++ for the
    // second, so a new line must advance it exactly once.
    int row = 0;
    // Builds one editable format box and binds it to the given setting. It is used for both system
    // and normal messages.
    const auto timeFormat = [this, page](const char* name, int id) {
        auto* combo = new QComboBox(page);
        combo->setObjectName(QLatin1String(name));
        combo->setEditable(true);
        combo->addItems(TimeFormats());
        // Limits typed formats to 64 characters. The line edit exists only because the box was
        // made editable before this.
        combo->lineEdit()->setMaxLength(64);
        // Setting the edit text, rather than an index, also shows a stored format that is not
        // among the entries. The combo box and id are captured by value, because the functions
        // outlive this call.
        Bind([this, combo, id] { combo->setEditText(model().Value(id)); },
             [this, combo, id] { model().SetValue(id, combo->currentText()); });
        return combo;
    };
    grid->addWidget(
        NewCheck(page, "CBArataCeasul", QStringLiteral("Arata ora mesajelor"), SettingId::ShowTime), row++, 0,
        1, 2);
    grid->addWidget(NewCheck(page, "CBCeasSistem", QStringLiteral("Mesaje de sistem:"), SettingId::ShowTimeS),
                    row, 0);
    grid->addWidget(timeFormat("ComboCeasSistem", SettingId::TimeSFormat), row++, 1);
    grid->addWidget(NewCheck(page, "CBCeasNormal", QStringLiteral("Mesaje normale:"), SettingId::ShowTimeN),
                    row, 0);
    grid->addWidget(timeFormat("ComboCeasNormal", SettingId::TimeNFormat), row++, 1);
    grid->addWidget(NewCheck(page, "cbUsernameIsLink",
                             QStringLiteral("Numele expeditorului deschide un mesaj privat"),
                             SettingId::UsernameIsLink),
                    row++, 0, 1, 2);
    grid->addWidget(
        NewCheck(page, "CBArataSmile", QStringLiteral("Arata smiley-urile"), SettingId::ShowSmiles), row++, 0,
        1, 2);
    grid->addWidget(NewCheck(page, "CBArataSmileAnimat", QStringLiteral("Smiley-uri animate"),
                             SettingId::ShowAnimatedSmile),
                    row++, 0, 1, 2);
    grid->addWidget(NewLabel(page, "LabelSmileLimit", QStringLiteral("Smiley-uri pe linie (0 = oricate):")),
                    row, 0);
    grid->addWidget(NewSpin(page, "SpinSmileLimit", SettingId::SmileLimit), row++, 1);
    grid->addWidget(NewCheck(page, "CBArataLinie", QStringLiteral("Arata liniile [HR]"), SettingId::ShowHr),
                    row++, 0, 1, 2);
    grid->addWidget(
        NewCheck(page, "CBArataImagine", QStringLiteral("Arata imaginile [IMG]"), SettingId::ShowImg), row++,
        0, 1, 2);
    grid->addWidget(NewCheck(page, "CBArataImagineLink", QStringLiteral("Imaginea trimite la folderul ei"),
                             SettingId::ShowImgLink),
                    row++, 0, 1, 2);

    auto* natural = new QRadioButton(QStringLiteral("Marimea naturala"), page);
    natural->setObjectName(QStringLiteral("RBImageSize1"));
    auto* fixed = new QRadioButton(QStringLiteral("Marime fixa"), page);
    fixed->setObjectName(QStringLiteral("RBImageSize2"));
    // Two buttons share one boolean: true means natural size, false means fixed. Storing the first
    // button's state is enough, as both have the same parent and so exclude each other.
    Bind(
        [this, natural, fixed] {
            const bool on = model().Bool(SettingId::ImageNormalSize);
            natural->setChecked(on);
            // Needed for the false case: Qt does not uncheck the checked button of an exclusive
            // set on request, so the line above may have no effect until checking this one clears
            // it.
            fixed->setChecked(!on);
        },
        [this, natural] { model().SetBool(SettingId::ImageNormalSize, natural->isChecked()); });
    grid->addWidget(natural, row++, 0, 1, 2);
    // Holds the fixed-size option and its two numbers on one grid row. The radio button remains a
    // child of the page, so it still excludes the one above.
    auto* size = new QHBoxLayout;
    size->addWidget(fixed);
    size->addWidget(NewLabel(page, "LabelX", QStringLiteral("Latime:")));
    size->addWidget(NewSpin(page, "SpinImageWidth", SettingId::ImageWidth));
    size->addWidget(NewLabel(page, "LabelY", QStringLiteral("Inaltime:")));
    size->addWidget(NewSpin(page, "SpinImageHeight", SettingId::ImageHeight));
    size->addStretch();
    grid->addLayout(size, row++, 0, 1, 2);

    grid->addWidget(
        NewCheck(page, "CBArataCitat", QStringLiteral("Arata citatele [QUOTE]"), SettingId::ShowQuote), row++,
        0, 1, 2);
    grid->addWidget(
        NewCheck(page, "CBCitatTitlu", QStringLiteral("Titlul citatului:"), SettingId::ShowQuoteTitle), row,
        0);
    grid->addWidget(NewEdit(page, "EditCitatTitlu", SettingId::QuoteTitle), row++, 1);
    grid->addWidget(
        NewCheck(page, "CBCitatCuloare", QStringLiteral("Fundalul citatului:"), SettingId::ShowQuoteColor),
        row, 0);
    // Has no binding; its value is loaded in Read and stored in Write.
    m_quoteColour = new ColourButton(page);
    m_quoteColour->setObjectName(QStringLiteral("ColorCitat"));
    // Left alignment keeps the button at its own size instead of filling the stretched column.
    grid->addWidget(m_quoteColour, row++, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    // By now row is 15, the first unused row; giving it the stretch keeps the lines above together
    // at the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* OptionsInterfacePage::BuildAvatars() {
    // Named after its group: the language files name this sub-page so.
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("gbAvatars"));
    auto* layout = new QVBoxLayout(page);
    QGroupBox* group = NewGroup(page, "cgAvatars", QString());
    auto* grid = new QGridLayout(group);
    const struct {
        const char* caption;
        int id;
        // Setting id of the size limit, or 0 for a row without one.
        int sizeId;
    } items[] = {
        {"Avatarul in descrierea utilizatorului din lista", SettingId::AvatarShowInTooltip, 0},
        {"Avatarul in liniile de chat", SettingId::AvatarShowInChat, SettingId::AvatarMaxSizeInChat},
        {"Numele langa avatarul din chat", SettingId::AvatarShowUsername, 0},
        {"Avatarul in lista utilizatorilor", SettingId::AvatarShowInUserList, SettingId::AvatarMaxSizeInList},
    };
    // The count must match the entries in items. The row number also goes into the object names,
    // so reordering the entries renames their widgets.
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "cgAvatarsItem" + QByteArray::number(i);
        grid->addWidget(NewCheck(group, name.constData(), QString::fromLatin1(items[i].caption), items[i].id),
                        i, 0);
        // Only rows 1 and 3 have a size, which gives the names SpinAvatarSize1 and
        // SpinAvatarSize3.
        if (items[i].sizeId) {
            const QByteArray spin = "SpinAvatarSize" + QByteArray::number(i);
            grid->addWidget(NewSpin(group, spin.constData(), items[i].sizeId, QStringLiteral(" px")), i, 1);
        }
    }
    grid->setColumnStretch(0, 1);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

void OptionsInterfacePage::Read() {
    OptionsPage::Read();
    // The fonts page has its own copy of the fonts and colours, which has to be loaded here before
    // its Write can store it.
    m_fonts->Read();
    m_quoteColour->SetValue(model().Int(SettingId::QuoteColor));
}

void OptionsInterfacePage::Write() {
    OptionsPage::Write();
    // Without this call, changes made on the fonts tab would stay in that page and never reach the
    // model.
    m_fonts->Write();
    model().SetInt(SettingId::QuoteColor, m_quoteColour->Value());
}
