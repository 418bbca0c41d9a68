/*
 * Lets the user write a message with markup, tick its recipients and send it through the core.
 * Text is measured, limited and sent with CR LF line breaks, while the edit widget holds single
 * newlines; Text() converts between them. The toolbar and the insert dialogs change the text by
 * taking a Box with text and selection, letting MarkupEditing alter it and putting it back with
 * SetBox. Text changes go through TextChanged, which keeps the limit, the counter and the send
 * button in step. The list shows m_rows, and Rows() merges the user's ticks back into them for
 * sending.
 */
#include "ui/tformmesajtrimis.h"

#include "app/chatcore.h"
#include "settings/settingids.h"
#include "ui/inputbox.h"
#include "ui/taskbarbutton.h"
#include "ui/tforminsert.h"
#include "ui/tformsmile.h"
#include "ui/usertreedelegate.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 160;
constexpr int kMinimumHeight = 100;

// The place takes settings 300 to 303, top first, while setGeometry wants left first; the
// constructor and closeEvent must both keep to this order.
constexpr int kStoredTop = 300; // Left, Width, Height follow
// These three are indexes into the catalogue that sendWindowTexts() returns.
constexpr int kTextCaption = 0;
constexpr int kTextMessengerCaption = 1;
constexpr int kTextHint = 2;

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

