#pragma once

#include <QString>

// Starting with the desktop session: an autostart entry "VelkChat.desktop" in the user's autostart folder,
// running the program file from its own folder. It is no setting: the entry's presence is the state.
class Autostart {
public:
    // The autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString Folder();
    static QString EntryPath() { return Folder() + QStringLiteral("/VelkChat.desktop"); }

    static bool IsEnabled() { return IsEnabledIn(Folder()); }
    static bool Enable(const QString& programFile) { return EnableIn(Folder(), programFile); }
    static bool Disable() { return DisableIn(Folder()); }

    // The same in a given folder (tests).
    static bool IsEnabledIn(const QString& folder);
    static bool EnableIn(const QString& folder, const QString& programFile);
    static bool DisableIn(const QString& folder);
    // The entry's text; the program path is quoted as desktop entries want it.
    static QByteArray EntryText(const QString& programFile);
};
