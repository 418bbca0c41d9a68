#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// The program's own icons, loaded once from the compiled-in resources (":/icons/NAME.png").
class VelkIcons {
public:
    // A user's mode icon for its image state 0 to 5; a null icon for anything else.
    static QIcon Mode(int imageState);
    // The mark drawn over a user's mode icon: the filter mark wins over the ignore state (0 private
    // messages ignored, 1 all messages ignored); a null icon when there is nothing to mark.
    static QIcon Overlay(bool filtered, int ignoreState);
    // Any other icon by its file name without ".png"; a null icon when there is no such file.
    static QIcon Named(const char* name);
    // The four frames of the tray animation of icon set 0 to 4, in order (set 0 for anything else).
    static QList<QIcon> TrayFrames(int iconSet = 0);
    // The still tray icon of icon set 0 to 4 (set 0 for anything else).
    static QIcon TrayIcon(int iconSet);
    // The chat pages' built-in pictures "#ICON1" to "#ICON5"; a null image for any other source.
    static QImage BuiltInPicture(const QString& src);
};
