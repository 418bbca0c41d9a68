#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/privatemessagewindows.h"
#include "ui/tformmesajtrimis.h"
#include "ui/tuserinfoform.h"
#include "ui/userinfowindows.h"
#include "ui/usermenu.h"
#include "ui/usertree.h"
#include "ui/velkmainform.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Return goes without a modifier because that is the key that sends; with Ctrl it would break the
// line in the input box instead.
void Type(QWidget* box, const QString& text) {
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The top rows of the model are the groups, so only their children are counted and an empty group
// adds nothing.
int RowsBelowGroups(QAbstractItemModel* model) {
    int users = 0;
    for (int g = 0; g < model->rowCount(); ++g)
        users += model->rowCount(model->index(g, 0));
    return users;
}

TEST(MainForm, TwoWindowsChatOnMainAndInAChannelThroughTheirWidgets) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    // The count includes the peer itself, so 2 means that it has heard of the other one.
    ASSERT_TRUE(WaitFor([&] { return net[1].core->users().UserCount() == 2; }));
    TVELKMainForm a(*net[0].core), b(*net[1].core);
    a.show();
    b.show();
    auto* bUsers = qobject_cast<QTreeView*>(b.UserTreeWidget());
    ASSERT_TRUE(bUsers);
    EXPECT_EQ(RowsBelowGroups(bUsers->model()), 2);

    Type(a.Memo1(), "salut din fereastra");
    EXPECT_TRUE(a.Memo1()->toPlainText().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return b.PageView(0)->toPlainText().contains("salut din fereastra"); }));

    net[0].clock.Advance(2000);
    Type(a.Memo1(), "/join games");
    Type(b.Memo1(), "/join games");
    // The main page and the board take indexes 0 and 1, which makes the joined channel the third
    // page, at index 2.
    ASSERT_EQ(a.MainPageControl()->count(), 3);
    ASSERT_EQ(b.MainPageControl()->currentIndex(), 2);
    EXPECT_EQ(b.MainPageControl()->tabText(2), QString("#games"));
    ASSERT_TRUE(net.Settle());
    Type(a.Memo1(), "in canal");
    ASSERT_TRUE(WaitFor([&] { return b.PageView(2)->toPlainText().contains("in canal"); }));
    // This absence means something only because the line has already arrived on page 2 by now.
    EXPECT_FALSE(b.PageView(0)->toPlainText().contains("in canal"));

    // Ctrl+F4 closes the channel page, Ctrl+Tab wraps round the pages.
    QTest::keyClick(b.Memo1(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(b.MainPageControl()->count(), 2);
    // Page 1 is the last of the two that remain, so one step forward has to wrap to 0.
    b.MainPageControl()->setCurrentIndex(1);
    QTest::keyClick(b.Memo1(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(b.MainPageControl()->currentIndex(), 0);
}

TEST(MainForm, APrivateMessageFromTheUserMenuGoesOutThroughTheSendWindowAndIsConfirmed) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[1].core->users().UserCount() == 2; }));
    TVELKMainForm a(*net[0].core), b(*net[1].core);
    a.show();
    b.show();

    // The menu item opens the send window with the user ticked; Enter sends and closes it.
    b.Users()->userMenu().Rebuild(net[1].core->users().FindUser("PC0"));
    b.Users()->userMenu().Item("MesajPrivat1")->trigger();
    const QList<TFormMesajTrimis*> open = b.MessageWindows()->SendWindows();
    ASSERT_EQ(open.size(), 1);
    Type(open[0]->memSendText(), "[b]salut[/b]");
    EXPECT_TRUE(b.MessageWindows()->SendWindows().isEmpty());
    // The name is followed directly by the word, which shows that the [b] tags became formatting
    // and did not stay in the text.
    ASSERT_TRUE(WaitFor([&] { return a.PageView(0)->toPlainText().contains("[PC1] salut"); }));
    ASSERT_TRUE(WaitFor([&] { return b.PageView(0)->toPlainText().contains("PC0 a primit mesajul."); }));
    EXPECT_TRUE(b.PageView(0)->toPlainText().contains("Mesaj--> [ PC0 ] : salut"));
}

struct OneWindow : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    // The form is declared after the network and the core it refers to: members are destroyed in
    // reverse order, so the window goes first.
    TVELKMainForm form{core};
    void SetUp() override { form.show(); }
};

