#include "ui/globalhotkey.h"

#include "support/waitfor.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// xdotool types through XTEST, so the server sees a real key press.
bool Press(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Runs GlobalHotKeySecondProgram.TakesTheKeyOnlyWhenFree in a new process: another X client with its own hot
// key.
bool SecondProgramSucceeds(bool keyExpectedFree) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELK_HOTKEY_EXPECT"),
                       keyExpectedFree ? QStringLiteral("free") : QStringLiteral("taken"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GlobalHotKeySecondProgram.TakesTheKeyOnlyWhenFree")});
    if (!child.waitForFinished(60000))
        return false;
    const QString output = QString::fromUtf8(child.readAll());
    const bool passed = child.exitCode() == 0 && output.contains(QLatin1String("[  PASSED  ] 1 test."));
    if (!passed)
        ADD_FAILURE() << output.toStdString();
    return passed;
}

} // namespace

TEST(GlobalHotKey, ParseReadsTheStoredText) {
    const QKeySequence ctrlShiftC(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    EXPECT_EQ(GlobalHotKey::Parse(QString()), ctrlShiftC);
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("  ")), ctrlShiftC);
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Ctrl+Shift+C")), ctrlShiftC);
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Shift+Ctrl+C")), ctrlShiftC);
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Shift+Ctrl+Alt+F5")),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F5));
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Alt+PgDn")), QKeySequence(Qt::ALT | Qt::Key_PageDown));
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Ctrl+BkSp")), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_EQ(GlobalHotKey::Parse(QStringLiteral("Ctrl+Del")), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // Nothing a grab could take: the caller then stores the empty text, which reads as the default again.
    EXPECT_TRUE(GlobalHotKey::Parse(QStringLiteral("nonsense")).isEmpty());
    EXPECT_TRUE(GlobalHotKey::Parse(QStringLiteral("Ctrl+")).isEmpty());
    EXPECT_TRUE(GlobalHotKey::Parse(QStringLiteral("Ctrl+Shift")).isEmpty());
    EXPECT_TRUE(GlobalHotKey::Parse(QStringLiteral("Ctrl+K, Ctrl+C")).isEmpty());
}

TEST(GlobalHotKey, WithoutX11NothingIsTakenAndNothingBreaks) {
    if (OnX11())
        GTEST_SKIP() << "runs on a platform other than X11";
    GlobalHotKey hotKey;
    int activations = 0;
    QObject::connect(&hotKey, &GlobalHotKey::activated, &hotKey, [&] { ++activations; });
    EXPECT_FALSE(hotKey.SetShortcut(GlobalHotKey::Parse(QString())));
    EXPECT_TRUE(hotKey.Shortcut().isEmpty());
    hotKey.Clear();
    EXPECT_FALSE(hotKey.SetShortcut(QKeySequence()));
    EXPECT_EQ(activations, 0);
}

// The tests below need QT_QPA_PLATFORM=xcb, an X server and xdotool (tests/gui/x11_xvfb.sh).
class GlobalHotKeyX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnX11() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs X11 and xdotool";
    }
};

TEST_F(GlobalHotKeyX11, TheCombinationActivatesWhateverHasTheFocus) {
    GlobalHotKey hotKey;
    int activations = 0;
    QObject::connect(&hotKey, &GlobalHotKey::activated, &hotKey, [&] { ++activations; });
    ASSERT_TRUE(hotKey.SetShortcut(GlobalHotKey::Parse(QString())));
    EXPECT_EQ(hotKey.Shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    ASSERT_TRUE(Press(QStringLiteral("ctrl+shift+c")));
    EXPECT_TRUE(WaitFor([&] { return activations == 1; }));

    // With Num Lock on the modifier state differs, and the key must still work.
    ASSERT_TRUE(Press(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(Press(QStringLiteral("ctrl+shift+c")));
    EXPECT_TRUE(WaitFor([&] { return activations == 2; }));
    ASSERT_TRUE(Press(QStringLiteral("Num_Lock")));

    // Our own focused window does not swallow it either.
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit.hasFocus() && QApplication::focusWindow() != nullptr; }));
    ASSERT_TRUE(Press(QStringLiteral("ctrl+shift+c")));
    EXPECT_TRUE(WaitFor([&] { return activations == 3; }));
    // A second press is no auto-repeat: the release in between must have reached the hot key.
    ASSERT_TRUE(Press(QStringLiteral("ctrl+shift+c")));
    EXPECT_TRUE(WaitFor([&] { return activations == 4; }));
    ASSERT_TRUE(Press(QStringLiteral("x")));
    ASSERT_TRUE(WaitFor([&] { return !edit.text().isEmpty(); }));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));

    // Cleared, the combination is an ordinary key again.
    hotKey.Clear();
    ASSERT_TRUE(Press(QStringLiteral("ctrl+shift+c")));
    ASSERT_TRUE(Press(QStringLiteral("y")));
    ASSERT_TRUE(WaitFor([&] { return edit.text().endsWith(QLatin1Char('y')); }));
    EXPECT_EQ(activations, 4);
}

TEST_F(GlobalHotKeyX11, ASecondProgramCannotTakeAHeldCombination) {
    GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.SetShortcut(GlobalHotKey::Parse(QStringLiteral("Ctrl+Shift+C"))));
    EXPECT_TRUE(SecondProgramSucceeds(false));
    hotKey.Clear();
    EXPECT_TRUE(SecondProgramSucceeds(true));
}

// Not a test of its own: the second process of the test above.
TEST(GlobalHotKeySecondProgram, TakesTheKeyOnlyWhenFree) {
    const QString expect = qEnvironmentVariable("VELK_HOTKEY_EXPECT");
    if (expect.isEmpty() || !OnX11())
        GTEST_SKIP() << "started by ASecondProgramCannotTakeAHeldCombination";
    GlobalHotKey hotKey;
    EXPECT_EQ(hotKey.SetShortcut(GlobalHotKey::Parse(QStringLiteral("Ctrl+Shift+C"))),
              expect == QLatin1String("free"));
    // A refused grab leaves nothing behind, and another combination is still there to take.
    EXPECT_EQ(hotKey.Shortcut().isEmpty(), expect != QLatin1String("free"));
    EXPECT_TRUE(hotKey.SetShortcut(GlobalHotKey::Parse(QStringLiteral("Ctrl+Shift+F11"))));
}
