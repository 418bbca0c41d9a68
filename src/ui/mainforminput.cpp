/*
 * Builds the strip under the chat pages, a tool bar above a row with the input box and the history
 * button, and turns clicks on it into edits of the input box. An edit takes a copy of the box's
 * text state, lets a core helper change the copy, writes it back and returns the focus to the box.
 * The tool bar is built before the input box exists, so its handlers look up m_memo1 when they
 * run. Smiley options go straight from their check marks to the settings, and ApplySettings brings
 * them back the other way.
 */
#include "ui/mainforminput.h"

#include "app/chatcore.h"
#include "settings/settingids.h"
#include "ui/inputbox.h"
#include "ui/tforminsert.h"
#include "ui/tformsmile.h"
#include "ui/tformsmileeditor.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

// The order matters: editLayout must be installed before CreateEditRow, which fetches it through
// layout(), and adding the tool bar first puts it on top.
MainFormInput::MainFormInput(ChatCore& core, QWidget* parent) : QWidget(parent), m_core(core) {
    setMinimumHeight(46);
    auto* editLayout = new QVBoxLayout(this);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(1);
    CreateToolBarTools();
    editLayout->addWidget(m_toolBarTools);
    CreateEditRow();
}

void MainFormInput::CreateToolBarTools() {
    const auto format = [this](const char* name, const char* icon, const QString& text,
                               MarkupEditing::Format f) {
        auto* action = new QAction(Icon(icon), text, this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        // A click has already flipped the checkable action when triggered arrives, hence false for
        // viaKey. Since setChecked does not emit triggered, ToggleFormat can correct the button
        // without calling itself again.
        connect(action, &QAction::triggered, this, [this, f] { ToggleFormat(f, false); });
        return action;
    };
    m_toolBold = format("ToolBold", "bold", QStringLiteral("Bold (Ctrl+B)"), MarkupEditing::Bold);
    m_toolItalic = format("ToolItalic", "italic", QStringLiteral("Italic (Ctrl+I)"), MarkupEditing::Italic);
    m_toolUnderline =
        format("ToolUnderline", "underline", QStringLiteral("Underline (Ctrl+U)"), MarkupEditing::Underline);
    m_toolAutoScroll = new QAction(Icon("autoscroll"), QStringLiteral("Auto scroll"), this);
    m_toolAutoScroll->setObjectName(QStringLiteral("ToolAutoScroll"));
    m_toolAutoScroll->setCheckable(true);
    m_toolAutoScroll->setChecked(true);

    m_toolBarTools = new QToolBar(QStringLiteral("ToolBarTools"), this);
    m_toolBarTools->setIconSize(QSize(16, 16));
    m_toolBarTools->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is relative to the tool bar, so it is mapped to the screen before being
    // passed on.
    connect(m_toolBarTools, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Q_EMIT popupMenuWanted(m_toolBarTools->mapToGlobal(at)); });
    m_toolBarTools->addAction(m_toolBold);
    m_toolBarTools->addAction(m_toolItalic);
    m_toolBarTools->addAction(m_toolUnderline);
    m_toolBarTools->addSeparator();
    const auto tool = [this](const char* name, const char* icon, const QString& text) {
        QAction* action = m_toolBarTools->addAction(Icon(icon), text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(tool("ToolLink", "link", QStringLiteral("Link")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertLink); });
    connect(tool("ToolPicture", "picture", QStringLiteral("Poza")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertImage); });
    connect(tool("ToolQuote", "quote", QStringLiteral("Citat")), &QAction::triggered, this,
            [this] { OpenInsertDialog(TFormInsert::InsertQuote); });
    // The rule needs no dialog: it goes straight into a copy of the box, which has to be set back
    // to take effect.
    connect(tool("ToolRule", "rule", QStringLiteral("Linie")), &QAction::triggered, this, [this] {
        MarkupEditing::Box box = m_memo1->CoreBox();
        MarkupEditing::InsertRule(box);
        m_memo1->SetCoreBox(box);
        m_memo1->setFocus();
    });
    m_toolBarTools->addSeparator();
    QAction* smiles = m_toolBarTools->addAction(Icon("smiley"), m_core.smileys().ToolSmilesHint());
    smiles->setObjectName(QStringLiteral("ToolSmiles"));
    // The action itself is the context object, so the connection ends with it; the hint is read
    // again whenever the catalogue changes.
    connect(&m_core.smileys(), &SmileyCatalogue::smileysChanged, smiles,
            [this, smiles] { smiles->setToolTip(m_core.smileys().ToolSmilesHint()); });
    connect(smiles, &QAction::triggered, this, &MainFormInput::OpenSmileyWindow);
    auto* smileMenu = new QMenu(this);
    smileMenu
        ->addAction(QStringLiteral("Arata editorul"), this,
                    [this] {
                        TFormSmileEditor::ShowEditor(m_core.smileys(), m_core.settings(), window(),
                                                     &m_core.language());
                    })
        ->setObjectName(QStringLiteral("ShowEditor"));
    smileMenu->addSeparator();
    // Adds a check item tied to one boolean setting. The stored value is set before the toggled
    // connection is made, so building the menu writes nothing to the settings; m_smileMarks keeps
    // the pair for ApplySettings.
    const auto check = [this, smileMenu](const char* name, const QString& text, int id) {
        QAction* item = smileMenu->addAction(text);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        item->setChecked(m_core.settings().GetBool(id));
        connect(item, &QAction::toggled, this, [this, id](bool on) { m_core.settings().SetSetting(id, on); });
        m_smileMarks.push_back({item, id});
    };
    check("ShowHidden", QStringLiteral("Arata ascunse"), SettingId::SmileShowHidden);
    check("WindowAnimate", QStringLiteral("Animate"), SettingId::SmileWndAnimate);
    check("EnableSmileSounds", QStringLiteral("Activare sunete"), SettingId::EnableSmileSounds);
    smiles->setMenu(smileMenu);
    // Splits the button: its main part opens the smiley window, its arrow opens the menu with the
    // options.
    if (auto* button = qobject_cast<QToolButton*>(m_toolBarTools->widgetForAction(smiles)))
        button->setPopupMode(QToolButton::MenuButtonPopup);

    auto* quick = new QMenu(this);
    // The messages are read anew each time the menu opens, so changes to them show up without a
    // rebuild elsewhere. Clearing first drops the items of the previous opening, which would
    // otherwise pile up.
    connect(quick, &QMenu::aboutToShow, this, [this, quick] {
        quick->clear();
        const QStringList texts = m_core.commandLine().QuickMessages();
        for (int i = 0; i < texts.size(); ++i) {
            QAction* item = quick->addAction(texts[i]);
            // The key follows the position in the list: item 0 gets Shift+F1, item 2 gets
            // Shift+F3.
            item->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key(Qt::Key_F1 + i)));
            // The handler keeps the index, not the text, and the core inserts the message by that
            // index; the order here must therefore stay that of QuickMessages.
            connect(item, &QAction::triggered, this, [this, i] {
                CommandLine::Input input = m_memo1->CoreInput();
                m_core.commandLine().InsertQuickMessage(i, input);
                m_memo1->SetCoreInput(input);
                m_memo1->setFocus();
            });
        }
    });
    QAction* quickAction = tool("ToolMesaje", "quick-messages", QStringLiteral("Mesaje rapide"));
    quickAction->setMenu(quick);
    auto* commands = new QMenu(this);
    for (const QString& text : CommandLine::CommandMenuTexts())
        connect(commands->addAction(text), &QAction::triggered, this,
                [this, text] { m_memo1->InsertAtCaret(text); });
    QAction* commandsAction = tool("ToolComnd", "commands", QStringLiteral("Comenzi"));
    commandsAction->setMenu(commands);
    // These two actions have no click handler of their own, so a press anywhere on the button
    // opens the menu.
    for (QAction* action : {quickAction, commandsAction})
        if (auto* button = qobject_cast<QToolButton*>(m_toolBarTools->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
    m_toolBarTools->addSeparator();
    m_toolBarTools->addAction(m_toolAutoScroll);
}

void MainFormInput::CreateEditRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    m_memo1 = new InputBox(m_core.commandLine(), this);
    // Clears the three marks without touching the text: the format handlers listen to triggered,
    // which setChecked does not emit.
    connect(m_memo1, &InputBox::formattingUnchecked, this, [this] {
        m_toolBold->setChecked(false);
        m_toolItalic->setChecked(false);
        m_toolUnderline->setChecked(false);
    });
    row->addWidget(m_memo1, 1);
    auto* history = new QToolButton(this);
    history->setObjectName(QStringLiteral("ButtonHistory"));
    history->setIcon(Icon("history"));
    history->setToolTip(QStringLiteral("Istoric"));
    history->setAutoRaise(true);
    history->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The menu lives on the stack and is filled from the current history at each click. exec
    // blocks until it closes, so the items and their handlers outlast the choice.
    connect(history, &QToolButton::clicked, this, [this, history] {
        QMenu menu(this);
        const QStringList entries = m_core.commandLine().editing().History();
        for (const QString& entry : entries) {
            // The label is flattened to one line and cut to 80 characters, while the handler keeps
            // the whole entry. An entry "a\r\nb" shows as "a b" but returns with its line break
            // and the caret at 4, its end.
            QAction* item =
                menu.addAction(QString(entry).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).left(80));
            connect(item, &QAction::triggered, this, [this, entry] {
                m_memo1->SetCoreInput({entry, int(entry.size())});
                m_memo1->setFocus();
            });
        }
        if (entries.isEmpty()) {
            QAction* empty = menu.addAction(QStringLiteral("(gol)"));
            empty->setObjectName(QStringLiteral("HistoryEmpty"));
            empty->setEnabled(false);
            WindowTexts::Follow(&menu);
        }
        menu.exec(history->mapToGlobal(QPoint(0, history->height())));
    });
    row->addWidget(history);
    // The stretch of 1 gives spare height to this row, so the tool bar keeps its own height.
    static_cast<QVBoxLayout*>(layout())->addLayout(row, 1);
}