TEST_F(OneWindow, ThePageViewDropsItsOldestLinesWithTheCore) {
    core.settings().SetSetting(SettingId::KeepMaxChatLines, 10);
    // The "-end" suffix keeps one number from matching inside another, as "line-1" would in
    // "line-15". Of the 15 lines the limit of 10 leaves 6 to 15.
    for (int i = 1; i <= 15; ++i)
        core.pages().AppendLine(QStringLiteral("line-%1-end").arg(i), 0, QString(), ChatPages::System);
    ChatPageView* view = form.PageView(0);
    EXPECT_EQ(view->LineCount(), 10);
    const QString text = view->toPlainText();
    EXPECT_FALSE(text.contains("line-5-end"));
    EXPECT_TRUE(text.contains("line-6-end") && text.contains("line-15-end"));
    EXPECT_TRUE(text.contains("Bun venit")); // the header stays

    // A burst after that: the cuts at the front and the new lines at the end go in together.
    for (int i = 16; i <= 18; ++i)
        core.pages().AppendLine(QStringLiteral("line-%1-end").arg(i), 0, QString(), ChatPages::System);
    EXPECT_EQ(view->LineCount(), 10);
    const QString later = view->toPlainText();
    EXPECT_FALSE(later.contains("line-8-end"));
    EXPECT_TRUE(later.contains("line-9-end") && later.contains("line-18-end"));
    EXPECT_LT(later.indexOf("line-9-end"), later.indexOf("line-18-end"));
    EXPECT_TRUE(later.contains("Bun venit"));
}

TEST_F(OneWindow, FormattingKeysAndLinkClicksEditTheInput) {
    InputBox* memo = form.Memo1();
    memo->setFocus();
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(memo, "y");
    QTest::keyClick(memo, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QString("x[B]y[/B]"));

    // Ctrl+Enter breaks the line; the core counts it as CR LF.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, "z");
    EXPECT_EQ(memo->CoreInput().text, QString("x[B]y[/B]\r\nz"));
    // The first line has 9 characters, CR LF brings the count to 11 and "z" to 12, so the caret is
    // at the very end.
    EXPECT_EQ(memo->CoreInput().caret, 12);

    // A click on a user's link with Shift held puts the name and a colon in front of what is
    // already typed.
    Q_EMIT form.PageView(0)->linkClicked("#velkchat:#userclick:Ana", Qt::ShiftModifier);
    EXPECT_EQ(memo->CoreInput().text, QString("Ana: x[B]y[/B]\r\nz"));
}

TEST_F(OneWindow, PicturesNamedByChatTextAreOnlyRegularFilesAndNeverBlock) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("trap");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A view
    // that tried it on the window's thread would hang the test.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString picture = dir.filePath("pic.png");
    QImage red(7, 5, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    // The good picture comes last, so the three bad names before it must not keep it from being
    // loaded. Reading /dev/zero would never come to an end.
    const QString html = "<img src=\"" + fifo + "\"><img src=\"/dev/zero\"><img src=\"/proc/self/mem\">" +
                         "<img src=\"" + picture + "\">";
    core.pages().AppendHtml(html, 0);
    ChatPageView* view = form.PageView(0);
    const auto shown = [view](const QString& path) {
        return view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>().size();
    };
    // The window stays responsive; a regular picture arrives a moment later, the rest never.
    ASSERT_TRUE(WaitFor([&] { return shown(picture) == QSize(7, 5); }));
    // A name that is refused still has an image resource, of 1 x 1 pixel, which the 7 x 5 picture
    // cannot be confused with.
    EXPECT_EQ(shown(fifo), QSize(1, 1));
    EXPECT_EQ(shown("/dev/zero"), QSize(1, 1));
    EXPECT_EQ(shown("/proc/self/mem"), QSize(1, 1));
}

} // namespace

namespace {

TEST_F(OneWindow, AltSOpensTheSmileyWindowForTheInputBox) {
    QDir().mkpath(core.SmileDir());
    for (const QFileInfo& file : QDir(VELK_SOURCE_DIR "/data/Smile").entryInfoList(QDir::Files))
        QFile::copy(file.filePath(), core.SmileDir() + file.fileName());
    // The files must be in the core's own folder before this call, as the codes are read from
    // there; without codes the test would have nothing to show.
    core.smileys().LoadSmileys();
    ASSERT_FALSE(core.smileys().Codes().IsEmpty());
    QTest::keyClick(form.Memo1(), Qt::Key_S, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    EXPECT_STREQ(popup->metaObject()->className(), "TFormSmile");
    popup->close();
}

} // namespace

namespace {

TEST(MainForm, AnInvitationIsAnsweredByItsLinkOnce) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[0].core->users().UserCount() == 2; }));
    TVELKMainForm b(*net[1].core);
    b.show();
    const int games = net[0].core->channels().JoinChannel("games", true);
    // The user found is used without a null check, which the wait for two known users above makes
    // possible.
    net[0].core->channels().InviteToChannel(net[0].core->users().FindUser("PC1")->replyAddress, games);
    ChatPageView* main = b.PageView(0);
    ASSERT_TRUE(WaitFor([&] { return main->toHtml().contains(ChatPageView::kButtonLink); }));
    EXPECT_TRUE(main->toPlainText().contains("Yes") && main->toPlainText().contains("No"));

    // Button numbers run on through the page, two for each invitation with Yes first: 0 and 1
    // belong to this one, 2 and 3 to the next.
    Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(1))); // No
    Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(0))); // Yes, too late
    // Two pages are the main page and the board, so the late Yes has joined nothing. The answered
    // invitation has also lost its links.
    EXPECT_EQ(net[1].core->pages().Count(), 2);
    EXPECT_FALSE(main->toHtml().contains(ChatPageView::kButtonLink));

    // The next invitation asks again, and Yes joins.
    net[0].core->channels().InviteToChannel(net[0].core->users().FindUser("PC1")->replyAddress, games);
    ASSERT_TRUE(WaitFor([&] { return main->toHtml().contains(ChatPageView::kButtonLink); }));
    Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(2)));
    EXPECT_EQ(net[1].core->pages().Page(net[1].core->pages().ActivePage()).key, QString("#games"));
}

} // namespace

