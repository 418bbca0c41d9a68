/*
 * Finds the autostart folder, builds the text of the desktop entry and writes, checks or removes
 * that one file. The functions that take a folder do the work, and the header's short forms pass
 * them Folder(). Nothing is cached, so each call looks at the disk again.
 */
#include "app/autostart.h"

#include "app/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The leading slash joins it to a folder without one. EntryPath in the header spells the same name
// again, so the two must change together.
constexpr auto kEntryName = "/VelkChat.desktop";
}

QString Autostart::Folder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, so the entry never depends on the working
    // directory.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QByteArray Autostart::EntryText(const QString& programFile) {
    // Inside the quotes of Exec a backslash, quote, backtick and dollar are escaped with a backslash, and
    // the backslash itself once more for the string level; % doubles.
    QString quoted;
    for (const QChar c : programFile) {
        // For example a$b becomes a\\$b: the string level turns the two backslashes into one,
        // which then escapes the dollar.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            quoted += QLatin1Char(' ');
        else
            quoted += c;
    }
    QString folder = QFileInfo(programFile).absolutePath();
    folder.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Both values go into a single arg call, so a "%1" inside a path is not taken for a
    // placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=VelkChat\n"
                          "Comment=Run VelkChat\n"
                          "Exec=\"%1\"\n"
                          "Path=%2\n"
                          "Terminal=false\n")
        .arg(quoted, folder)
        .toUtf8();
}

bool Autostart::IsEnabledIn(const QString& folder) {
    return QFileInfo(folder + QLatin1String(kEntryName)).isFile();
}

bool Autostart::EnableIn(const QString& folder, const QString& programFile) {
    if (!QDir().mkpath(folder))
        return false;
    return SafeFile::WriteAtomically(folder + QLatin1String(kEntryName), EntryText(programFile));
}

bool Autostart::DisableIn(const QString& folder) {
    const QString path = folder + QLatin1String(kEntryName);
    // An entry that is already missing counts as success.
    return !QFileInfo::exists(path) || QFile::remove(path);
}
