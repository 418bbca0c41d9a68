#pragma once

#include <QByteArray>
#include <QString>

class Clock;
class Settings;

// "PrivateMessages.Log" in the log folder: one entry per recipient of a message sent from the send window.
// It has a bound of its own: an entry that would take the file past its bound (kMaxBytes) first moves the
// file to "PrivateMessages.Old.Log" (replacing the previous one), so the two never take more than twice the
// bound. A failure loses the entry quietly; the message goes out all the same.
class PrivateMessageLog {
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr auto kFileName = "PrivateMessages.Log";
    static constexpr auto kOldFileName = "PrivateMessages.Old.Log";

    PrivateMessageLog(Settings& settings, const Clock& clock, qint64 maxBytes = kMaxBytes);

    // Appends "*>*", nick, computer, the date-time text, the message and an empty line, when
    // Setings/Logs/CreateLog4 is on. False when nothing was written.
    bool Append(const QString& nick, const QString& computer, const QString& text);
    // The entry's bytes as Append writes them.
    static QByteArray Entry(const QString& nick, const QString& computer, const QString& dateTime,
                            const QString& text);
    QString Path() const;

private:
    Settings& m_settings;
    const Clock& m_clock;
    qint64 m_maxBytes;
};
