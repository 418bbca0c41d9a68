/*
 * Pins the main window's layout arithmetic, the repair of stored placement settings, and the menu
 * captions and tool list with exact results at the edges of each rule. The calls take plain
 * numbers or a Settings object, so no window is needed. The settings test reuses one Settings
 * object, and its checks depend on the value stored just before.
 */
#include "app/clock.h"
#include "app/mainwindowlayout.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The opacities fit 255 * (10 - n) / 10 with halves rounded up: step 9 gives 25.5, so 26.
TEST(MainWindowLayout, OpacityVisibilityAndTheMirroredBar) {
    EXPECT_EQ(MainWindowLayout::Opacity(1), 230);
    EXPECT_EQ(MainWindowLayout::Opacity(5), 128);
    EXPECT_EQ(MainWindowLayout::Opacity(9), 26);

    // A start is kept while at least 100 pixels stay inside: 924 leaves 1024 - 924 = 100 and
    // stays, 925 leaves 99 and becomes 0. At the other end -480 + 580 = 100 stays and -481 does
    // not.
    const std::tuple<int, int, int, int> axes[] = {
        // start, length, work-area end, result
        {-1000, 580, 1024, 0}, {1000, 580, 1024, 0},  {-480, 580, 1024, -480}, {-481, 580, 1024, 0},
        {925, 580, 1024, 0},   {924, 580, 1024, 924}, {100, 580, 1024, 100},
    };
    for (const auto& [start, length, end, expected] : axes)
        EXPECT_EQ(MainWindowLayout::VisibleStart(start, length, end), expected) << start;

    EXPECT_EQ(MainWindowLayout::MirrorBar(560, 361, 7), 192);

    const QRect area(0, 0, 1024, 700);
    // An edge up to 10 away from the area's edge snaps, one 11 away does not. In the third case
    // the right edge is 440 + 580 = 1020, 4 short of 1024, so x becomes 444.
    EXPECT_EQ(MainWindowLayout::Snap(QRect(8, 300, 580, 400), area), QPoint(0, 300));
    EXPECT_EQ(MainWindowLayout::Snap(QRect(11, 300, 580, 200), area), QPoint(11, 300));
    EXPECT_EQ(MainWindowLayout::Snap(QRect(440, 295, 580, 400), area), QPoint(444, 300));
    EXPECT_EQ(MainWindowLayout::Snap(QRect(-9, -10, 580, 400), area), QPoint(0, 0));
}

TEST(MainWindowLayout, StoredPlacesOutOfRangeFallBackAndAreStored) {
    ManualClock clock;
    Settings settings(clock);
    settings.SetSetting(SettingId::ToolbarPosition, 7);
    EXPECT_EQ(MainWindowLayout::ToolbarPosition(settings), MainWindowLayout::DockRight);
    EXPECT_EQ(settings.GetInt(SettingId::ToolbarPosition), 0);
    settings.SetSetting(SettingId::ToolbarPosition, 2);
    EXPECT_EQ(MainWindowLayout::ToolbarPosition(settings), MainWindowLayout::DockLeft);

    settings.SetSetting(SettingId::TabsPosition, 3);
    EXPECT_FALSE(MainWindowLayout::TabsAtBottom(settings));
    EXPECT_EQ(settings.GetInt(SettingId::TabsPosition), 0);

    // Odd or even decides the side, so 3 reads as 1 and -2 as 0, but -1 means no side at all.
    const std::pair<int, std::optional<bool>> sides[] = {
        {0, false}, {1, true}, {3, true}, {-2, false}, {-1, std::nullopt}};
    for (const auto& [stored, left] : sides) {
        settings.SetSetting(SettingId::UserListPosition, stored);
        EXPECT_EQ(MainWindowLayout::ListOnLeft(settings), left) << stored;
    }
}

TEST(MainWindowLayout, MenuCaptionsAndTools) {
    // Up to 20 characters pass unchanged; a longer caption keeps 19 and then gets the dots.
    EXPECT_EQ(MainWindowLayout::ModeMenuCaption(QString(20, 'a')), QString(20, 'a'));
    EXPECT_EQ(MainWindowLayout::ModeMenuCaption(QString(21, 'a')), QString(19, 'a') + "...");
    EXPECT_TRUE(MainWindowLayout::RestoreShown(false, false, false));
    EXPECT_FALSE(MainWindowLayout::RestoreShown(false, false, true));
    EXPECT_TRUE(MainWindowLayout::RestoreShown(false, true, true));

    QTemporaryDir tools;
    const auto make = [&](const QString& name, bool executable) {
        QFile file(tools.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    };
    make("zz-tool", true);
    make("calc", true);
    make("notes.txt", false);
    // Folders normally carry execute permission too, so this one shows that being executable is
    // not enough to be listed.
    QDir(tools.path()).mkdir("folder");
    EXPECT_EQ(MainWindowLayout::ToolsEntries(tools.path()), (QStringList{"calc", "zz-tool"}));
    EXPECT_TRUE(MainWindowLayout::ToolsEntries(tools.path() + "/missing").isEmpty());
}

} // namespace
