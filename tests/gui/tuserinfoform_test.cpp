/*
 * Checks the user information window with two live peers on a test network. A request goes out
 * through the presence code, the answer makes UserInfoWindows create or reuse a window for that
 * computer, and the tests read its fields, picture and buttons. Card text and picture can arrive
 * after the window itself, so they are waited for separately. The same form is also opened by a
 * peer on itself, where the card can be edited. The rest takes optional screenshots and checks the
 * geometry of the avatar frame in the user list.
 */
#include "services/avatarpicture.h"
#include "settings/settingids.h"
#include "support/avatarfixtures.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/tuserinfoform.h"
#include "ui/userinfowindows.h"
#include "ui/usertree.h"
#include "ui/usertreedelegate.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace AvatarFixtures;

// Peer 1 asks peer 0; peer 1's windows show the answers.
struct UserInfoWindowTest : ::testing::Test {
    // Declared first because the references below point into it. Members are destroyed in reverse
    // order, so the windows go before the cores they use.
    PeerNetwork net{2, PeerNetwork::Mode::Broadcast};
    ChatCore& asker = *net[1].core;
    ChatCore& owner = *net[0].core;
    std::unique_ptr<UserInfoWindows> windows;
    std::unique_ptr<UserInfoWindows> ownWindows;

    void SetUp() override {
        // Ask() dereferences the result of FindUser, so both sides must know each other before a
        // test begins.
        ASSERT_TRUE(
            WaitFor([&] { return asker.users().UserCount() == 2 && owner.users().UserCount() == 2; }));
        windows = std::make_unique<UserInfoWindows>(asker, nullptr);
        owner.settings().SetSetting(SettingId::MyInfoName1, QStringLiteral("Ana"));
        // The markup is deliberate: a test checks that the remarks show the tags as typed
        // characters.
        owner.settings().SetSetting(SettingId::MyInfoName1 + 6, QStringLiteral("<b>not bold</b>"));
        owner.avatars().SetOwnPicture(Picture(120, 90));
    }
    // Sends the request and waits for a window for that computer; null means that none came in
    // time. If a window exists from an earlier request, it returns at once, perhaps before the new
    // answer is in.
    TUserInfoForm* Ask(ChatCore& core, UserInfoWindows& w, const QString& computer) {
        core.presence().InfoRequest(*core.users().FindUser(computer));
        return WaitFor([&] { return w.Window(computer) != nullptr; }) ? w.Window(computer) : nullptr;
    }
};

TEST_F(UserInfoWindowTest, FillsFromARealAnswerAndIsReused) {
    TUserInfoForm* window = Ask(asker, *windows, "PC0");
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->CardEdits()[0]->text() == "Ana"; }));
    ASSERT_TRUE(WaitFor([&] { return !window->PanelPicture().isNull(); }));
    EXPECT_EQ(window->PanelPicture().size(), QSize(120, 90));
    EXPECT_EQ(window->Field("EditLN")->text(), "user0");
    EXPECT_EQ(window->Field("EditIP")->text(), "127.0.0.2");
    EXPECT_EQ(window->Field("EditVelkVers")->text(), "v1.0.0 Build 438");
    EXPECT_EQ(window->Field("EditStatus")->text(), "Aici");
    // The amount of memory depends on the machine, so only the ending is fixed.
    EXPECT_TRUE(window->Field("EditMem")->text().endsWith("MB free"));
    EXPECT_TRUE(window->Channels()->findItems("#Main", Qt::MatchExactly).size() == 1);
    EXPECT_EQ(window->Remarks()->toPlainText(), "<b>not bold</b>");
    // Someone else's card is read-only, with blocking offered and clearing hidden. The own window
    // has it the other way round.
    EXPECT_TRUE(window->CardEdits()[0]->isReadOnly());
    EXPECT_TRUE(window->ClearButton()->isHidden());
    EXPECT_FALSE(window->BlockButton()->isHidden());
    EXPECT_TRUE(window->isVisible());

    // Refresh rests for three seconds.
    window->ButtonUpdateClick();
    EXPECT_FALSE(window->RefreshButton()->isEnabled());

    // Closing minimises; the next answer reuses the same window.
    window->close();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(Ask(asker, *windows, "PC0"), window);
    EXPECT_EQ(windows->Count(), 1);
    // Ask() was satisfied by the window that already existed, so the answer that restores it still
    // has to be waited for.
    ASSERT_TRUE(WaitFor([&] { return !window->isMinimized(); }));
}

TEST_F(UserInfoWindowTest, BlockAndStopRefreshColourThePanel) {
    TUserInfoForm* window = Ask(asker, *windows, "PC0");
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return !window->PanelPicture().isNull(); }));
    // Kept for the end of the test, where the panel must be back to exactly this colour after both
    // switches have been turned on and off.
    const QColor normal = window->AvatarPanel()->palette().color(QPalette::Window);
    window->BlockButton()->click();
    EXPECT_EQ(window->AvatarPanel()->palette().color(QPalette::Window),
              QColor(TUserInfoForm::kBlockedColour));
    // Blocking hides the picture as well as colouring the panel, and the second click brings the
    // picture back.
    EXPECT_TRUE(window->PanelPicture().isNull());
    window->BlockButton()->click();
    EXPECT_FALSE(window->PanelPicture().isNull());
    window->StopRefreshButton()->click();
    EXPECT_EQ(window->AvatarPanel()->palette().color(QPalette::Window),
              QColor(TUserInfoForm::kStoppedColour));
    window->StopRefreshButton()->click();
    EXPECT_EQ(window->AvatarPanel()->palette().color(QPalette::Window), normal);
}