TFormMesajTrimis::TFormMesajTrimis(ChatCore& core, Mode mode, const Look& look, QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core), m_mode(mode) {
    setObjectName(QStringLiteral("FormMesajTrimis"));
    // Closing deletes the window, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icon("private-message"));
    Settings& settings = m_core.settings();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    // The stored size wins over what the buttons would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The toolbar is built before the text box and the list exist, so its code may use those only
    // inside slots that run later.
    CreateToolBar();
    layout->addWidget(m_toolBar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    m_memSendText = new QPlainTextEdit(splitter);
    m_memSendText->setObjectName(QStringLiteral("memSendText"));
    // Tab moves on to the next widget instead of putting a tab character into the message.
    m_memSendText->setTabChangesFocus(true);
    m_memSendText->setToolTip(m_core.privateMessages().sendWindowTexts()(kTextHint));
    m_memSendText->setFont(look.inputFont);
    m_memSendText->setPalette(look.inputPalette);
    m_memSendText->installEventFilter(this);
    // TextChanged uses the counter label and the send button, which are created further down, so
    // nothing may change the text before they exist.
    connect(m_memSendText, &QPlainTextEdit::textChanged, this, &TFormMesajTrimis::TextChanged);

    m_lvRec = new QTreeWidget(splitter);
    m_lvRec->setObjectName(QStringLiteral("LVRec"));
    m_lvRec->setColumnCount(5);
    m_lvRec->setHeaderHidden(true);
    m_lvRec->setRootIsDecorated(false);
    m_lvRec->setFont(look.listFont);
    m_lvRec->setPalette(look.listPalette);
    // These columns only carry the fields of the row; the user sees just the caption with its tick
    // box.
    for (int column = ColumnNick; column <= ColumnAddress; ++column)
        m_lvRec->setColumnHidden(column, true);
    splitter->addWidget(m_memSendText);
    splitter->addWidget(m_lvRec);
    // Extra width is shared 3 to 2: a window 100 pixels wider gives about 60 to the text and 40 to
    // the list.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    m_labelNrChar = new QLabel(QStringLiteral("0 chr."), this);
    m_labelNrChar->setObjectName(QStringLiteral("LabelNrChar"));
    bottom->addWidget(m_labelNrChar, 1);
    m_buttonSend = new QPushButton(Icon("send"), QStringLiteral("&Trimite"), this);
    m_buttonSend->setObjectName(QStringLiteral("ButtonSend"));
    // The box starts empty, and TextChanged enables the button once there is text. EnterKey relies
    // on this state too.
    m_buttonSend->setEnabled(false);
    connect(m_buttonSend, &QPushButton::clicked, this, &TFormMesajTrimis::ButtonSendClick);
    m_buttonCancel = new QPushButton(QStringLiteral("&Anuleaza"), this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(m_buttonSend);
    bottom->addWidget(m_buttonCancel);
    layout->addLayout(bottom);

    // A Messenger message has a single target, set through SetMessengerTarget, so the list and the
    // button that toggles it are both hidden.
    if (m_mode == Messenger) {
        m_lvRec->hide();
        m_toolButton8->setVisible(false);
    }
    // The flag first: changing it later moves the window by its frame.
    setWindowFlag(Qt::WindowStaysOnTopHint, settings.GetBool(SettingId::Alwaysontop));
    setGeometry(settings.GetInt(kStoredTop + 1), settings.GetInt(kStoredTop), settings.GetInt(kStoredTop + 2),
                settings.GetInt(kStoredTop + 3));
    ApplyCaption();
    auto* texts = new WindowTexts(m_core.language(), {QStringLiteral("MesajTrimisForm")}, this);
    // Covers the texts that this class composes itself. The counter is computed again from Text(),
    // so it agrees with what TextChanged would show.
    connect(texts, &WindowTexts::relabelled, this, [this] {
        ApplyCaption();
        ShowCharCount(int(Text().size()));
        m_memSendText->setToolTip(m_core.privateMessages().sendWindowTexts()(kTextHint));
    });
    m_memSendText->setFocus();
}

void TFormMesajTrimis::CreateToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(16, 16));
    const auto format = [this](const char* name, const char* icon, const QString& text,
                               MarkupEditing::Format f) {
        QAction* action = m_toolBar->addAction(Icon(icon), text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        // It must be triggered and not toggled: ToggleFormat calls setChecked on this same action,
        // which emits toggled and would start the slot again.
        connect(action, &QAction::triggered, this, [this, f] { ToggleFormat(f); });
        return action;
    };
    m_toolBold = format("ToolBold", "bold", QStringLiteral("Bold"), MarkupEditing::Bold);
    m_toolItalic = format("ToolItalic", "italic", QStringLiteral("Italic"), MarkupEditing::Italic);
    m_toolUnderline =
        format("ToolUnderline", "underline", QStringLiteral("Underline"), MarkupEditing::Underline);
    m_toolBar->addSeparator();
    const auto insert = [this](const char* name, const char* icon, const QString& text, int kind) {
        QAction* action = m_toolBar->addAction(Icon(icon), text);
        action->setObjectName(QLatin1String(name));
        // The dialog kind is captured by value, as the slot runs long after this lambda's
        // arguments are gone.
        connect(action, &QAction::triggered, this, [this, kind] { OpenInsertDialog(kind); });
    };
    insert("ToolLink", "link", QStringLiteral("Link"), TFormInsert::InsertLink);
    insert("ToolPicture", "picture", QStringLiteral("Poza"), TFormInsert::InsertImage);
    insert("ToolQuote", "quote", QStringLiteral("Citat"), TFormInsert::InsertQuote);
    QAction* rule = m_toolBar->addAction(Icon("rule"), QStringLiteral("Linie"));
    rule->setObjectName(QStringLiteral("ToolButton7"));
    connect(rule, &QAction::triggered, this, &TFormMesajTrimis::InsertRule);
    m_toolBar->addSeparator();
    QAction* smile = m_toolBar->addAction(Icon("smiley"), QStringLiteral("Smile"));
    smile->setObjectName(QStringLiteral("ButtonSmile"));
    connect(smile, &QAction::triggered, this, &TFormMesajTrimis::OpenSmileyWindow);
    m_toolBar->addSeparator();
    m_toolButton8 = m_toolBar->addAction(Icon("group"), QStringLiteral("Destinatari"));
    m_toolButton8->setObjectName(QStringLiteral("ToolButton8"));
    m_toolButton8->setCheckable(true);
    // Checked before the connection is made, because the slot uses m_lvRec and the constructor
    // creates the list only after this method.
    m_toolButton8->setChecked(true);
    connect(m_toolButton8, &QAction::toggled, this, [this](bool shown) { m_lvRec->setVisible(shown); });
}

// Called again whenever an input of the caption may have changed: a new target, a new language or
// the window being shown.
void TFormMesajTrimis::ApplyCaption() {
    const Catalogue& texts = m_core.privateMessages().sendWindowTexts();
    setWindowTitle(m_mode == Messenger ? Catalogue::Format(texts(kTextMessengerCaption), {m_messengerTarget})
                                       : texts(kTextCaption));
}

void TFormMesajTrimis::ShowCharCount(int count) {
    // The number comes first and the translated unit after it, with "chr." as the fallback, so 12
    // gives "12 chr.".
    m_labelNrChar->setText(
        QString::number(count) + QLatin1Char(' ') +
        WindowTexts::Text(this, QStringLiteral("CharCount.Caption"), QStringLiteral("chr.")));
}

void TFormMesajTrimis::SetMessengerTarget(const QString& computer) {
    m_messengerTarget = computer;
    ApplyCaption();
}

int TFormMesajTrimis::MaxLength() const {
    return m_mode == Messenger ? kMessengerMaxLength : kMaxLength;
}

// ---- Recipients -------------------------------------------------------------------------------------------

void TFormMesajTrimis::FillRecipients(RecipientSelection selection, const QString& computer,
                                      const QString& address, const TBasicUserData* focused) {
    PrivateMessages& messages = m_core.privateMessages();
    // The core decides which rows there are and which start ticked. They are kept as well as
    // shown, because Rows() starts from this copy.
    m_rows = messages.FillRecipients(selection, computer, address, focused);
    m_lvRec->clear();
    for (const RecipientRow& row : m_rows) {
        // Items are appended in the order of m_rows, and Rows() matches them by index alone.
        // Sorting the list or removing items from it would give ticks to the wrong recipients.
        auto* item =
            new QTreeWidgetItem(m_lvRec, {row.caption, row.nick, row.computer, row.logon, row.address});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ColumnCaption, row.checked ? Qt::Checked : Qt::Unchecked);
        // Nicks and names come from peers: shown as text.
        item->setToolTip(ColumnCaption, UserTreeDelegate::ToolTipHtml(messages.RecipientTip(row)));
    }
}

