#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// The translatable texts of the progress display.
struct TransferTexts {
    QString speed = QStringLiteral("Viteza %s");
    QString remaining = QStringLiteral("Timp ramas ~%s");
};

// What a download shows while it runs: the caption with both sizes and the percent, the speed and the
// estimated time left. Refreshed at most five times a second (and once more at the end), so a fast
// transfer does not drown the window in updates. Pure arithmetic over the times and counts it is given.
class TransferProgress {
public:
    using Texts = TransferTexts;
    struct Report {
        QString caption;   // "[1.0 MB/4.0 MB][25%]"
        int percent = 0;   // 0 to 100
        QString speed;     // empty when no time passed since the last refresh
        QString remaining; // empty when no estimate can be made (nothing arrived since the last refresh)
    };

    static constexpr qint64 kRefreshMs = 200;

    TransferProgress(qint64 expected, qint64 startMs, Texts texts = {}, QLocale locale = QLocale());

    // A report when one is due: more than kRefreshMs since the last one, or the download finished.
    std::optional<Report> Tick(qint64 nowMs, qint64 received, bool finished);

    // Sizes as the program writes them: " KB", " MB", " GB" by powers of 1024 with the given decimals,
    // "Bytes" below 1 KB, empty for 0.
    static QString SizeText(qint64 bytes, int decimals, const QLocale& locale = QLocale());
    static int Percent(qint64 received, qint64 expected);

private:
    qint64 m_expected;
    qint64 m_lastMs;
    qint64 m_lastReceived = 0;
    Texts m_texts;
    QLocale m_locale;
};
