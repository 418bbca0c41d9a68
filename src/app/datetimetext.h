#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The program's own date-time text, "mm.dd.yyyy hh:nn:ss" (month first, nn = minutes), fixed at start and
// independent of the system's locale. Board dates, inbox dates and log lines all use it.
QString FormatDateTimeText(const QDateTime& t);
std::optional<QDateTime> ParseDateTimeText(const QString& text);
