/*
 * Checks that the main window takes its state from the settings and hands the same values back.
 * Each test builds the window on the core of a single peer. The first two then change settings and
 * emit windowSettingsLoaded by hand, after the window exists, because that signal is what brings
 * the new values to the widgets. The last two finish by saving and loading into a second Settings
 * object, so they judge what was stored rather than what is still in memory.
 */
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window is built before the settings are read (the core then says windowSettingsLoaded); what the
// widgets show must come from the settings read, and a run must give back what it was given.
struct MainFormSettings : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    Settings& settings = core.settings();

    // The stored document as the next start reads it.
    std::unique_ptr<Settings> NextStart() {
        // A failed save or load is recorded and the object is returned all the same, so the
        // caller's comparisons still run.
        EXPECT_TRUE(settings.SaveSettings());
        auto next = std::make_unique<Settings>(net[0].clock);
        EXPECT_TRUE(next->Load(settings.FilePath()));
        return next;
    }
};

TEST_F(MainFormSettings, TheSmileyMenuMarksShowTheSettingsReadAfterTheWindowWasBuilt) {
    TVELKMainForm form(core);
    auto* smiles = form.findChild<QAction*>(QStringLiteral("ToolSmiles"));
    ASSERT_TRUE(smiles && smiles->menu());
    const auto mark = [smiles](const QString& text) {
        for (QAction* item : smiles->menu()->actions())
            if (item->text() == text)
                return item;
        // The cast keeps the lambda to one return type, since a bare nullptr would not match the
        // QAction* returned above. A text missing from the menu gives null, which the ASSERT in
        // the loop below stops on.
        return static_cast<QAction*>(nullptr);
    };
    struct Case {
        const char* item;
        int id;
    };
    const Case cases[] = {{"Arata ascunse", SettingId::SmileShowHidden},
                          {"Animate", SettingId::SmileWndAnimate},
                          {"Activare sunete", SettingId::EnableSmileSounds}};
    for (const bool stored : {true, false}) {
        // With stored true, the hidden smileys are set to false and the other two to true; the
        // second round reverses all three, so each mark is seen both on and off.
        for (const Case& c : cases)
            settings.SetSetting(c.id, stored != (c.id == SettingId::SmileShowHidden)); // not all alike
        Q_EMIT core.windowSettingsLoaded();
        for (const Case& c : cases) {
            QAction* item = mark(QString::fromLatin1(c.item));
            ASSERT_TRUE(item) << c.item;
            EXPECT_EQ(item->isChecked(), settings.GetBool(c.id)) << c.item << " " << stored;
        }
    }
    // Ticking one writes its setting.
    QAction* hidden = mark(QStringLiteral("Arata ascunse"));
    const bool before = settings.GetBool(SettingId::SmileShowHidden);
    hidden->trigger();
    EXPECT_EQ(settings.GetBool(SettingId::SmileShowHidden), !before);
}

TEST_F(MainFormSettings, AWindowNeverShownKeepsTheStoredTabsAndBars) {
    const int listIndex = SettingId::MainWndTop + 8, inboxIndex = SettingId::MainWndTop + 9;
    const int bars[] = {SettingId::MainWndTop + 4, SettingId::MainWndTop + 5, SettingId::MainWndTop + 6,
                        SettingId::MainWndTop + 7};
    TVELKMainForm form(core);
    settings.SetSetting(listIndex, 1);
    settings.SetSetting(inboxIndex, 1);
    // Four different values, so that bars stored under each other's ids would be noticed.
    const int positions[] = {333, 222, 111, 123};
    for (int i = 0; i < 4; ++i)
        settings.SetSetting(bars[i], positions[i]);
    Q_EMIT core.windowSettingsLoaded();

    // A run in the tray only: the next start finds what this one found.
    const std::unique_ptr<Settings> next = NextStart();
    EXPECT_EQ(next->GetInt(listIndex), 1);
    EXPECT_EQ(next->GetInt(inboxIndex), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(next->GetInt(bars[i]), positions[i]) << i;
}

TEST_F(MainFormSettings, MaximisingKeepsTheNormalPlaceAndSizeForTheNextStart) {
    TVELKMainForm form(core);
    form.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect normal(150, 120, 600, 420);
    form.setGeometry(normal);
    // A window system may apply a geometry later than it is asked for. Maximising before this one
    // holds could leave another rectangle as the normal one.
    ASSERT_TRUE(WaitFor([&] { return form.geometry() == normal; }));
    form.showMaximized();
    ASSERT_TRUE(WaitFor([&] { return form.isMaximized() && form.geometry() != normal; }));

    // Saved while the window is still maximised: the stored numbers must be top 120, left 150,
    // width 600 and height 420, with the maximised state kept as a separate flag.
    const std::unique_ptr<Settings> next = NextStart();
    EXPECT_EQ(next->GetInt(SettingId::MainWndTop), normal.top());
    EXPECT_EQ(next->GetInt(SettingId::MainWndTop + 1), normal.left());
    EXPECT_EQ(next->GetInt(SettingId::MainWndTop + 2), normal.width());
    EXPECT_EQ(next->GetInt(SettingId::MainWndTop + 3), normal.height());
    EXPECT_TRUE(next->GetBool(SettingId::Maximized));
}

} // namespace
