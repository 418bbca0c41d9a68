#pragma once

#include "chat/commandline.h"
#include "chat/markupediting.h"

#include <QPlainTextEdit>

// The input box under the chat pages (Memo1). Its keys go to the core's command line; it keeps at most
// 1500 characters and shows the core's "\r\n" line breaks as its own.
class InputBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InputBox(CommandLine& commandLine, QWidget* parent = nullptr);

    // The text and caret as the core counts them (line breaks as "\r\n").
    CommandLine::Input CoreInput() const;
    void SetCoreInput(const CommandLine::Input& input);
    // The same with the selection, for the markup helpers.
    MarkupEditing::Box CoreBox() const;
    void SetCoreBox(const MarkupEditing::Box& box);
    // Inserts at the caret, caret after it (menus, smileys, the selection of a page).
    void InsertAtCaret(const QString& text);
    // Any plain text box's text and selection as the core counts them, and back.
    static MarkupEditing::Box BoxOf(const QPlainTextEdit& edit);
    static void SetBox(QPlainTextEdit& edit, const MarkupEditing::Box& box);

Q_SIGNALS:
    // The formatting buttons go off (a line was sent, the history moved).
    void formattingUnchecked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void EnforceLimit();

    CommandLine& m_commandLine;
};
