#pragma once

#include "chat/inputediting.h"

#include <QString>

// The editing helpers of an input box: the bold, italic and underline toggles, the rule and the insert
// dialogs' wrapping. They change the text, the caret and the selection (start and end, equal for none).
class MarkupEditing {
public:
    static constexpr int kMaxLength = 1500;
    struct Box {
        QString text;
        int selectionStart = 0;
        int selectionEnd = 0;       // the caret
        int maxLength = kMaxLength; // what the box holds; inserted text past it is dropped
    };
    enum Format { Bold, Italic, Underline };

    // The button was switched to `on`. Returns the button's state afterwards: a wrapped selection closes the
    // word again at once.
    static bool ToggleFormat(Format format, bool on, Box& box);
    static void InsertRule(Box& box);
    // The insert dialogs: the selection becomes open + field + close; an empty field changes nothing.
    static void WrapField(const QString& open, const QString& field, const QString& close, Box& box);

private:
    static void Replace(Box& box, const QString& text);
};
