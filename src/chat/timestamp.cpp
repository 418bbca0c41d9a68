/*
 * Turns a date and time into text in one left-to-right walk over the format. At each position
 * FormatTimeStamp tries quotes, then the am/pm markers, then the letters, appends the value and
 * jumps past what it used; a character that matches nothing is copied. The one state carried
 * between steps is whether an hour came before, which decides if m means minutes or month.
 */
#include "chat/timestamp.h"

#include <QLocale>

namespace {

// How many times the character at i repeats (case-insensitive), at most max.
int Run(const QString& f, qsizetype i, int max) {
    int n = 1;
    while (i + n < f.size() && n < max && f[i + n].toLower() == f[i].toLower())
        ++n;
    return n;
}

// Near the end of the format mid returns fewer characters than the word has, so the comparison
// fails and no bounds check is needed.
bool StartsWithAt(const QString& f, qsizetype i, const char* word) {
    return f.mid(i, qsizetype(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The 12-hour clock is in force when the format holds an am/pm marker.
bool TwelveHour(const QString& f) {
    return f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           f.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
}

// Pads 7 to 07 but does not cut longer numbers, so the year is reduced by % 100 before it comes
// here.
QString Two(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString FormatTimeStamp(const QString& f, const QDateTime& t) {
    const QLocale locale;
    const QDate date = t.date();
    const QTime time = t.time();
    const bool twelve = TwelveHour(f);
    int hour = time.hour();
    // Midnight and noon both leave 0 after % 12 and show as 12, while 13 becomes 1. The marker
    // branches read time.hour() again, because this value no longer tells the half of the day.
    if (twelve) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote takes the rest of the format; i then lands past the end and the
            // loop stops.
            const qsizetype end = f.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? f.size() : end;
            out += f.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // The markers come before the letters, or the a would be copied and the m read as month or
        // minutes.
        if (StartsWithAt(f, i, "am/pm")) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (StartsWithAt(f, i, "a/p")) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        if (lower == QLatin1Char('h')) {
            const int n = Run(f, i, 2);
            out += n == 2 ? Two(hour) : QString::number(hour);
            i += n;
            afterHour = true;
            continue;
        }
        // In hh:mm the colon leaves afterHour set, so mm gives minutes. Three or four m still give
        // a month name, and after one minute field the next m is a month again.
        if (lower == QLatin1Char('n') || (lower == QLatin1Char('m') && afterHour && Run(f, i, 4) <= 2)) {
            const int n = Run(f, i, 2);
            out += n == 2 ? Two(time.minute()) : QString::number(time.minute());
            i += n;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('m')) {
            const int n = Run(f, i, 4);
            if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += Two(date.month());
            else
                out += locale.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += n;
            continue;
        }
        if (lower == QLatin1Char('s')) {
            const int n = Run(f, i, 2);
            out += n == 2 ? Two(time.second()) : QString::number(time.second());
            i += n;
            continue;
        }
        if (lower == QLatin1Char('z')) {
            const int n = Run(f, i, 3);
            out += n == 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0'))
                          : QString::number(time.msec());
            i += n;
            continue;
        }
        if (lower == QLatin1Char('d')) {
            const int n = Run(f, i, 4);
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += Two(date.day());
            else
                out += locale.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += n;
            continue;
        }
        if (lower == QLatin1Char('y')) {
            const int n = Run(f, i, 4);
            out += n <= 2 ? Two(date.year() % 100) : QString::number(date.year());
            i += n;
            continue;
        }
        // The fixed format holds neither c nor t, so the recursion ends one level down. Its
        // leading mm is a month because the inner call starts with afterHour false.
        if (lower == QLatin1Char('c')) {
            out += FormatTimeStamp(QStringLiteral("mm.dd.yyyy hh:nn:ss"), t);
            ++i;
            continue;
        }
        if (lower == QLatin1Char('t')) {
            const int n = Run(f, i, 2);
            out += FormatTimeStamp(n == 2 ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn"), t);
            i += n;
            continue;
        }
        // The program's own separators, whatever the system uses.
        out += c == QLatin1Char('/') ? QLatin1Char('.') : c;
        ++i;
    }
    return out;
}
