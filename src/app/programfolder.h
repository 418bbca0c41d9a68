#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where this copy keeps everything it writes. A build tree or an unpacked portable copy keeps it beside the
// executable, as always; an installed copy (the executable in a bin/ folder next to share/velkchat/) cannot,
// so it keeps it per user under the XDG data folder, seeded from the shipped data.
class ProgramFolder {
public:
    enum class Kind {
        Given,         // --home of the terminal peer
        BesideProgram, // the executable's own folder
        PerUser,       // $XDG_DATA_HOME/VelkChat/, seeded
        Refused,       // no usable folder: see error
    };

    // What the decision is made from, found out by ThisProcess() or written by a test.
    struct Facts {
        std::optional<QString> homeOption = std::nullopt; // the value of --home when it was given
        QString executableFolder = {};                    // canonical, without a trailing separator
        bool executableFolderWritable = false;
        bool installedLayout = false;
        QString xdgDataHome = {}; // the variable as set, possibly empty or relative
        QString userHome = {};    // $HOME, else the password database's entry
    };

    struct Place {
        Kind kind = Kind::Refused;
        QString folder;         // with a trailing separator
        QString shippedData;    // PerUser: the folder Lang/, Smile/, ... are seeded from
        QString shippedPlugins; // PerUser: the folder Plugins/*.so are seeded from
        QString error;          // Refused: why, one line for the terminal
    };

    // The top-level entries of the shipped data that are seeded (the executables and whatever a portable
    // copy wrote beside them are not).
    static const QStringList& ShippedEntries();
    static constexpr auto kInstalledData = "../share/velkchat";
    static constexpr auto kInstalledPlugins = "../lib/velkchat/Plugins";
    static constexpr auto kPerUserName = "VelkChat";

    static Facts ThisProcess(std::optional<QString> homeOption);
    static bool IsInstalledLayout(const QString& executableFolder);

    // The decision alone; touches nothing.
    static Place Decide(const Facts& facts);

    // Creates the folder (a per-user one private to its owner) and brings its shipped files up to date.
    // False with a message when the folder cannot be made.
    static bool Prepare(const Place& place, QString* error);
};