TEST_F(UserInfoWindowTest, TheOwnWindowEditsTheCardAndBroadcastsThePicture) {
    ownWindows = std::make_unique<UserInfoWindows>(owner, nullptr);
    TUserInfoForm* window = Ask(owner, *ownWindows, "PC0");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->CardEdits()[0]->isReadOnly());
    EXPECT_FALSE(window->ClearButton()->isHidden());
    EXPECT_TRUE(window->BlockButton()->isHidden());
    EXPECT_EQ(window->CardEdits()[0]->text(), "Ana");
    EXPECT_EQ(window->PanelPicture().size(), QSize(120, 90));

    // Edit 1 belongs to the setting MyInfoName1 + 1. OK stores the text, removes the own picture
    // file and sends the change out.
    window->CardEdits()[1]->setText("Pop");
    window->ClearPicture();
    window->ButtonOkClick();
    EXPECT_EQ(owner.settings().GetSetting(SettingId::MyInfoName1 + 1), "Pop");
    EXPECT_FALSE(QFile::exists(owner.avatars().OwnFile()));
    // The empty picture went to everybody: peer 1 drops its copy.
    ASSERT_TRUE(WaitFor([&] { return net[1].Count("COMD/INFO#") >= 1; }));
    EXPECT_TRUE(asker.avatars().AvatarPath(owner.network().Local().nick, "PC0", true).isEmpty());
}

// With VELK_SCREENSHOT_DIR set (scripts/screenshots runs it under Xvfb): a peer's window, the own window and
// a user list with avatars.
TEST_F(UserInfoWindowTest, Screenshots) {
    const QString dir = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    // Without a target folder there is nothing to save, so an ordinary run skips this test.
    if (dir.isEmpty())
        GTEST_SKIP() << "VELK_SCREENSHOT_DIR not set";
    TUserInfoForm* peer = Ask(asker, *windows, "PC0");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitFor([&] { return !peer->PanelPicture().isNull(); }));
    for (int tab : {0, 1}) {
        peer->Pages()->setCurrentIndex(tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(peer));
        // Exposure only means that the window is on screen. Handling the pending events lets
        // outstanding layout and paint work finish before the grab.
        QApplication::processEvents();
        ASSERT_TRUE(peer->grab().save(dir + QStringLiteral("/user-info-peer-%1.png").arg(tab)));
    }
    ownWindows = std::make_unique<UserInfoWindows>(owner, nullptr);
    TUserInfoForm* own = Ask(owner, *ownWindows, "PC0");
    ASSERT_TRUE(own);
    own->Pages()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(own));
    QApplication::processEvents();
    ASSERT_TRUE(own->grab().save(dir + "/user-info-own.png"));

    asker.settings().SetSetting(SettingId::AvatarShowInUserList, true);
    asker.settings().SetSetting(SettingId::AvatarMaxSizeInList, 24);
    const QByteArray colours[] = {Jpeg(150, 150, qRgb(40, 120, 200)), Jpeg(150, 100, qRgb(60, 180, 60))};
    // The modes run 1, 2, 3, 1. friend0 gets the square picture, friend1 and friend3 the wide one,
    // and friend2 none, so the list also shows a row without an avatar.
    for (int i = 0; i < 4; ++i) {
        const QString nick = QStringLiteral("friend%1").arg(i);
        const QString computer = QStringLiteral("PCF%1").arg(i);
        asker.users().AddUser(nick, computer, "0", QString::number(i % 3 + 1), "127.0.0.250", "127.0.0.250",
                              "hi", nick);
        if (i != 2)
            asker.avatars().Receive(nick, computer, colours[i % 2]);
    }
    UserTree tree(asker);
    tree.ApplyAvatarSettings();
    tree.expandAll();
    tree.resize(240, 260);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QApplication::processEvents();
    ASSERT_TRUE(tree.grab().save(dir + "/user-list-avatars.png"));
}

// A side of 14 gives a frame of 18 by 18. In a row covering x 0 to 199 and y 10 to 33 it spans x
// 182 to 199 and y 13 to 30, which shares the row's centre line at y 21.
TEST(UserTreeDelegateAvatars, FrameRunsFromSidePlusFourToTheRightEdge) {
    const QRect row(0, 10, 200, 24);
    const QRect frame = UserTreeDelegate::AvatarFrame(row, 14);
    EXPECT_EQ(frame.right(), row.right());
    EXPECT_EQ(frame.width(), 18);
    EXPECT_EQ(frame.height(), 18);
    EXPECT_EQ(frame.center().y(), row.center().y());
}

} // namespace
