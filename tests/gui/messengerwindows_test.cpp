/*
 * Drives the pop-up message windows of a main form through two chat cores joined on loopback. Menu
 * items and typed keys on peer 0 open and send windows, and the result is read from peer 1's
 * messageReceived signal; the opposite direction is checked in peer 0's receive windows. Opening
 * and closing are checked straight after the action, while whatever crosses the network has to be
 * awaited with WaitFor.
 */
#include "app/chatcore.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/privatemessagewindows.h"
#include "ui/tformmesajprimit.h"
#include "ui/tformmesajtrimis.h"
#include "ui/usermenu.h"
#include "ui/usertree.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Replaces the question dialog, so a menu item that asks for a target gets its answer without a
// person. An unset answer acts as a cancelled dialog.
class ScriptedUi : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        return answer;
    }
    std::optional<QString> answer;
};

// Peer 0 with its main window; peer 1 a core on loopback that sends and receives pop-up messages.
struct MessengerWindows : ::testing::Test {
    // Members are built from top to bottom: core, form and windows refer to what stands above
    // them, so net has to stay first.
    PeerNetwork net{2, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    TVELKMainForm form{core};
    PrivateMessageWindows& windows = *form.MessageWindows();
    ScriptedUi ui;
    std::vector<ReceivedMessage> atPeer;

    void SetUp() override {
        // Each core counts itself, so a count of 2 on both sides means that each has found the
        // other and messages have somewhere to go.
        ASSERT_TRUE(
            WaitFor([&] { return core.users().UserCount() == 2 && net[1].core->users().UserCount() == 2; }));
        core.SetUiPort(&ui);
        QObject::connect(&net[1].core->privateMessages(), &PrivateMessages::messageReceived,
                         [this](const ReceivedMessage& message) { atPeer.push_back(message); });
        form.show();
    }
    // ui is declared after net and form and is destroyed before them, so the core has to let go of
    // the pointer here.
    void TearDown() override { core.SetUiPort(nullptr); }
    TFormMesajTrimis* LastSendWindow() const {
        const QList<TFormMesajTrimis*> open = windows.SendWindows();
        return open.isEmpty() ? nullptr : open.constLast();
    }
};

TEST_F(MessengerWindows, TheMenusOpenAMessengerWindowForTheirTarget) {
    const struct {
        const char* item;
        // The loop reads the first character: for "" that is the terminating zero, so Rebuild gets
        // a null user.
        const char* focus; // computer of the focused user, or "" for no row
        std::optional<QString> answer;
        // The typed " Birou " is expected back without its outer spaces.
        QString target;
    } cases[] = {
        {"NetSend", "PC1", std::nullopt, "PC1"},
        {"NetSend2", "", std::nullopt, "*"},
        {"NetSendTo", "", QStringLiteral(" Birou "), "Birou"},
    };
    UserMenu& menu = form.Users()->userMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ui.answer = c.answer;
        menu.Rebuild(*c.focus ? core.users().FindUser(c.focus) : nullptr);
        ASSERT_TRUE(menu.Item(c.item));
        menu.Item(c.item)->trigger();
        TFormMesajTrimis* window = LastSendWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->mode(), TFormMesajTrimis::Messenger);
        EXPECT_EQ(window->MessengerTarget(), c.target);
        EXPECT_EQ(window->windowTitle(), "Mesaj messenger/winpopup [" + c.target + "]");
        EXPECT_FALSE(window->LVRec()->isVisible());
        // Closed in each round, so that LastSendWindow finds the next case's window and the list
        // is empty for the cancelled question below.
        window->close();
    }
    // A cancelled question opens nothing.
    ui.answer.reset();
    menu.Rebuild(nullptr);
    menu.Item("NetSendTo")->trigger();
    EXPECT_TRUE(windows.SendWindows().isEmpty());
}

TEST_F(MessengerWindows, EnterSendsTheTextToTheTargetAndClosesTheWindow) {
    core.messenger().NetSendClick("PC1");
    TFormMesajTrimis* window = LastSendWindow();
    ASSERT_TRUE(window);
    QTest::keyClicks(window->memSendText(), "Salut [b]PC1[/b]");
    QTest::keyClick(window->memSendText(), Qt::Key_Return);
    // There is no wait here: the window must leave the list while the Return key is being handled.
    EXPECT_TRUE(windows.SendWindows().isEmpty());
    ASSERT_TRUE(WaitFor([this] { return !atPeer.empty(); }));
    EXPECT_EQ(atPeer[0].text, "Salut [b]PC1[/b]");
    EXPECT_EQ(atPeer[0].kind, ReceivedMessage::Messenger);
    EXPECT_EQ(atPeer[0].caption, "Mesaj Messenger de la  PC0 {PC0}");
}

// With VELK_SCREENSHOT_DIR set (scripts/screenshots runs it under Xvfb), the window is saved as a picture.
TEST_F(MessengerWindows, AReceivedMessageOpensAWindowWithoutReplyButtons) {
    net[1].core->messenger().Send("PC0", "Sedinta incepe la ora 14:00 in sala mare. [b]Nu intarziati![/b]");
    ASSERT_TRUE(WaitFor([this] { return !windows.ReceiveWindows().isEmpty(); }));
    TFormMesajPrimit* window = windows.ReceiveWindows().constFirst();
    EXPECT_EQ(window->windowTitle(), "Mesaj Messenger de la  PC1 {PC1}");
    EXPECT_TRUE(window->htmlLitePrivat()->toPlainText().contains("Sedinta incepe la ora 14:00"));
    for (const char* name : {"ButtonReply", "ButtonQuote", "ButtonChat"})
        EXPECT_FALSE(window->Button(name)->isVisible()) << name;
    // A child of a hidden window also counts as not visible. This check shows that the window is
    // up, which gives the three checks before it their meaning.
    EXPECT_TRUE(window->Button("ButtonOk")->isVisible());
    const QString dir = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    window->resize(420, 240);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    // No window manager draws a frame under Xvfb, so the caption, which tells this kind of message from a
    // private one, is drawn above the window by hand.
    const QPixmap body = window->grab();
    // The strip is the text height plus 10 pixels: with a height of 16 it is 26, and a body 240
    // high gives a picture 266 high.
    const int bar = window->fontMetrics().height() + 10;
    QPixmap shot(body.width(), body.height() + bar);
    shot.fill(QColor(0x3c, 0x5a, 0x8c));
    QPainter painter(&shot);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 0, body.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.drawPixmap(0, bar, body);
    // The painter has to finish with the pixmap before it is saved.
    painter.end();
    ASSERT_TRUE(shot.save(dir + "/messenger-receive.png"));
}

} // namespace
