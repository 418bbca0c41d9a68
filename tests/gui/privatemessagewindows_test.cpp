/*
 * Checks the windows for writing and reading private messages, from opening them to the datagrams
 * that other peers receive. Requests enter through the core, the user list, the menu or a received
 * message. They end in a send window whose ticked rows decide who gets the text, or in a /msg line
 * in the main input when that setting is on. Received messages are handed straight to the core
 * without crossing the network. Windows delete or drop out of the open lists when they close, so
 * the tests fetch the current one again after every send or close.
 */
#include "presence/usergroupcommands.h"
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "services/avatars.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/privatemessagewindows.h"
#include "ui/tforminsert.h"
#include "ui/tformmesajprimit.h"
#include "ui/tformmesajtrimis.h"
#include "ui/usermenu.h"
#include "ui/usertree.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr int kSendPrivateText = 1401;
constexpr int kReceiveTop = 400; // Left, Width, Height follow

// Peer 0 with its main window; peers 1 to 3 receive what it sends, all on loopback.
struct PmWindows : ::testing::Test {
    // Declaration order matters: core, form and windows all reach back into net. Destruction runs
    // in reverse, so the form is gone before the network it uses.
    PeerNetwork net{4, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    TVELKMainForm form{core};
    PrivateMessageWindows& windows = *form.MessageWindows();

    void SetUp() override {
        // The tests look peers up by name and use the result at once, so all four users, peer 0
        // included, must be known first. A failure here keeps the test body from running.
        ASSERT_TRUE(WaitFor([&] { return core.users().UserCount() == 4; }));
        form.show();
    }

    // Computers are named by peer index, so Peer(2) looks for "PC2". Callers use the result
    // without a null check, which limits i to 0 to 3.
    TBasicUserData* Peer(int i) const { return core.users().FindUser(QStringLiteral("PC%1").arg(i)); }
    TFormMesajTrimis* LastSendWindow() const {
        const QList<TFormMesajTrimis*> open = windows.SendWindows();
        // Null when nothing is open, which is why callers assert the result before using it. The
        // last entry is taken as the window just opened.
        return open.isEmpty() ? nullptr : open.constLast();
    }
    // A send window with exactly that peer ticked (the reply button's way).
    TFormMesajTrimis* WindowTo(int peer, const QString& text = {}) {
        const TBasicUserData* user = Peer(peer);
        // The reply address goes along with nick and computer so that the selection can settle on
        // one user.
        core.privateMessages().OpenPrivateMessageWindow(user->nick, user->computer, text,
                                                        RecipientSelection::ExactUser, user->replyAddress);
        return LastSendWindow();
    }
    QStringList Ticked(const TFormMesajTrimis& window) const {
        QStringList computers;
        for (const RecipientRow& row : window.Rows())
            if (row.checked)
                computers << row.computer;
        return computers;
    }
    // Builds a sender who is none of the four peers: "ana" becomes computer "PC-ana" and logon
    // "logon-ana". Tests that need a reply to find its row use a real peer instead.
    Sender From(const QString& nick) const {
        return Sender{nick, "PC-" + nick, "logon-" + nick, "127.0.0.40", "127.0.0.40"};
    }
    TFormMesajPrimit* Receive(const QString& text, int kind = ReceivedMessage::Private) {
        // Skips the network, so the window can be looked up right after the call with no waiting.
        // The time comes from the peer's own clock.
        core.privateMessages().ShowReceivedMessage(From("ana"), text, net[0].clock.Now(), kind);
        const QList<TFormMesajPrimit*> open = windows.ReceiveWindows();
        return open.isEmpty() ? nullptr : open.constLast();
    }
};

TEST_F(PmWindows, TheSendButtonSendsOneDatagramPerTickedRowAndCloses) {
    // Everybody but the sender itself: three MESG, one per peer.
    core.privateMessages().MesageAllClick();
    TFormMesajTrimis* window = LastSendWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Mesaj privat");
    ASSERT_EQ(window->LVRec()->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QTreeWidgetItem* item = window->LVRec()->topLevelItem(i);
        // The loop index serves twice: as row 0 to 3, and shifted by one as column 1 to 4. Those
        // columns are hidden but still hold data, as the computer name read next shows.
        EXPECT_TRUE(window->LVRec()->isColumnHidden(i + 1));
        if (item->text(TFormMesajTrimis::ColumnComputer) == "PC0")
            item->setCheckState(0, Qt::Unchecked);
    }
    QTest::keyClicks(window->memSendText(), "to three");
    QTest::keyClick(window->memSendText(), Qt::Key_Return);
    // Sending closes the window, so the old pointer is not used again until it is assigned anew.
    EXPECT_TRUE(windows.SendWindows().isEmpty());
    ASSERT_TRUE(net.WaitAllReceived("MESGto three", {1, 2, 3}));
    // The wait above is satisfied once the message has reached the three peers. Settling before
    // the count gives a second copy the chance to show up, so the count of one means something.
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(net[0].Count("MESGto three"), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(net[i].Count("MESGto three"), 1) << i;

    // One ticked row: MSEG.
    window = WindowTo(2);
    ASSERT_TRUE(window);
    EXPECT_EQ(Ticked(*window), QStringList{"PC2"});
    QTest::keyClicks(window->memSendText(), "to one");
    QTest::mouseClick(window->ButtonSend(), Qt::LeftButton);
    EXPECT_TRUE(windows.SendWindows().isEmpty());
    // The prefix depends on the number of ticked rows: three rows sent MESG, a single one sends
    // MSEG.
    ASSERT_TRUE(net.WaitAllReceived("MSEGto one", {2}));

    // None ticked: nothing goes and the window stays.
    core.privateMessages().MesageSelClick();
    window = LastSendWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Ticked(*window).isEmpty());
    QTest::keyClicks(window->memSendText(), "to nobody");
    QTest::keyClick(window->memSendText(), Qt::Key_Return);
    // Absence can be judged only after traffic has come to rest; counting at once would pass even
    // if something were still on its way.
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(windows.SendWindows().size(), 1);
    EXPECT_TRUE(window->isVisible());
    for (int i = 0; i < 4; ++i) {
        // Both prefixes are added up, since a wrongly sent message could have taken either form.
        EXPECT_EQ(net[i].Count("MESGto nobody") + net[i].Count("MSEGto nobody"), 0) << i;
    }
}

TEST_F(PmWindows, ARecipientsTipShowsItsFourLinesAsText) {
    // Nobody listens there.
    core.users().AddUser("<b>eve</b>", "PC<i>", "0", "1", "127.0.0.250", "127.0.0.250", "hi", "lo&g");
    core.privateMessages().MesageAllClick();
    TFormMesajTrimis* window = LastSendWindow();
    ASSERT_TRUE(window);
    // The row is found by the raw name, so the list cell holds the text unescaped; escaping
    // belongs to the tip alone.
    const QList<QTreeWidgetItem*> rows = window->LVRec()->findItems("<b>eve</b>", Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    // Qt shows a tip as rich text when it looks like markup, so every field is escaped before the
    // lines are joined with <br/>. For example "lo&g" becomes "lo&amp;g"; unescaped, the name
    // would turn bold instead of showing its brackets.
    EXPECT_EQ(rows[0]->toolTip(0), "<p style=\"white-space:pre\">Nume--&lt;b&gt;eve&lt;/b&gt;<br/>"
                                   "Computer--PC&lt;i&gt;<br/>Logon--lo&amp;g<br/>IP : 127.0.0.250</p>");
    EXPECT_EQ(rows[0]->text(TFormMesajTrimis::ColumnAddress), "127.0.0.250");
}

TEST_F(PmWindows, EnterSendsOrBreaksTheLineAsInvertSendMessagesSays) {
    struct Case {
        bool invert;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    // Normally a bare Enter sends and Ctrl or Shift breaks the line. Inverted, Ctrl+Enter alone
    // sends, and adding Shift to it turns it back into a line break.
    const Case cases[] = {
        {false, Qt::NoModifier, true},     {false, Qt::ControlModifier, false},
        {false, Qt::ShiftModifier, false}, {true, Qt::NoModifier, false},
        {true, Qt::ControlModifier, true}, {true, Qt::ControlModifier | Qt::ShiftModifier, false},
        {true, Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invert << " " << int(c.modifiers));
        core.settings().SetSetting(SettingId::InvertSendMessages, c.invert);
        TFormMesajTrimis* window = WindowTo(1);
        ASSERT_TRUE(window);
        QTest::keyClicks(window->memSendText(), "ab");
        // Puts the caret between a and b, so the break has to split the text there and not merely
        // be added at the end.
        window->memSendText()->moveCursor(QTextCursor::PreviousCharacter);
        QTest::keyClick(window->memSendText(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(windows.SendWindows().isEmpty(), c.sends);
        // After sending, the window is closed and must not be touched, so the checks of the text
        // apply to the line break cases alone.
        if (c.sends)
            continue;
        EXPECT_EQ(window->Text(), "a\r\nb");
        // The editor counts a line break as one position, so the caret behind "a" and the break is
        // at 2. Text() writes the break as \r\n, which makes the counter show 4 for the same
        // content.
        EXPECT_EQ(window->memSendText()->textCursor().position(), 2);
        EXPECT_EQ(window->LabelNrChar()->text(), "4 chr.");
        // Esc closes the window.
        QTest::keyClick(window->memSendText(), Qt::Key_Escape);
        EXPECT_TRUE(windows.SendWindows().isEmpty());
    }

    // An empty text sends nothing: the button is disabled and Enter leaves the window open.
    core.settings().SetSetting(SettingId::InvertSendMessages, false);
    TFormMesajTrimis* window = WindowTo(1);
    EXPECT_EQ(window->LabelNrChar()->text(), "0 chr.");
    EXPECT_FALSE(window->ButtonSend()->isEnabled());
    QTest::keyClick(window->memSendText(), Qt::Key_Return);
    EXPECT_EQ(windows.SendWindows().size(), 1);
    EXPECT_TRUE(window->Text().isEmpty());
}

TEST_F(PmWindows, TheFormattingAidsInsertTheirWordsAtTheCaret) {
    struct Step {
        const char* button; // an action of the toolbar; "" types `typed`
        const char* typed;
    };
    struct Case {
        const char* text;
        // Equal start and end mean a bare caret with no selection.
        int selectionStart, selectionEnd;
        std::vector<Step> steps;
        const char* result;
        int caret;
        bool boldDown;
    };
    const Case cases[] = {
        // With a selection: wrapped, caret after the closing word, the toggle back up.
        {"say hello now", 4, 9, {{"ToolBold", ""}}, "say [B]hello[/B] now", 16, false},
        // Without one: the opening word, the toggle stays down; released, the closing word.
        {"ab", 1, 1, {{"ToolBold", ""}}, "a[B]b", 4, true},
        {"ab", 1, 1, {{"ToolBold", ""}, {"", "x"}, {"ToolBold", ""}}, "a[B]x[/B]b", 9, false},
        {"ab", 1, 1, {{"ToolItalic", ""}, {"ToolUnderline", ""}}, "a[I][U]b", 7, false},
        {"ab", 2, 2, {{"ToolButton7", ""}}, "ab[HR]", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        TFormMesajTrimis* window = WindowTo(1, c.text);
        ASSERT_TRUE(window);
        QTextCursor cursor = window->memSendText()->textCursor();
        cursor.setPosition(c.selectionStart);
        cursor.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the selection takes effect only once it is set back on
        // the editor.
        window->memSendText()->setTextCursor(cursor);
        for (const Step& step : c.steps) {
            if (*step.button)
                window->ToolBar()->findChild<QAction*>(step.button)->trigger();
            else
                QTest::keyClicks(window->memSendText(), step.typed);
        }
        EXPECT_EQ(window->Text(), c.result);
        EXPECT_EQ(window->memSendText()->textCursor().position(), c.caret);
        // The bold toggle is read in the italic and [HR] cases too, where it has to stay up.
        EXPECT_EQ(window->ToolBar()->findChild<QAction*>("ToolBold")->isChecked(), c.boldDown);
        window->close();
    }

    // The link dialog opens with the selection and writes into the text box.
    TFormMesajTrimis* window = WindowTo(1, "see x");
    QTextCursor cursor = window->memSendText()->textCursor();
    // Selects the "x" of "see x". It fills the dialog's field first and is then replaced by the
    // finished link, so it does not remain beside it.
    cursor.setPosition(4);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    window->memSendText()->setTextCursor(cursor);
    window->ToolBar()->findChild<QAction*>("ToolLink")->trigger();
    TFormInsert* dialog = window->InsertDialog(TFormInsert::InsertLink);
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>("EditInsertLink");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "x");
    field->setText("http://a/");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(window->Text(), "see [URL]http://a/[/URL]");

    // The recipient list hides and comes back.
    QAction* toggle = window->ToolBar()->findChild<QAction*>("ToolButton8");
    // The same action works both ways, so the second trigger must undo the first.
    toggle->trigger();
    EXPECT_TRUE(window->LVRec()->isHidden());
    toggle->trigger();
    EXPECT_FALSE(window->LVRec()->isHidden());
}

TEST_F(PmWindows, TheTextStopsAt1400CharactersAndTheCounterFollows) {
    // The opening text is 100 characters over the limit and gets cut, so the limit holds for text
    // set by the program as well as for typing.
    TFormMesajTrimis* window = WindowTo(1, QString(1500, 'a'));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Text().size(), 1400);
    EXPECT_EQ(window->LabelNrChar()->text(), "1400 chr.");
    window->memSendText()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->memSendText(), "b");
    EXPECT_EQ(window->Text(), QString(1400, 'a'));
    // A toggle at the end does not push past it either.
    window->ToolBar()->findChild<QAction*>("ToolBold")->trigger();
    // Opening bold would add the three characters of [B]; none of them gets in, not even a part of
    // the word.
    EXPECT_EQ(window->Text(), QString(1400, 'a'));
}

TEST_F(PmWindows, TheSendWindowOpensAtItsStoredPlaceOnTopAsSetAndKeepsItsPlace) {
    constexpr int kSendTop = 300; // Left, Width, Height follow
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        core.settings().SetSetting(SettingId::Alwaysontop, onTop);
        // The four numbers follow each other as top, left, width, height, while QRect takes left
        // first: top 70 and left 90 become QRect(90, 70, 300, 200). Setting them in each round
        // also clears what closing the previous window stored.
        core.settings().SetSetting(kSendTop, 70);
        core.settings().SetSetting(kSendTop + 1, 90);
        core.settings().SetSetting(kSendTop + 2, 300);
        core.settings().SetSetting(kSendTop + 3, 200);
        TFormMesajTrimis* window = WindowTo(1);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->geometry(), QRect(90, 70, 300, 200));
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        // All four values differ from the opening ones, so the checks below fail if closing leaves
        // any of them unwritten or swaps top and left.
        window->setGeometry(110, 60, 420, 260);
        window->close();
        EXPECT_EQ(core.settings().GetInt(kSendTop), 60);
        EXPECT_EQ(core.settings().GetInt(kSendTop + 1), 110);
        EXPECT_EQ(core.settings().GetInt(kSendTop + 2), 420);
        EXPECT_EQ(core.settings().GetInt(kSendTop + 3), 260);
    }
}

// The Messenger mode keeps its caption and limit (its sending comes with the bridge).
TEST_F(PmWindows, TheModeSetsTheCaptionTheLimitAndTheRecipientList) {
    struct Case {
        TFormMesajTrimis::Mode mode;
        const char* caption;
        int limit;
        bool list;
    };
    const Case cases[] = {
        {TFormMesajTrimis::PrivateMessage, "Mesaj privat", 1400, true},
        {TFormMesajTrimis::Messenger, "Mesaj messenger/winpopup [PC9]", 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Built directly here and not through the core, so it is not looked up in the list of open
        // windows and goes away at the end of the round.
        TFormMesajTrimis window(core, c.mode, {});
        // Called in both modes on purpose: the private message caption must stay free of the
        // "[PC9]" that the other mode appends.
        window.SetMessengerTarget("PC9");
        // A child widget counts as visible only while its window is shown, so this has to come
        // before the check of the recipient list.
        window.show();
        EXPECT_EQ(window.windowTitle(), c.caption);
        // Longer than both limits, so each mode has to cut it: to 1400 or to 128.
        window.SetText(QString(2000, 'x'));
        EXPECT_EQ(window.Text().size(), c.limit);
        EXPECT_EQ(window.LVRec()->isVisible(), c.list);
        EXPECT_EQ(window.ToolBar()->findChild<QAction*>("ToolButton8")->isVisible(), c.list);
    }
}

TEST_F(PmWindows, ReceiveWindowsStartMinimisedAndOnTopAsTheSettingsSay) {
    constexpr int kHereOption2 = 1811; // Setings/Modes/AVLB/Option2
    struct Case {
        bool option2, onTop;
    };
    // Each setting is switched on alone, which shows that neither one brings the other's effect
    // with it.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.option2 << c.onTop);
        core.settings().SetSetting(kHereOption2, c.option2);
        core.settings().SetSetting(SettingId::Alwaysontop, c.onTop);
        TFormMesajPrimit* window = Receive("hi");
        ASSERT_TRUE(window);
        EXPECT_EQ(window->isMinimized(), c.option2);
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        window->close();
    }
}

TEST_F(PmWindows, ReceiveWindowsStack20PixelsApartAndStoreTheirPlaceOnClosing) {
    core.settings().SetSetting(kReceiveTop, 50);
    core.settings().SetSetting(kReceiveTop + 1, 60);
    TFormMesajPrimit* first = Receive("one");
    TFormMesajPrimit* second = Receive("two");
    ASSERT_TRUE(first && second);
    // The offset is 20 pixels for each open window, the new one included. From left 60 and top 50
    // the first opens at (80, 70), the second at (100, 90). Opening does not change the stored
    // place, so both start from the same base.
    EXPECT_EQ(first->geometry().topLeft(), QPoint(80, 70));
    EXPECT_EQ(second->geometry().topLeft(), QPoint(100, 90));
    EXPECT_EQ(second->geometry().size(), QSize(300, 200));
    EXPECT_EQ(second->windowTitle(), "Mesaj Privat de la ana {PC-ana}");
    EXPECT_TRUE(second->htmlLitePrivat()->toPlainText().contains("two"));
    // The new size differs from the opening one, so the width and height read below must come from
    // the closing window.
    second->resize(320, 210);
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(windows.ReceiveWindows(), QList<TFormMesajPrimit*>{first});
    // Closing stores the shifted place, top 90 and left 100, and that becomes the base for the
    // next window.
    EXPECT_EQ(core.settings().GetInt(kReceiveTop), 90);
    EXPECT_EQ(core.settings().GetInt(kReceiveTop + 1), 100);
    EXPECT_EQ(core.settings().GetInt(kReceiveTop + 2), 320);
    EXPECT_EQ(core.settings().GetInt(kReceiveTop + 3), 210);
    // One window open: the next one is 40 pixels (two windows) from the place just stored.
    EXPECT_EQ(Receive("three")->geometry().topLeft(), QPoint(140, 130));
}

TEST_F(PmWindows, OnlyPrivateMessagesOfferReplyQuoteChatAndTheAvatar) {
    struct Case {
        int kind;
        bool offered;
    };
    for (const Case& c : {Case{ReceivedMessage::Private, true}, Case{ReceivedMessage::Messenger, false}}) {
        SCOPED_TRACE(c.kind);
        TFormMesajPrimit* window = Receive("hi", c.kind);
        ASSERT_TRUE(window);
        for (const char* name : {"ButtonReply", "ButtonQuote", "ButtonChat"}) {
            // The button must exist for both kinds; it is hidden where it is not offered. The
            // assertion also guards the dereference that follows.
            ASSERT_TRUE(window->Button(name)) << name;
            EXPECT_EQ(window->Button(name)->isVisible(), c.offered) << name;
        }
        EXPECT_EQ(window->PanelAvatar()->isVisible(), c.offered);
        EXPECT_TRUE(window->Button("ButtonOk")->isVisible());
        window->close();
    }
}

// The sender's stored picture fills the avatar panel; a blocked or missing one leaves it empty.
TEST_F(PmWindows, TheAvatarPanelShowsTheSendersPictureUnlessItIsBlocked) {
    const Sender ana = From("ana");
    // Wider than high on purpose: fitted to a width of 64 it becomes about 43 high, so the pixel
    // read at (10, 10) lies inside the picture.
    QImage picture(150, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(core.avatars().SavePeerPicture(ana.nick, ana.computer, picture));
    struct Case {
        bool blocked;
        bool shown;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.blocked);
        // Set before the message arrives, so the window is opened under the state being tested.
        core.avatars().SetBlocked(ana.nick, ana.computer, c.blocked);
        TFormMesajPrimit* window = Receive("hi");
        ASSERT_TRUE(window);
        const QPixmap shown = window->AvatarImage()->pixmap();
        EXPECT_EQ(!shown.isNull(), c.shown);
        if (c.shown) {
            EXPECT_EQ(shown.width(), 64); // fitted into the panel, proportions kept
            const QColor pixel = shown.toImage().pixelColor(10, 10); // stored as JPEG: near, not equal
            // Qt::darkCyan is red 0, green 128, blue 128. The distances of the three channels are
            // added up and may reach 6 in total.
            EXPECT_LE(qAbs(pixel.green() - 128) + qAbs(pixel.blue() - 128) + pixel.red(), 6);
        }
        window->close();
    }
    QFile::remove(core.avatars().PeerFile(ana.nick, ana.computer));
    // Lifts the block again so that the missing file alone explains the empty panel.
    core.avatars().SetBlocked(ana.nick, ana.computer, false);
    TFormMesajPrimit* window = Receive("no picture");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->AvatarImage()->pixmap().isNull());
    window->close();
}

