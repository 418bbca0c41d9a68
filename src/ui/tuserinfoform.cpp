#include "ui/tuserinfoform.h"

#include "app/chatcore.h"
#include "services/avatarpicture.h"
#include "services/avatars.h"
#include "settings/settingids.h"
#include "ui/windowtexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Longest text of each card field the window lets one type.
constexpr int kCardLengths[ContactCard::kFieldCount] = {20, 20, 20, 20, 50, 50, 200};
// The panel layout's margins of 3 take 6 of the 8 extra pixels, which leaves 1 on each side for
// the frame.
constexpr int kPanelSide = AvatarPicture::kOwnSide + 8;

} // namespace

// The core is held by reference and must outlive the window. The constructor only builds empty
// widgets and restores settings; Fill has to run before there is anything to read. Object names
// matter here, because Field and ShowMac find their edits by them.
TUserInfoForm::TUserInfoForm(ChatCore& core, const QString& computer, QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core), m_computer(computer) {
    setObjectName(QStringLiteral("UserInfoForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    // Shows who the window is about: a name, not a text of the language.
    m_caption->setObjectName(QStringLiteral("LabelUserName"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    m_pagesInfo = new QTabWidget(this);
    m_pagesInfo->setObjectName(QStringLiteral("PagesInfo"));
    layout->addWidget(m_pagesInfo, 1);

    // Page 1: the machine.
    auto* system = new QWidget(m_pagesInfo);
    auto* systemLayout = new QHBoxLayout(system);
    auto* form = new QFormLayout;
    systemLayout->addLayout(form, 3);
    AddField(form, "EditLN", QStringLiteral("Logon"));
    m_computerLink = new QLabel(system);
    m_computerLink->setObjectName(QStringLiteral("EditCN"));
    m_computerLink->setTextFormat(Qt::RichText);
    m_computerLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The label does not open links by itself. The link target written by Fill is a mere
    // placeholder that this handler ignores; the folder to open comes from m_computer.
    connect(m_computerLink, &QLabel::linkActivated, this,
            [this] { m_core.OpenDocument(UserInfo::SharedFolders(m_computer)); });
    form->addRow(QStringLiteral("Computer"), m_computerLink);
    AddField(form, "EditIP", QStringLiteral("IP"));
    auto* macRow = new QHBoxLayout;
    // Made by hand instead of with AddField because it shares its form row with the check box.
    // ShowMac finds it by this object name.
    auto* mac = new QLineEdit(system);
    mac->setObjectName(QStringLiteral("EditMac"));
    mac->setReadOnly(true);
    m_getMac = new QCheckBox(QStringLiteral("Get MAC address"), system);
    m_getMac->setObjectName(QStringLiteral("cbGetMac"));
    // Set before the signal is connected, so restoring the stored choice neither writes the
    // setting back nor starts a lookup.
    m_getMac->setChecked(m_core.settings().GetBool(SettingId::UserInfoGetMac));
    // The choice is stored at once. Switching it on also asks for the address; switching it off
    // leaves an address already shown in place.
    connect(m_getMac, &QCheckBox::toggled, this, [this](bool on) {
        m_core.settings().SetSetting(SettingId::UserInfoGetMac, on);
        if (on)
            m_core.userInfo().FillMac(m_computer);
    });
    macRow->addWidget(mac, 1);
    macRow->addWidget(m_getMac);
    form->addRow(QStringLiteral("MAC"), macRow);
    AddField(form, "EditStatus", QStringLiteral("Status"));
    AddField(form, "EditModeMessage", QStringLiteral("Mesaj"));
    AddField(form, "EditWinInfo", QStringLiteral("Sistem"));
    AddField(form, "EditCpu", QStringLiteral("CPU"));
    AddField(form, "EditMem", QStringLiteral("Memorie"));
    AddField(form, "EditVelkVers", QStringLiteral("Versiune"));
    auto* channelsBox = new QVBoxLayout;
    auto* channelsLabel = new QLabel(QStringLiteral("Canale"), system);
    channelsLabel->setObjectName(QStringLiteral("LabelCanale"));
    m_channels = new QListWidget(system);
    m_channels->setObjectName(QStringLiteral("ListCanale"));
    m_channels->setToolTip(QStringLiteral("Dublu click pentru a intra pe canal"));
    connect(m_channels, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_core.userInfo().JoinChannel(item->text()); });
    channelsBox->addWidget(channelsLabel);
    channelsBox->addWidget(m_channels, 1);
    systemLayout->addLayout(channelsBox, 1);
    m_pagesInfo->addTab(system, QStringLiteral("Info"));

    // Page 2: the contact card and the picture.
    auto* cardPage = new QWidget(m_pagesInfo);
    auto* cardLayout = new QHBoxLayout(cardPage);
    auto* cardForm = new QFormLayout;
    cardLayout->addLayout(cardForm, 1);
    // Names, labels, m_card and the first six entries of kCardLengths go together by index: index
    // 4 is edEmail, "E-mail", at most 50 characters. The seventh card field is the remarks box
    // below, so a new field has to be added to all of these in the same position.
    const char* names[] = {"edName1", "edName2", "edPhone", "edFax", "edEmail", "edWeb"};
    const QString labels[] = {QStringLiteral("Nume"), QStringLiteral("Prenume"), QStringLiteral("Telefon"),
                              QStringLiteral("Fax"),  QStringLiteral("E-mail"),  QStringLiteral("Web")};
    for (size_t i = 0; i < m_card.size(); ++i) {
        m_card[i] = AddField(cardForm, names[i], labels[i]);
        // QLineEdit applies this limit to text set by the program too, so a longer value in a
        // received card is shown cut.
        m_card[i]->setMaxLength(kCardLengths[i]);
    }
    m_obs = new QPlainTextEdit(cardPage);
    m_obs->setObjectName(QStringLiteral("lblObs"));
    m_obs->setMaximumHeight(70);
    // One paragraph of at most 200 characters.
    connect(m_obs, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit has no length limit of its own, so the rule is applied after each change.
        // A line break becomes one space, which keeps the length: "a", break, "b" turns into "a
        // b", and a pasted text of 205 characters is cut to 200.
        const QString text = m_obs->toPlainText();
        QString plain = text;
        plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
        plain.truncate(kCardLengths[ContactCard::kFieldCount - 1]);
        // Text that already fits is left alone, since setPlainText would reset the cursor and the
        // undo history on every key press.
        if (plain != text) {
            // Keeps setPlainText from calling this handler again from within itself. The cursor is
            // then moved to the end, because replacing the text puts it at the start.
            const QSignalBlocker block(m_obs);
            m_obs->setPlainText(plain);
            m_obs->moveCursor(QTextCursor::End);
        }
    });
    cardForm->addRow(QStringLiteral("Obs"), m_obs);

    auto* avatarBox = new QVBoxLayout;
    m_panel = new QFrame(cardPage);
    m_panel->setObjectName(QStringLiteral("pnlAvatar"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFixedSize(kPanelSide, kPanelSide);
    // A child widget does not paint its own background by default; without this the colours from
    // UpdatePanelColour would not show.
    m_panel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    m_picture = new QLabel(m_panel);
    m_picture->setObjectName(QStringLiteral("AvatarImage"));
    m_picture->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(m_picture);
    avatarBox->addWidget(m_panel);
    auto* avatarButtons = new QHBoxLayout;
    // Makes one small button and appends it to the row, so the order of the calls below is the
    // order on screen.
    const auto tool = [cardPage, avatarButtons](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(cardPage);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(hint);
        avatarButtons->addWidget(button);
        return button;
    };
    m_load = tool("btnLoadAvatar", QStringLiteral("..."), QStringLiteral("Incarca o imagine"));
    m_clear = tool("btnClearAvatar", QStringLiteral("X"), QStringLiteral("Sterge imaginea"));
    m_block = tool("btnBlockAvatar", QStringLiteral("Blocheaza"), QStringLiteral("Nu arata avatarul"));
    m_stopRefresh =
        tool("btnStopAvatarRefresh", QStringLiteral("Stop"), QStringLiteral("Nu mai primi avatarul"));
    avatarButtons->addStretch(1);
    avatarBox->addLayout(avatarButtons);
    avatarBox->addStretch(1);
    cardLayout->addLayout(avatarBox);
    connect(m_load, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("Imagini (*.jpg *.jpeg *.png *.bmp *.gif)"));
        if (!file.isEmpty())
            LoadPicture(file);
    });
    connect(m_clear, &QToolButton::clicked, this, &TUserInfoForm::ClearPicture);
    // This and the next handler change the core's state only. The panel colour and the pressed
    // look of both buttons are worked out from that state in UpdatePanelColour.
    connect(m_block, &QToolButton::clicked, this, [this] { m_core.userInfo().ToggleBlocked(m_computer); });
    connect(m_stopRefresh, &QToolButton::clicked, this,
            [this] { m_core.userInfo().ToggleRefresh(m_computer); });
    m_pagesInfo->addTab(cardPage, QStringLiteral("Date personale"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("ButtonUpdate"));
    connect(m_refresh, &QPushButton::clicked, this, &TUserInfoForm::ButtonUpdateClick);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    connect(m_ok, &QPushButton::clicked, this, &TUserInfoForm::ButtonOkClick);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    Settings& settings = m_core.settings();
    // UserInfoTop holds y and the id after it holds x, while move takes x first.
    // StoreWindowSettings writes the pair the same way round.
    move(settings.GetInt(SettingId::UserInfoTop + 1), settings.GetInt(SettingId::UserInfoTop));
    // Keeps a stored index within the two pages: 5 becomes 1 and -1 becomes 0.
    m_pagesInfo->setCurrentIndex(std::clamp(settings.GetInt(SettingId::UserInfoActiveTab), 0, 1));
    resize(560, 360);
    auto* texts = new WindowTexts(m_core.language(), {QStringLiteral("UserInfoForm")}, this);
    // The status name is data from the page and not a label of the window, so it is written again
    // from the page after the labels have changed.
    connect(texts, &WindowTexts::relabelled, this, [this] {
        if (const UserInfoPage* page = m_core.userInfo().Page(m_computer))
            Field("EditStatus")->setText(page->modeName);
    });
}

// Fields start read-only; Fill unlocks the card fields on the own page. The form layout moves the
// edit into its page widget, but the recursive search in Field still finds it.
QLineEdit* TUserInfoForm::AddField(QFormLayout* form, const char* name, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    form->addRow(label, edit);
    return edit;
}

// Gives null for an unknown name, and also for "EditCN", which is a label. Fill uses the result
// unchecked, so its names must match those given to AddField.
QLineEdit* TUserInfoForm::Field(const char* name) const {
    return findChild<QLineEdit*>(QLatin1String(name));
}

// Runs again for each answer from the computer, so it has to replace whatever the previous one
// left, including the editable state and the visible buttons.
void TUserInfoForm::Fill() {
    const UserInfoPage* page = m_core.userInfo().Page(m_computer);
    if (!page)
        return;
    setWindowTitle(page->caption);
    m_caption->setText(page->caption.toHtmlEscaped());
    Field("EditLN")->setText(page->logon);
    // The label is rich text, so the name is escaped: a "<" in it is shown as a character and
    // cannot start a tag.
    m_computerLink->setText(QStringLiteral("<a href=\"open\">") + page->computer.toHtmlEscaped() +
                            QStringLiteral("</a>"));
    Field("EditIP")->setText(page->ip);
    Field("EditStatus")->setText(page->modeName);
    Field("EditModeMessage")->setText(page->modeMessage);
    Field("EditWinInfo")->setText(page->os);
    Field("EditCpu")->setText(page->cpu);
    Field("EditMem")->setText(page->memory);
    Field("EditVelkVers")->setText(page->version);
    // Emptied first, otherwise a second answer would list the channels twice.
    m_channels->clear();
    m_channels->addItems(page->channels);
    for (QLineEdit* edit : m_card)
        edit->setReadOnly(!page->own);
    m_obs->setReadOnly(!page->own);
    m_clear->setVisible(page->own);
    m_block->setVisible(!page->own);
    m_stopRefresh->setVisible(!page->own);
    // Has to come before ShowPicture, which keeps a picture chosen earlier for as long as this
    // flag is set.
    m_pictureChanged = false;
    FillCard();
    ShowPicture();
    ShowMac();
    // ShowMac has just shown what the page already holds. An address found later comes back
    // through macChanged, which calls ShowMac again.
    m_core.userInfo().FillMac(m_computer);
}

// Overwrites the card widgets from the page, so text typed but not yet confirmed with OK is
// replaced.
void TUserInfoForm::FillCard() {
    const UserInfoPage* page = m_core.userInfo().Page(m_computer);
    if (!page)
        return;
    for (size_t i = 0; i < m_card.size(); ++i)
        m_card[i]->setText(page->card[i]);
    // With signals blocked the remarks handler does not run, so the text appears as the page has
    // it, without joining lines or cutting.
    const QSignalBlocker block(m_obs);
    m_obs->setPlainText(page->card[ContactCard::kFieldCount - 1]);
}

// The colour is renewed even when a chosen picture is kept, because blocking and stopping do not
// depend on which picture is shown.
void TUserInfoForm::ShowPicture() {
    // A picture chosen with "..." stays until OK.
    if (!m_pictureChanged)
        SetPanelPicture(m_core.userInfo().Picture(m_computer));
    UpdatePanelColour();
}

void TUserInfoForm::ShowMac() {
    if (const UserInfoPage* page = m_core.userInfo().Page(m_computer))
        findChild<QLineEdit*>(QStringLiteral("EditMac"))->setText(page->mac);
}

// Keeps the image beside the pixmap because ButtonOkClick saves m_panelPicture. A null image
// empties the label.
void TUserInfoForm::SetPanelPicture(const QImage& picture) {
    m_panelPicture = picture;
    m_picture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TUserInfoForm::UpdatePanelColour() {
    const UserInfo& info = m_core.userInfo();
    // Starts from the window's own palette each time, so the panel returns to its normal colour
    // once neither state holds. Blocked wins over stopped when both do. QColor ignores the alpha
    // byte of a QRgb, so the constants without one still give opaque colours.
    QPalette palette = this->palette();
    if (info.IsBlocked(m_computer))
        palette.setColor(QPalette::Window, QColor(kBlockedColour));
    else if (!info.RefreshAllowed(m_computer))
        palette.setColor(QPalette::Window, QColor(kStoppedColour));
    m_panel->setPalette(palette);
    m_block->setCheckable(true);
    m_block->setChecked(info.IsBlocked(m_computer));
    m_stopRefresh->setCheckable(true);
    // The button stands for stopping, so it is pressed in when refresh is not allowed.
    m_stopRefresh->setChecked(!info.RefreshAllowed(m_computer));
}

// A file that gives no picture changes nothing: the panel keeps its image and m_pictureChanged its
// value. Otherwise the picture is only shown, and saved on OK.
void TUserInfoForm::LoadPicture(const QString& file) {
    const QImage picture = Avatars::Load(file, AvatarPicture::kOwnSide);
    if (picture.isNull())
        return;
    SetPanelPicture(picture);
    m_pictureChanged = true;
}

// Setting the flag keeps ShowPicture from bringing the old picture back before OK. On the own page
// OK then passes the null image on to SaveOwn.
void TUserInfoForm::ClearPicture() {
    SetPanelPicture(QImage());
    m_pictureChanged = true;
}

void TUserInfoForm::ButtonUpdateClick() {
    m_core.userInfo().Refresh(m_computer);
    m_refresh->setEnabled(false);
    // The button is the timer's context object, so if the window is destroyed during the pause the
    // callback is dropped.
    QTimer::singleShot(UserInfo::kRefreshPauseMs, m_refresh,
                       [button = m_refresh] { button->setEnabled(true); });
}

// On the own page the card and picture are saved whether or not they were changed. For another
// computer only a newly chosen picture that is not null is saved; the rest was read-only. Without
// a page nothing is saved and the window just closes.
void TUserInfoForm::ButtonOkClick() {
    const UserInfoPage* page = m_core.userInfo().Page(m_computer);
    if (page && page->own) {
        ContactCard::Fields card;
        for (size_t i = 0; i < m_card.size(); ++i)
            card[i] = m_card[i]->text();
        card[ContactCard::kFieldCount - 1] = m_obs->toPlainText();
        m_core.userInfo().SaveOwn(card, m_panelPicture);
    } else if (page && m_pictureChanged && !m_panelPicture.isNull()) {
        m_core.userInfo().SavePeerPicture(m_computer, m_panelPicture);
    }
    m_pictureChanged = false;
    close();
}

// The settings are not kept per computer: all these windows share them, and the last one closed
// decides where the next new one opens.
void TUserInfoForm::StoreWindowSettings() {
    Settings& settings = m_core.settings();
    settings.SetSetting(SettingId::UserInfoTop, y());
    settings.SetSetting(SettingId::UserInfoTop + 1, x());
    settings.SetSetting(SettingId::UserInfoGetMac, m_getMac->isChecked());
    settings.SetSetting(SettingId::UserInfoActiveTab, m_pagesInfo->currentIndex());
}

void TUserInfoForm::closeEvent(QCloseEvent* event) {
    StoreWindowSettings();
    // At exit it closes like every window: one left open would keep the program from ending.
    if (m_core.ClosingForReal()) {
        event->accept();
        return;
    }
    // Kept for the next answer from this computer.
    event->ignore();
    showMinimized();
}

// Escape acts as OK and not as a cancel, so edits on the own page are saved by it.
void TUserInfoForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        ButtonOkClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Asks for the address on each show, even when Fill was not called before it.
void TUserInfoForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_core.userInfo().FillMac(m_computer);
}
