/*
 * Formats and parses date-times through one shared pattern, which drops milliseconds.
 */
#include "app/datetimetext.h"

namespace {
const QString kFormat = QStringLiteral("MM.dd.yyyy hh:mm:ss");
}

QString FormatDateTimeText(const QDateTime& t) {
    return t.toString(kFormat);
}

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
    QDateTime t = QDateTime::fromString(text.trimmed(), kFormat);
    // Empty or mismatched text, such as month 13, ends here.
    if (!t.isValid())
        return std::nullopt;
    return t;
}