// Signals are blocked while the marks are set, as toggled would otherwise write each value
// straight back into the settings it was just read from.
void MainFormInput::ApplySettings() {
    for (const SettingMark& mark : m_smileMarks) {
        const QSignalBlocker blocker(mark.item);
        mark.item->setChecked(m_core.settings().GetBool(mark.id));
    }
}

QAction* MainFormInput::FormatButton(MarkupEditing::Format format) const {
    switch (format) {
    case MarkupEditing::Bold:
        return m_toolBold;
    case MarkupEditing::Italic:
        return m_toolItalic;
    default:
        return m_toolUnderline;
    }
}

// The button's state on entry to the core helper is the state the user wants, so a key press has
// to flip it first, as a click does by itself. With bold off, Ctrl+B makes the button checked, the
// helper receives true and edits the box, and its return value decides what the button finally
// shows.
void MainFormInput::ToggleFormat(MarkupEditing::Format format, bool viaKey) {
    QAction* button = FormatButton(format);
    if (viaKey)
        button->setChecked(!button->isChecked());
    MarkupEditing::Box box = m_memo1->CoreBox();
    button->setChecked(MarkupEditing::ToggleFormat(format, button->isChecked(), box));
    m_memo1->SetCoreBox(box);
    m_memo1->setFocus();
}

