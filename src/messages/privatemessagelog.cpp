#include "messages/privatemessagelog.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "app/safefile.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kCreateLog4 = SettingId::CreateLog1 + 3;
} // namespace

PrivateMessageLog::PrivateMessageLog(Settings& settings, const Clock& clock, qint64 maxBytes)
    : m_settings(settings), m_clock(clock), m_maxBytes(maxBytes) {}

QString PrivateMessageLog::Path() const {
    // The file stays inside the log folder even when the folder setting lacks its closing slash.
    QString folder = m_settings.GetSetting(SettingId::LogsDir);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(kFileName);
}

QByteArray PrivateMessageLog::Entry(const QString& nick, const QString& computer, const QString& dateTime,
                                    const QString& text) {
    const QString crlf = QStringLiteral("\r\n");
    return (QStringLiteral("*>*") + crlf + nick + crlf + computer + crlf + dateTime + crlf + text + crlf +
            crlf)
        .toUtf8();
}

bool PrivateMessageLog::Append(const QString& nick, const QString& computer, const QString& text) {
    if (!m_settings.GetBool(kCreateLog4))
        return false;
    const QString path = Path();
    const QByteArray entry = Entry(nick, computer, FormatDateTimeText(m_clock.Now()), text);
    // An entry larger than the bound could never fit: it is not written at all.
    if (entry.size() > m_maxBytes)
        return false;
    QFile file;
    if (!SafeFile::OpenForAppend(file, path))
        return false;
    if (file.size() + entry.size() > m_maxBytes) {
        file.close();
        const QString old = QFileInfo(path).path() + QLatin1Char('/') + QLatin1String(kOldFileName);
        // Only a regular file or a link is removed here; a link's target is never touched.
        QFile::remove(old);
        if (!SafeFile::RenameNoReplace(path, old) || !SafeFile::OpenForAppend(file, path))
            return false;
    }
    return file.write(entry) == entry.size() && file.flush();
}
