/*
 * Edits the text and selection of a Box in place. Every change goes through Replace, which
 * enforces the length limit and leaves a bare caret after the inserted text.
 */
#include "chat/markupediting.h"

#include <algorithm>

// Accepts a reversed or out-of-range selection. With "abcdef", selection 2 to 4 and maxLength 8,
// inserting "12345" gives "ab1234ef" and caret 6. With no room left, the selection is still
// removed.
void MarkupEditing::Replace(Box& box, const QString& text) {
    const int start = std::clamp(std::min(box.selectionStart, box.selectionEnd), 0, int(box.text.size()));
    const int end = std::clamp(std::max(box.selectionStart, box.selectionEnd), 0, int(box.text.size()));
    const QString rest = box.text.left(start) + box.text.mid(end);
    // The box holds at most maxLength characters: what does not fit is not inserted.
    const QString inserted = text.left(std::max(0, box.maxLength - int(rest.size())));
    box.text = box.text.left(start) + inserted + box.text.mid(end);
    box.selectionStart = box.selectionEnd = start + int(inserted.size());
}

bool MarkupEditing::ToggleFormat(Format format, bool on, Box& box) {
    // Indexed by Format, so the order must follow the enum.
    static const char* const kWords[] = {"B", "I", "U"};
    const QString open = QStringLiteral("[%1]").arg(QLatin1String(kWords[format]));
    const QString close = QStringLiteral("[/%1]").arg(QLatin1String(kWords[format]));
    if (!on) {
        // Collapsing to the caret first keeps selected text from being overwritten by the closing
        // word.
        box.selectionStart = box.selectionEnd;
        Replace(box, close);
        return false;
    }
    if (box.selectionStart != box.selectionEnd) {
        const int start = std::clamp(std::min(box.selectionStart, box.selectionEnd), 0, int(box.text.size()));
        const int end = std::clamp(std::max(box.selectionStart, box.selectionEnd), 0, int(box.text.size()));
        Replace(box, open + box.text.mid(start, end - start) + close);
        return false;
    }
    Replace(box, open);
    return true;
}

void MarkupEditing::InsertRule(Box& box) {
    box.selectionStart = box.selectionEnd;
    Replace(box, QStringLiteral("[HR]"));
}

void MarkupEditing::WrapField(const QString& open, const QString& field, const QString& close, Box& box) {
    if (!field.isEmpty())
        Replace(box, open + field + close);
}