// The kind indexes both m_insertDialogs and kWords, so it must be 0, 1 or 2, in the order link,
// picture, quote. Each dialog is made at first use and reused; if it has been deleted, its
// QPointer is null and a new one is made.
void MainFormInput::OpenInsertDialog(int kind) {
    QPointer<TFormInsert>& dialog = m_insertDialogs[kind];
    if (!dialog) {
        dialog = new TFormInsert(TFormInsert::Kind(kind), m_core.settings(), window(), &m_core.language());
        // Connected at creation and not at each opening, otherwise a reused dialog would insert
        // its field several times. For kind 2 and the field "a\nb", WrapField receives "[QUOTE]",
        // "a\r\nb" and "[/QUOTE]".
        connect(dialog, &TFormInsert::accepted, this, [this, kind](const QString& field) {
            static const char* const kWords[][2] = {
                {"[URL]", "[/URL]"}, {"[IMG]", "[/IMG]"}, {"[QUOTE]", "[/QUOTE]"}};
            MarkupEditing::Box box = m_memo1->CoreBox();
            MarkupEditing::WrapField(QLatin1String(kWords[kind][0]),
                                     QString(field).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                                     QLatin1String(kWords[kind][1]), box);
            m_memo1->SetCoreBox(box);
            m_memo1->setFocus();
        });
    }
    // Selection, tool bar rectangle in screen coordinates and the on-top setting are taken at each
    // opening, since a reused dialog would otherwise work with old values.
    const QRect toolbar(m_toolBarTools->mapToGlobal(QPoint(0, 0)), m_toolBarTools->size());
    dialog->Open(m_memo1->textCursor().selectedText(), toolbar,
                 m_core.settings().GetBool(SettingId::Alwaysontop));
}

void MainFormInput::OpenSmileyWindow() {
    SmileyCatalogue& catalogue = m_core.smileys();
    // Nothing to pick from: the editor, so the user can make some.
    if (!TFormSmile::CanOpen(catalogue.Codes())) {
        TFormSmileEditor::ShowEditor(catalogue, m_core.settings(), window(), &m_core.language());
        return;
    }
    // The lower left corner of the tool bar, in screen coordinates.
    const QPoint anchor = m_toolBarTools->mapToGlobal(QPoint(0, m_toolBarTools->height()));
    (new TFormSmile(catalogue, m_core.settings(), m_memo1, anchor))->show();
}

// The caret is moved to the end before inserting, so with "abc" and the caret at 1 the new text
// lands at 3. Taking the focus lets the following keys reach the box directly.
void MainFormInput::AppendToInput(const QString& text) {
    CommandLine::Input input = m_memo1->CoreInput();
    input.caret = int(input.text.size());
    CommandLine::IntroduceMenuText(text, input);
    m_memo1->SetCoreInput(input);
    m_memo1->setFocus();
}