TEST_F(PmWindows, ReplyAndQuoteOpenASendWindowToTheSenderAndChatOpensThePrivateChat) {
    const TBasicUserData* peer = Peer(1);
    // Taken from a peer in the user list, so that the reply can find and tick its row and the chat
    // page can be looked up by the reply address.
    const Sender sender{peer->nick, peer->computer, peer->logon, peer->ip, peer->replyAddress};
    const auto receive = [&](const QString& text) {
        core.privateMessages().ShowReceivedMessage(sender, text, net[0].clock.Now(),
                                                   ReceivedMessage::Private);
        return windows.ReceiveWindows().constLast();
    };

    receive("first")->ButtonReplyClick();
    // Replying closes the message window, so the pointer from receive() is not kept.
    EXPECT_TRUE(windows.ReceiveWindows().isEmpty());
    TFormMesajTrimis* reply = LastSendWindow();
    ASSERT_TRUE(reply);
    EXPECT_EQ(Ticked(*reply), QStringList{"PC1"});
    EXPECT_TRUE(reply->Text().isEmpty());
    reply->close();

    receive("a\r\nb")->ButtonQuoteClick();
    TFormMesajTrimis* quote = LastSendWindow();
    ASSERT_TRUE(quote);
    // The quote starts with a line break, which leaves an empty first line above it. The closing
    // word follows the last quoted line directly.
    EXPECT_EQ(quote->Text(), "\r\n[QUOTE]\r\na\r\nb[/QUOTE]");
    quote->close();

    // With SendPrivateText the input line takes a /msg line instead.
    core.settings().SetSetting(kSendPrivateText, true);
    receive("third")->ButtonReplyClick();
    EXPECT_TRUE(windows.SendWindows().isEmpty());
    // The line ends with a space behind the quoted nick, ready for the message itself.
    EXPECT_EQ(form.Memo1()->toPlainText(), "/msg \"" + peer->nick + "\" ");
    core.settings().SetSetting(kSendPrivateText, false);

    // Minimised first, so that the last check proves the chat button brings the main window back.
    form.showMinimized();
    receive("fourth")->ChatClick();
    EXPECT_TRUE(windows.ReceiveWindows().isEmpty());
    // Private chat pages are keyed by reply address; the assertion below rules out a negative
    // index, meaning no page.
    const int page = core.pages().IndexOfKey(peer->replyAddress);
    ASSERT_GE(page, 0);
    EXPECT_EQ(core.pages().ActivePage(), page);
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(PmWindows, CopyIsOfferedOnlyWithASelection) {
    TFormMesajPrimit* window = Receive("[b]copy me[/b]");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Copy1()->isEnabled());
    window->htmlLitePrivat()->selectAll();
    EXPECT_TRUE(window->Copy1()->isEnabled());
    QTextCursor cursor = window->htmlLitePrivat()->textCursor();
    // Works on a copy of the cursor, so the selection in the view goes away with the next line and
    // not here.
    cursor.clearSelection();
    window->htmlLitePrivat()->setTextCursor(cursor);
    EXPECT_FALSE(window->Copy1()->isEnabled());
}

