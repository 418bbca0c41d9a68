#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class Settings;

// The rules of the main window's arrangement that need no window: where the bars go, what a stored value
// means, how much of the window must stay on the screen.
class MainWindowLayout {
public:
    enum ToolbarDock { DockRight = 0, DockTop = 1, DockLeft = 2 };
    static constexpr int kMinimumWidth = 430;
    static constexpr int kMinimumHeight = 237;

    // Opacity on a 0-255 scale for a translucency level of 1 to 9.
    static int Opacity(int transLevel);
    // One axis of the stored geometry: back to 0 when fewer than 100 pixels would be on the work area.
    static int VisibleStart(int start, int length, int workAreaEnd);
    // Snapping: a window moved within 10 pixels of a work-area edge goes onto that edge.
    static QPoint Snap(const QRect& frame, const QRect& workArea, int distance = 10);
    // The list changed sides: the new bar position that keeps the list's width.
    static int MirrorBar(int splitWidth, int position, int barWidth);

    // The stored places; an unknown toolbar or tab place is replaced by the default, which is stored.
    static ToolbarDock ToolbarPosition(Settings& settings);
    static bool TabsAtBottom(Settings& settings);
    // True for the list on the left; nullopt for a stored value that changes nothing (negative odd).
    static std::optional<bool> ListOnLeft(Settings& settings);
    // Labels beside the icons only in the top dock.
    static bool ToolbarShowsText(ToolbarDock dock) { return dock == DockTop; }

    // The mode menu's caption: the mode message, cut to 19 characters and "..." past 20.
    static QString ModeMenuCaption(const QString& modeMessage);
    // "Arata" shows while the window is minimised, maximised or hidden; "Ascunde" otherwise.
    static bool RestoreShown(bool minimized, bool maximized, bool visible);
    // The programs of the Tools folder offered in the tray menu: executable regular files, by name.
    static QStringList ToolsEntries(const QString& toolsFolder);
};