namespace {

// The core's active page is the one the window shows: closing a page never lets the tab control pick a
// neighbour behind the core's back (the board's neighbour would publish the next line as a board entry).
TEST_F(OneWindow, ClosingTheLastChannelLeavesMainActiveAndTheNextLineGoesThere) {
    Type(form.Memo1(), "/join games");
    ASSERT_EQ(form.MainPageControl()->count(), 3);
    ASSERT_EQ(core.pages().ActivePage(), 2);
    ASSERT_TRUE(net.Settle());
    // Counts the payloads recorded for this peer that begin with the board's prefix; each match
    // adds 1.
    const auto boardPayloads = [this] {
        int count = 0;
        for (const QByteArray& payload : net[0].payloads)
            count += payload.startsWith("BORD");
        return count;
    };
    // Taken after the network has settled, so board traffic from the start or the join is already
    // in the number and only the line typed later could raise it.
    const int boardBefore = boardPayloads();

    QTest::keyClick(form.Memo1(), Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(form.MainPageControl()->count(), 2);
    EXPECT_EQ(core.pages().ActivePage(), ChatPages::kMain);
    EXPECT_EQ(form.MainPageControl()->currentIndex(), ChatPages::kMain);

    net[0].clock.Advance(2000);
    Type(form.Memo1(), "dupa inchidere");
    ASSERT_TRUE(WaitFor([&] { return form.PageView(0)->toPlainText().contains("dupa inchidere"); }));
    // The line may show in the window before all its traffic is through; settling first lets a
    // wrongly sent board entry be counted.
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(boardPayloads(), boardBefore);
    EXPECT_EQ(core.pages().ActivePage(), ChatPages::kMain);
}

} // namespace

namespace {

// The user is looking while any window of the program has the focus and the main window is up: another
// window of the program in front (one with its own taskbar button, like a message window) is no reason to
// tell the peers otherwise.
TEST_F(OneWindow, LookingAtAnyWindowOfTheProgramCountsAsLooking) {
    form.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(core.localUser().ZzzzDigit(), QString("0"));
    ASSERT_TRUE(net.Settle());
    // Such a message may have gone out before the window became active, so the count is compared
    // with this one and not with zero.
    const int away = net[0].Count("COMD/ZZZZ1");

    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Makes sure that the focus really has moved to the dialog; otherwise the checks below would
    // pass without testing anything.
    ASSERT_FALSE(form.isActiveWindow());
    EXPECT_EQ(core.localUser().ZzzzDigit(), QString("0"));
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(net[0].Count("COMD/ZZZZ1"), away);
    dialog.hide();

    // The main window out of sight: not looking, whatever has the focus.
    form.HideMainWindow();
    EXPECT_EQ(core.localUser().ZzzzDigit(), QString("1"));
}

} // namespace

namespace {

// Exit ends the program even while a window that keeps itself on close is open (a user's information
// window minimises instead of closing).
TEST(MainForm, ExitEndsTheEventLoopWithAnInformationWindowOpen) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[1].core->users().UserCount() == 2; }));
    ChatCore& core = *net[1].core;
    TVELKMainForm form(core);
    form.show();
    core.presence().InfoRequest(*core.users().FindUser("PC0"));
    ASSERT_TRUE(WaitFor(
        [&] { return form.InfoWindows()->Window("PC0") && form.InfoWindows()->Window("PC0")->isVisible(); }));

    QTimer::singleShot(0, &core, [&core] { core.ExitChat(); });
    QTimer guard; // never fires when it works; gone with the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
