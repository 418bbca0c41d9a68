/*
 * Computes window geometry, stored places and menu entries from the values passed in and leaves
 * applying them to the caller. The methods share no state, but ToolbarPosition and TabsAtBottom
 * also write to the settings when they meet a value out of range.
 */
#include "app/mainwindowlayout.h"

#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

int MainWindowLayout::Opacity(int transLevel) {
    // Level 1 gives 255 - 25 = 230 and level 9 gives 255 - 229 = 26; dividing last keeps the
    // fraction that 255 / 10 would drop.
    return 255 - (255 * transLevel) / 10;
}

int MainWindowLayout::VisibleStart(int start, int length, int workAreaEnd) {
    constexpr int kMustShow = 99;
    // With a length of 800, a start of -701 leaves 99 pixels and returns 0, while -700 leaves 100
    // and stays.
    if (start + length <= kMustShow || workAreaEnd - start <= kMustShow)
        return 0;
    return start;
}

QPoint MainWindowLayout::Snap(const QRect& frame, const QRect& workArea, int distance) {
    QPoint at = frame.topLeft();
    // QRect::right() and bottom() lie one pixel short of x + width and y + height, so the far
    // edges are summed here.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    if (std::abs(frame.x() - workArea.x()) <= distance)
        at.setX(workArea.x());
    else if (std::abs(frame.x() + frame.width() - right) <= distance)
        at.setX(right - frame.width());
    if (std::abs(frame.y() - workArea.y()) <= distance)
        at.setY(workArea.y());
    else if (std::abs(frame.y() + frame.height() - bottom) <= distance)
        at.setY(bottom - frame.height());
    return at;
}

int MainWindowLayout::MirrorBar(int splitWidth, int position, int barWidth) {
    // In a split of 800 with a 5-pixel bar at 200, the bar moves to 595, which leaves 200 pixels
    // behind it.
    return splitWidth - position - barWidth;
}

MainWindowLayout::ToolbarDock MainWindowLayout::ToolbarPosition(Settings& settings) {
    const int stored = settings.GetInt(SettingId::ToolbarPosition);
    if (stored < DockRight || stored > DockLeft) {
        settings.SetSetting(SettingId::ToolbarPosition, 0);
        return DockRight;
    }
    return ToolbarDock(stored);
}

bool MainWindowLayout::TabsAtBottom(Settings& settings) {
    const int stored = settings.GetInt(SettingId::TabsPosition);
    if (stored != 0 && stored != 1) {
        settings.SetSetting(SettingId::TabsPosition, 0);
        return false;
    }
    return stored == 1;
}

std::optional<bool> MainWindowLayout::ListOnLeft(Settings& settings) {
    // The remainder keeps the sign of the stored value: -1 names no side.
    const int side = settings.GetInt(SettingId::UserListPosition) % 2;
    if (side < 0)
        return std::nullopt;
    // Even values, negative ones included, mean not on the left; positive odd ones such as 3 mean
    // left.
    return side == 1;
}

QString MainWindowLayout::ModeMenuCaption(const QString& modeMessage) {
    if (modeMessage.size() <= 20)
        return modeMessage;
    return modeMessage.left(19) + QStringLiteral("...");
}

bool MainWindowLayout::RestoreShown(bool minimized, bool maximized, bool visible) {
    return minimized || maximized || !visible;
}

QStringList MainWindowLayout::ToolsEntries(const QString& toolsFolder) {
    QStringList names;
    const QFileInfoList entries =
        QDir(toolsFolder).entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.isFile())
            names << entry.fileName();
    return names;
}
