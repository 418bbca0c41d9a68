/*
 * Turns byte counts and clock readings into the display texts of a running download. The
 * constructor sets the starting time, with 0 bytes received. Tick then measures each speed from
 * the last report it gave, since only a report moves m_lastMs and m_lastReceived on.
 */
#include "files/transferprogress.h"

#include "services/velkutils.h"

#include <cmath>

TransferProgress::TransferProgress(qint64 expected, qint64 startMs, Texts texts, QLocale locale)
    : m_expected(expected), m_lastMs(startMs), m_texts(std::move(texts)), m_locale(std::move(locale)) {}

QString TransferProgress::SizeText(qint64 bytes, int decimals, const QLocale& locale) {
    return VelkUtils::SizeText(bytes, decimals, locale);
}

// Rounded to the nearest: 199 of 200 bytes already give 100, so 100 does not prove the end.
int TransferProgress::Percent(qint64 received, qint64 expected) {
    if (expected <= 0)
        return 100;
    return int(std::lround(double(received) * 100.0 / double(expected)));
}

std::optional<TransferProgress::Report> TransferProgress::Tick(qint64 nowMs, qint64 received, bool finished) {
    const qint64 interval = nowMs - m_lastMs;
    if (interval <= kRefreshMs && !finished)
        return std::nullopt;

    Report r;
    r.percent = Percent(received, m_expected);
    r.caption = QStringLiteral("[%1/%2][%3%]")
                    .arg(SizeText(received, 1, m_locale), SizeText(m_expected, 1, m_locale))
                    .arg(r.percent);
    // A finishing call may come in the same millisecond as the last report; the division by
    // interval is then skipped.
    if (interval > 0) {
        const double rate = double(received - m_lastReceived) * 1000.0 / double(interval);
        r.speed = QString(m_texts.speed)
                      .replace(QStringLiteral("%s"),
                               m_locale.toString(rate / 1024.0, 'f', 2) + QStringLiteral(" KB/s; "));
        if (rate > 0) {
            const qint64 left = std::llround(double(std::max<qint64>(0, m_expected - received)) / rate);
            // 3725 seconds give " 1: 2: 5", padded with spaces, not zeros.
            const QString hms =
                QString::asprintf("%2d:%2d:%2d", int(left / 3600), int(left / 60 % 60), int(left % 60));
            r.remaining = QString(m_texts.remaining).replace(QStringLiteral("%s"), hms);
        }
    }
    m_lastMs = nowMs;
    m_lastReceived = received;
    return r;
}