TEST_F(PmWindows, AFloodOfMessagesKeepsABoundedNumberOfWindows) {
    const int extra = 3;
    for (int i = 0; i < ReceivedMessage::kMaxOpenWindows + extra; ++i)
        Receive(QStringLiteral("m%1").arg(i));
    const QList<TFormMesajPrimit*> open = windows.ReceiveWindows();
    // Asserted before the first and last entries are read, since those calls need a list that is
    // not empty.
    ASSERT_EQ(open.size(), ReceivedMessage::kMaxOpenWindows);
    // The oldest gave way.
    EXPECT_EQ(open.constFirst()->Message().text, QStringLiteral("m%1").arg(extra));
    EXPECT_EQ(open.constLast()->Message().text,
              QStringLiteral("m%1").arg(ReceivedMessage::kMaxOpenWindows + extra - 1));
}

TEST_F(PmWindows, TheUserListOpensTheSendWindowForItsFocusedRow) {
    UserTree* tree = form.Users();
    // The command works on the focused row, so the current index decides the recipient.
    tree->setCurrentIndex(tree->listModel().IndexOf(Peer(2)));
    ASSERT_TRUE(tree->RunUserCommand("MesajPrivat1"));
    TFormMesajTrimis* window = LastSendWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(Ticked(*window), QStringList{"PC2"});
    // Another request for a node brings the open window forward instead.
    ASSERT_TRUE(tree->RunUserCommand("MesajPrivat1"));
    EXPECT_EQ(windows.SendWindows().size(), 1);
    window->close();

    // The group: every member ticked.
    const QModelIndex group = tree->listModel().index(0, 0);
    tree->setCurrentIndex(group);
    UserMenu& menu = tree->userMenu();
    // The menu is built for a given node, so it is rebuilt before an item is fetched and
    // triggered.
    menu.Rebuild(tree->FocusedNode());
    menu.Item("MsgToGroup")->trigger();
    window = LastSendWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(Ticked(*window).size(), 4);
    window->close();

    // Checked users and everybody, from the menu of no row.
    core.users().GroupCommands().SetChecked(Peer(3), true);
    menu.Rebuild(nullptr);
    menu.Item("MesageSel")->trigger();
    ASSERT_TRUE(LastSendWindow());
    EXPECT_EQ(Ticked(*LastSendWindow()), QStringList{"PC3"});
    LastSendWindow()->close();
    menu.Item("MesageAll")->trigger();
    ASSERT_TRUE(LastSendWindow());
    EXPECT_EQ(Ticked(*LastSendWindow()).size(), 4);
    LastSendWindow()->close();

    // With SendPrivateText the input line takes the /msg line.
    core.settings().SetSetting(kSendPrivateText, true);
    tree->setCurrentIndex(tree->listModel().IndexOf(Peer(2)));
    ASSERT_TRUE(tree->RunUserCommand("MesajPrivat1"));
    EXPECT_TRUE(windows.SendWindows().isEmpty());
    // This path writes the display name, whereas the reply button writes the nick.
    EXPECT_EQ(form.Memo1()->toPlainText(), "/msg \"" + Peer(2)->displayName + "\" ");
}

TEST_F(PmWindows, ADoubleClickOnAUserOrASingleClickWhenSetOpensTheSendWindow) {
    UserTree* tree = form.Users();
    const QModelIndex row = tree->listModel().IndexOf(Peer(3));
    ASSERT_TRUE(row.isValid());
    // visualRect gives viewport coordinates, and a row scrolled out of view would put the click
    // outside the visible area.
    tree->scrollTo(row);
    const QPoint at = tree->visualRect(row).center();
    struct Case {
        bool singleClickSetting, doubleClick, opens;
    };
    // The middle case is the counterpart of the last: the same single click opens nothing until
    // the setting is on.
    const Case cases[] = {{false, true, true}, {false, false, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.singleClickSetting << c.doubleClick);
        core.settings().SetSetting(SettingId::SingleClick, c.singleClickSetting);
        if (c.doubleClick)
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(windows.SendWindows().size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(Ticked(*LastSendWindow()), QStringList{"PC3"});
            // Closed before the next round, because the counts of 0 and 1 assume that no window is
            // open.
            LastSendWindow()->close();
        }
    }
}

} // namespace
