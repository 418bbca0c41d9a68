/*
 * Keeps a text widget and the core's command line in step although they count positions
 * differently. A key press takes text and caret with CoreInput(), lets the command line edit that
 * copy, and writes it back through SetCoreInput() only when the key was consumed. BoxOf() and
 * SetBox() do the conversion for whole selections in any plain text edit, and the caret-only write
 * goes through them too. A text change also runs EnforceLimit(), which measures in the core's
 * counting.
 */
#include "ui/inputbox.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Box offsets count a line break as one character, the core's as two.
int ToCore(const QString& boxText, int position) {
    // In "a\nb" position 2, before the b, has one break to its left and becomes 3.
    return position + int(boxText.left(position).count(QLatin1Char('\n')));
}
int FromCore(const QString& coreText, int position) {
    // Offsets outside the text are pulled to its ends first. In "a\r\nb" offset 3 has a whole pair
    // before it and becomes 2; offset 2, between CR and LF, has none and stays 2, also just after
    // the break.
    position = std::clamp(position, 0, int(coreText.size()));
    return position - int(coreText.left(position).count(QStringLiteral("\r\n")));
}

} // namespace

InputBox::InputBox(CommandLine& commandLine, QWidget* parent)
    : QPlainTextEdit(parent), m_commandLine(commandLine) {
    setObjectName(QStringLiteral("Memo1"));
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &InputBox::EnforceLimit);
}

CommandLine::Input InputBox::CoreInput() const {
    const QString text = toPlainText();
    return {QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
            ToCore(text, textCursor().position())};
}

void InputBox::SetCoreInput(const CommandLine::Input& input) {
    MarkupEditing::Box box;
    box.text = input.text;
    box.selectionStart = box.selectionEnd = input.caret;
    SetCoreBox(box);
}

MarkupEditing::Box InputBox::CoreBox() const {
    return BoxOf(*this);
}

void InputBox::SetCoreBox(const MarkupEditing::Box& box) {
    SetBox(*this, box);
}

MarkupEditing::Box InputBox::BoxOf(const QPlainTextEdit& edit) {
    const QString text = edit.toPlainText();
    const QTextCursor cursor = edit.textCursor();
    MarkupEditing::Box box;
    box.text = QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The anchor is stored as the start even when it lies behind the caret, so a backward
    // selection has start greater than end and SetBox() can restore its direction.
    box.selectionStart = ToCore(text, cursor.anchor());
    box.selectionEnd = ToCore(text, cursor.position());
    return box;
}

void InputBox::SetBox(QPlainTextEdit& edit, const MarkupEditing::Box& box) {
    QString text = box.text;
    // A lone CR or LF from elsewhere is a line break too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // setPlainText() resets the caret and the undo history, so it is skipped when only the
    // selection differs.
    if (text != edit.toPlainText())
        edit.setPlainText(text);
    QTextCursor cursor = edit.textCursor();
    const int length = int(text.size());
    cursor.setPosition(std::clamp(FromCore(box.text, box.selectionStart), 0, length));
    cursor.setPosition(std::clamp(FromCore(box.text, box.selectionEnd), 0, length), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

void InputBox::InsertAtCaret(const QString& text) {
    CommandLine::Input input = CoreInput();
    CommandLine::IntroduceMenuText(text, input);
    SetCoreInput(input);
    setFocus();
}

void InputBox::EnforceLimit() {
    const QString text = toPlainText();
    const QString core = QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (core.size() <= CommandLine::kMaxLength)
        return;
    // Pasted or typed past the limit: the end goes.
    QString kept = core.left(CommandLine::kMaxLength);
    // The cut can fall between CR and LF. The CR left over would become a line break of its own in
    // SetBox().
    if (kept.endsWith(QLatin1Char('\r')))
        kept.chop(1);
    // SetCoreInput() changes the text again; with signals blocked, textChanged does not lead back
    // into this method.
    const QSignalBlocker blocker(this);
    SetCoreInput({kept, int(kept.size())});
}

bool InputBox::event(QEvent* event) {
    // Tab is nick completion, not a focus move.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void InputBox::keyPressEvent(QKeyEvent* event) {
    CommandLine::Input input = CoreInput();
    const CommandLine::KeyResult result = m_commandLine.Memo1KeyDown(event->key(), event->modifiers(), input);
    if (result.uncheckFormatting)
        Q_EMIT formattingUnchecked();
    if (!result.consumed) {
        // Enter alone never breaks a line here; Ctrl+J (a line feed) only while Enter sends.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return;
        if (!event->text().isEmpty() && m_commandLine.Memo1KeyPress(event->text().at(0)))
            return;
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The command line has worked on the copy only, so its new text and caret reach the widget
    // here.
    SetCoreInput(input);
    ensureCursorVisible();
    if (!result.messageBox.isEmpty())
        QMessageBox::information(window(), window()->windowTitle(), result.messageBox);
}