std::vector<RecipientRow> TFormMesajTrimis::Rows() const {
    // Works on a copy, so the stored rows keep their original ticks. A row without a list item
    // also keeps its original tick.
    std::vector<RecipientRow> rows = m_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (const QTreeWidgetItem* item = m_lvRec->topLevelItem(int(i)))
            rows[i].checked = item->checkState(ColumnCaption) == Qt::Checked;
    return rows;
}

// ---- The text box -----------------------------------------------------------------------------------------

MarkupEditing::Box TFormMesajTrimis::Box() const {
    MarkupEditing::Box box = InputBox::BoxOf(*m_memSendText);
    // The limit depends on the mode, so it is filled in here for the editing helpers to work with.
    box.maxLength = MaxLength();
    return box;
}

void TFormMesajTrimis::SetBox(const MarkupEditing::Box& box) {
    InputBox::SetBox(*m_memSendText, box);
    // Toolbar buttons and dialogs may have taken the focus; returning it lets the user go on
    // typing at once.
    m_memSendText->setFocus();
}

// Each line break counts as two characters: "ab", a break and "cd" have a length of 6. Use this
// and not toPlainText() wherever a length is compared with the limit.
QString TFormMesajTrimis::Text() const {
    return m_memSendText->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString TFormMesajTrimis::Limited(QString text) const {
    if (text.size() > MaxLength()) {
        // With a limit of 5, "abcd" plus CR LF has 6 characters. Cutting leaves "abcd" and a lone
        // CR, which is then dropped, so the result has 4 and may fall one short of the limit.
        text.truncate(MaxLength());
        // Never half a line break.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    }
    return text;
}

void TFormMesajTrimis::SetText(const QString& text) {
    const QString kept = Limited(text);
    // Both ends of the selection are set to the length of the text, which puts the caret at its
    // end.
    InputBox::SetBox(*m_memSendText, {kept, int(kept.size()), int(kept.size()), MaxLength()});
    // Called directly, so the counter and the button are right even if the new text equals the old
    // and no change is signalled.
    TextChanged();
}

void TFormMesajTrimis::TextChanged() {
    QString text = Text();
    if (text.size() > MaxLength()) {
        // Typed or pasted past the limit: the end goes.
        text = Limited(text);
        // Putting the shortened text back changes the box again; without the blocker this slot
        // would be entered from within itself. The caret moves to the end of what is kept.
        const QSignalBlocker blocker(m_memSendText);
        InputBox::SetBox(*m_memSendText, {text, int(text.size()), int(text.size()), MaxLength()});
    }
    // Uses the shortened text, so the counter does not go above the limit.
    ShowCharCount(int(text.size()));
    m_buttonSend->setEnabled(!text.isEmpty());
}

bool TFormMesajTrimis::EnterKey(Qt::KeyboardModifiers modifiers) {
    // Enter on the keypad carries this flag; without removing it, the exact comparisons below
    // would fail for that key.
    modifiers &= ~Qt::KeypadModifier;
    // Normally plain Enter sends, and with the setting on Ctrl+Enter does. The match is exact, so
    // Shift+Enter breaks the line in both cases.
    const bool sends = m_core.settings().GetBool(SettingId::InvertSendMessages)
                           ? modifiers == Qt::ControlModifier
                           : modifiers == Qt::NoModifier;
    if (sends) {
        // With an empty text the key is swallowed: nothing is sent and no line break is added.
        if (m_buttonSend->isEnabled())
            ButtonSendClick();
        return true;
    }
    // Every other Enter breaks the line, as CR LF at the caret.
    MarkupEditing::Box box = Box();
    // The selection collapses to its end, so the helper gets a bare caret. The opening and closing
    // words are empty, which leaves just the CR LF to insert.
    box.selectionStart = box.selectionEnd;
    MarkupEditing::WrapField(QString(), QStringLiteral("\r\n"), QString(), box);
    SetBox(box);
    return true;
}

bool TFormMesajTrimis::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_memSendText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter sees the key before the edit widget does, so Esc closes the window and Enter
        // goes to EnterKey, which consumes it in every case.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return EnterKey(key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMesajTrimis::keyPressEvent(QKeyEvent* event) {
    // Esc on the list or a button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Editing aids -----------------------------------------------------------------------------------------

QAction* TFormMesajTrimis::FormatButton(MarkupEditing::Format format) const {
    // Any format other than bold and italic ends up at the underline button.
    switch (format) {
    case MarkupEditing::Bold:
        return m_toolBold;
    case MarkupEditing::Italic:
        return m_toolItalic;
    default:
        return m_toolUnderline;
    }
}

void TFormMesajTrimis::ToggleFormat(MarkupEditing::Format format) {
    QAction* button = FormatButton(format);
    MarkupEditing::Box box = Box();
    // The click has already flipped the action, so isChecked() is the new state: pressing a raised
    // Bold passes true. The helper's answer then decides how the button really stands.
    button->setChecked(MarkupEditing::ToggleFormat(format, button->isChecked(), box));
    SetBox(box);
}

void TFormMesajTrimis::InsertRule() {
    MarkupEditing::Box box = Box();
    MarkupEditing::InsertRule(box);
    SetBox(box);
}

void TFormMesajTrimis::OpenInsertDialog(int kind) {
    // The kind indexes the dialog, word and button tables below, so a value outside them has to
    // stop here.
    if (kind < TFormInsert::InsertLink || kind > TFormInsert::InsertQuote)
        return;
    QPointer<TFormInsert>& dialog = m_insertDialogs[kind];
    // Each dialog is created at first use and then reused. The connection is made only at
    // creation; making it at every opening would insert the field several times.
    if (!dialog) {
        dialog = new TFormInsert(TFormInsert::Kind(kind), m_core.settings(), this, &m_core.language());
        connect(dialog, &TFormInsert::accepted, this, [this, kind](const QString& field) {
            static const char* const kWords[][2] = {
                {"[URL]", "[/URL]"}, {"[IMG]", "[/IMG]"}, {"[QUOTE]", "[/QUOTE]"}};
            // The box is read when the dialog is accepted, not when it was opened, so the field
            // goes to the current caret or selection.
            MarkupEditing::Box box = Box();
            // A quote can span lines, and the dialog returns them with single newlines: "a", a
            // newline and "b" become "a", CR LF and "b" before being wrapped in the quote words.
            MarkupEditing::WrapField(QLatin1String(kWords[kind][0]),
                                     QString(field).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                                     QLatin1String(kWords[kind][1]), box);
            SetBox(box);
        });
    }
    // Beside the button that opened it.
    static const char* const kButtons[] = {"ToolLink", "ToolPicture", "ToolQuote"};
    QWidget* button = nullptr;
    // The toolbar is the parent of the actions it creates, so they are found by the object names
    // given in CreateToolBar. The names in both places must match. The whole toolbar serves as the
    // anchor when no button widget is found.
    if (QAction* action = m_toolBar->findChild<QAction*>(QLatin1String(kButtons[kind])))
        button = m_toolBar->widgetForAction(action);
    if (!button)
        button = m_toolBar;
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // In a text cursor's selected text, line breaks are the paragraph separator U+2029, so they
    // are converted to CR LF before the dialog gets the text.
    dialog->Open(m_memSendText->textCursor().selectedText().replace(QChar(0x2029), QStringLiteral("\r\n")),
                 anchor, m_core.settings().GetBool(SettingId::Alwaysontop));
}

TFormInsert* TFormMesajTrimis::InsertDialog(int kind) const {
    // Gives null both for a kind out of range and for a dialog that has not been opened yet.
    return kind >= TFormInsert::InsertLink && kind <= TFormInsert::InsertQuote ? m_insertDialogs[kind].data()
                                                                               : nullptr;
}

void TFormMesajTrimis::OpenSmileyWindow() {
    SmileyCatalogue& catalogue = m_core.smileys();
    if (!TFormSmile::CanOpen(catalogue.Codes()))
        return;
    // The bottom left corner of the toolbar in screen coordinates, so the smiley window can be
    // placed below it.
    const QPoint anchor = m_toolBar->mapToGlobal(QPoint(0, m_toolBar->height()));
    (new TFormSmile(catalogue, m_core.settings(), m_memSendText, anchor))->show();
}

// ---- Sending and closing ----------------------------------------------------------------------------------

void TFormMesajTrimis::ButtonSendClick() {
    // Messenger messages are sent by the bridge, which this window does not drive yet.
    if (m_mode != PrivateMessage)
        return;
    // The window closes only when the core reports success; otherwise it stays open with its text
    // and ticks for another try.
    if (m_core.privateMessages().ButtonSendClick(Rows(), Text()))
        close();
}

void TFormMesajTrimis::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The caption is set again at each show, so it reflects the texts and target of that moment.
    ApplyCaption();
    TaskbarButton::Apply(this, true);
}

void TFormMesajTrimis::closeEvent(QCloseEvent* event) {
    // Guards against a second close before the deferred deletion, so the place is stored and
    // closing() emitted once.
    if (!m_closed) {
        m_closed = true;
        Settings& settings = m_core.settings();
        // Geometry leaves out the window frame, just as setGeometry does in the constructor, so
        // the window does not drift by the frame's size from one opening to the next.
        const QRect place = geometry();
        settings.SetSetting(kStoredTop, place.top());
        settings.SetSetting(kStoredTop + 1, place.left());
        settings.SetSetting(kStoredTop + 2, place.width());
        settings.SetSetting(kStoredTop + 3, place.height());
        Q_EMIT closing();
    }
    QWidget::closeEvent(event);
}
