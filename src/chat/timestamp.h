#pragma once

#include <QDateTime>
#include <QString>

// Formats a time with the format texts users pick for chat time stamps ("[hh:nn]", "[hh:nn:ss am/pm]",
// "[dddd hh:mm]", "[c]", "['Time' t]", ...): h hours, n minutes, m month (minutes right after an hour),
// s seconds, z milliseconds, d/dd/ddd/dddd day, yy/yyyy year, am/pm and a/p for the 12-hour clock, c the
// whole date and time, t and tt the short and long time, text in quotes as it is.
QString FormatTimeStamp(const QString& format, const QDateTime& t);
