/*
 * Decides which folder this copy writes to and makes it ready. ThisProcess gathers the facts,
 * Decide turns them into a Place, and Prepare acts on that Place, seeding a per-user folder
 * through FolderSeeder. The order of the tests in Decide is the precedence: a given folder first,
 * then the executable's own, then the per-user one. A refusal travels inside the Place, and
 * Prepare hands its text to the caller.
 */
#include "app/programfolder.h"

#include "app/folderseeder.h"
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// XDG: a missing data folder is created private to its owner, parents included.
bool MakePrivatePath(const QString& path) {
    // Each part is appended to a path that starts at the root, so the argument has to be absolute:
    // /home/a/x tries /home, /home/a and /home/a/x in turn.
    QString built;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(built);
        // An existing folder keeps its mode. EEXIST is also reported for a plain file, which is
        // why the final isDir() check is needed.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

QString WithSeparator(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

const QStringList& ProgramFolder::ShippedEntries() {
    static const QStringList entries{QStringLiteral("Lang"), QStringLiteral("Smile"),
                                     QStringLiteral("Sounds"), QStringLiteral("VelkChat.html")};
    return entries;
}

bool ProgramFolder::IsInstalledLayout(const QString& executableFolder) {
    // For /usr/bin this looks for /usr/share/velkchat. Both conditions are needed, since a build
    // folder may also be called bin.
    return QFileInfo(executableFolder).fileName() == QLatin1String("bin") &&
           QFileInfo(executableFolder + QLatin1Char('/') + QLatin1String(kInstalledData)).isDir();
}

ProgramFolder::Facts ProgramFolder::ThisProcess(std::optional<QString> homeOption) {
    Facts facts;
    facts.homeOption = std::move(homeOption);
    // The canonical path is that of the real program, and section() drops its last part:
    // /opt/x/app gives /opt/x. When the link cannot be resolved the result is empty.
    facts.executableFolder =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    facts.executableFolderWritable =
        !facts.executableFolder.isEmpty() &&
        ::access(QFile::encodeName(facts.executableFolder).constData(), W_OK) == 0;
    facts.installedLayout = IsInstalledLayout(facts.executableFolder);
    facts.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    facts.userHome = qEnvironmentVariable("HOME");
    // An unset HOME is empty and so not absolute, which sends it to the password database like a
    // relative one. Without an entry there, userHome ends up empty.
    if (!QDir::isAbsolutePath(facts.userHome)) {
        const passwd* entry = ::getpwuid(::getuid());
        facts.userHome = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
    }
    return facts;
}

ProgramFolder::Place ProgramFolder::Decide(const Facts& facts) {
    Place place;
    if (facts.homeOption) {
        // A blank value is an error and does not fall through to the other places. Only the text
        // is set because kind starts as Refused.
        if (facts.homeOption->trimmed().isEmpty()) {
            place.error = QStringLiteral("--home needs a folder");
            return place;
        }
        place.kind = Kind::Given;
        place.folder = WithSeparator(QDir(*facts.homeOption).absolutePath());
        return place;
    }
    // Root can write anywhere, so an installed copy is recognised by its layout, not by a failed write.
    if (!facts.installedLayout && facts.executableFolderWritable && !facts.executableFolder.isEmpty()) {
        place.kind = Kind::BesideProgram;
        place.folder = WithSeparator(facts.executableFolder);
        return place;
    }
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    QString data = facts.xdgDataHome;
    // An unset variable is empty and takes this branch too: a home of /home/a then leads to
    // /home/a/.local/share/VelkChat/.
    if (!QDir::isAbsolutePath(data)) {
        if (!QDir::isAbsolutePath(facts.userHome)) {
            place.error =
                QStringLiteral("no home folder to keep the program's files in (set HOME or XDG_DATA_HOME)");
            return place;
        }
        data = facts.userHome + QStringLiteral("/.local/share");
    }
    place.kind = Kind::PerUser;
    place.folder = WithSeparator(QDir::cleanPath(data + QLatin1Char('/') + QLatin1String(kPerUserName)));
    // An empty folder becomes "/" here, so the portable branch below tests facts.executableFolder
    // and not this string.
    const QString executable = WithSeparator(facts.executableFolder);
    if (facts.installedLayout) {
        place.shippedData = QDir::cleanPath(executable + QLatin1String(kInstalledData));
        place.shippedPlugins = QDir::cleanPath(executable + QLatin1String(kInstalledPlugins));
    } else if (!facts.executableFolder.isEmpty()) {
        // A portable copy in a folder this user cannot write: its own data is the shipped data.
        place.shippedData = facts.executableFolder;
        place.shippedPlugins = executable + QStringLiteral("Plugins");
    }
    return place;
}

bool ProgramFolder::Prepare(const Place& place, QString* error) {
    switch (place.kind) {
    case Kind::Refused:
        *error = place.error;
        return false;
    case Kind::Given:
    case Kind::BesideProgram:
        Startup::NormaliseProgramFolder(place.folder);
        break;
    case Kind::PerUser:
        if (!MakePrivatePath(place.folder)) {
            *error = QStringLiteral("cannot create the folder %1").arg(place.folder);
            return false;
        }
        FolderSeeder seeder(place.folder);
        // Both trees are added before the single Run() because the seeder treats a recorded file
        // missing from its shipped set as no longer shipped, and may remove the untouched copy.
        seeder.AddTree(place.shippedData, {}, ShippedEntries());
        seeder.AddTree(place.shippedPlugins, QStringLiteral("Plugins/"), {}, QStringLiteral(".so"));
        seeder.Run();
        break;
    }
    // The given and beside-program cases get no result from the call above, so this check decides
    // whether they succeeded.
    if (!QFileInfo(place.folder).isDir()) {
        *error = QStringLiteral("cannot create the folder %1").arg(place.folder);
        return false;
    }
    return true;
}
