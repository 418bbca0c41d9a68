#include "chat/chataddress.h"
#include "net/sender.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"
#include "ui/chatpageview.h"
#include "ui/velkmainform.h"

#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <gtest/gtest.h>

namespace {

// A smiley of two frames, red then blue, 3 x 3 pixels, repeating.
const unsigned char kAnimatedGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x03, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
    0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x02, 0x03, 0x84, 0x7f, 0x05, 0x00, 0x21, 0xf9,
    0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x80,
    0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x03, 0x84, 0x7f, 0x05, 0x00, 0x3b};

struct MainFormPages : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    Settings& settings = core.settings();
    Sender ana{"Ana", "PC9", "ana", "127.0.0.9", "127.0.0.9"};

    // The colour of a picture the page shows, at its first pixel.
    static QColor Shown(ChatPageView* view, const QUrl& name) {
        const QVariant resource = view->document()->resource(QTextDocument::ImageResource, name);
        const QImage image = resource.userType() == QMetaType::QPixmap ? resource.value<QPixmap>().toImage()
                                                                       : resource.value<QImage>();
        return image.isNull() ? QColor() : image.pixelColor(0, 0);
    }
    // The targets of the links a page shows now.
    static QStringList Links(ChatPageView* view) {
        QStringList links;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    links << it.fragment().charFormat().anchorHref();
        return links;
    }
};

TEST_F(MainFormPages, PagesTakeTheirLookFromTheSettingsReadAfterTheWindowWasBuilt) {
    TVELKMainForm form(core);
    form.show();
    settings.SetSetting(SettingId::FontColor1 + 8, 0x00FFFF); // red and green: yellow
    Q_EMIT core.windowSettingsLoaded();
    core.channels().JoinChannel("games", false); // a page made afterwards looks the same
    for (const int page : {ChatPages::kMain, 2}) {
        ChatPageView* view = form.PageView(page);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->palette().color(QPalette::Base), QColor(Qt::yellow)) << page;
        EXPECT_EQ(view->font().family(), QString("Tahoma"));
        // The margins hold for the page as first built and once it is cleared.
        for (int round = 0; round < 2; ++round) {
            const QTextFrameFormat margins = view->document()->rootFrame()->frameFormat();
            EXPECT_EQ(margins.topMargin(), 3) << page << round;
            EXPECT_EQ(margins.bottomMargin(), 3);
            EXPECT_EQ(margins.leftMargin(), 5);
            EXPECT_EQ(margins.rightMargin(), 5);
            core.pages().ClearPage(page);
        }
    }
}

TEST_F(MainFormPages, SmileysMoveWhenTheSettingSaysSo) {
    QFile gif(core.SmileDir() + "wave.gif");
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(reinterpret_cast<const char*>(kAnimatedGif), sizeof kAnimatedGif);
    gif.close();
    const QString source = "file://" + core.SmileDir() + "wave.gif";

    settings.SetSetting(SettingId::ShowAnimatedSmile, false);
    TVELKMainForm form(core);
    form.show();
    ChatPageView* view = form.PageView(ChatPages::kMain);
    core.pages().AppendHtml("<img src=\"" + source + "\" align=\"Middle\"> hello<br>", ChatPages::kMain);
    view->Flush();
    ASSERT_TRUE(WaitFor([&] { return view->toPlainText().contains("hello"); }));
    EXPECT_EQ(Shown(view, QUrl(source)), QColor(Qt::red)); // the first frame, still
    EXPECT_EQ(view->Animations(), 0);

    // Switched on (the settings read): the smiley shown so far moves.
    settings.SetSetting(SettingId::ShowAnimatedSmile, true);
    Q_EMIT core.windowSettingsLoaded();
    ASSERT_TRUE(WaitFor([&] { return Shown(view, QUrl(source)) == QColor(Qt::blue); }));
    ASSERT_TRUE(WaitFor([&] { return Shown(view, QUrl(source)) == QColor(Qt::red); }));
    EXPECT_EQ(view->Animations(), 1);
    // A page out of sight stands still.
    view->hide();
    EXPECT_EQ(view->Animations(), 0);
    view->show();
    EXPECT_EQ(view->Animations(), 1);

    settings.SetSetting(SettingId::ShowAnimatedSmile, false);
    Q_EMIT core.windowSettingsLoaded();
    EXPECT_EQ(view->Animations(), 0);
}

// An invitation's answer carries the channel name and the password exactly as the inviter's page has them:
// Yes joins that channel, with that password.
TEST_F(MainFormPages, YesJoinsTheInvitedChannelWithItsExactNameAndPassword) {
    TVELKMainForm form(core);
    form.show();
    ChatPageView* main = form.PageView(ChatPages::kMain);
    struct Case {
        QString name;
        QString password;
    };
    const Case cases[] = {
        {"#a  b", ""},
        {"@two  blanks", "p  q"},
        {"#\u00e0", ""},                      // "à": its UTF-8 holds the byte 0xA0
        {"@\u0160", "\u0160"},                // "Š" likewise
        {"@\u0420", "\u0420 \u00e0"},         // "Р" too
        {"#&lt;", ""},                        // looks like an entity
        {"@&amp;", "&lt;x&gt; &quot;'\"<>&"}, // and the characters escaping is for
    };
    int buttons = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        core.channels().OnInvite(ana, CountedName(c.name.toUtf8()) + CountedName(c.password.toUtf8()));
        main->Flush();
        Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(buttons))); // Yes
        buttons += 2;
        const int page = core.pages().IndexOfKey(c.name);
        if (page <= ChatPages::kBoard) {
            ADD_FAILURE() << "not joined";
            continue;
        }
        EXPECT_EQ(core.pages().ActivePage(), page);
        EXPECT_EQ(core.pages().Page(page).password.toStdString(), c.password.toStdString());
        core.pages().ClosePage(page);
    }
}

// Form buttons come from the program's own invitations only: the input elements of other HTML (a plugin's)
// are not made clickable, not even when a page is built again from the core's lines.
TEST_F(MainFormPages, OnlyTheProgramsOwnInvitationsOfferButtons) {
    // A valid answer, were it clickable: Yes to "#trap".
    const QString foreign = "<input type=\"button\" value=\"Yes\" OnClick=\"1INVITE5" + QString(QChar(0x80)) +
                            "#trap0" + QChar(0x80) + "\" >";
    core.pages().AppendHtml(foreign, ChatPages::kMain);
    core.channels().OnInvite(ana, CountedName("#real") + CountedName(""));
    core.pages().AppendHtml(foreign, ChatPages::kMain);

    TVELKMainForm form(core); // built from the lines the core holds
    ChatPageView* main = form.PageView(ChatPages::kMain);
    QSignalSpy answered(main, &ChatPageView::buttonClicked);
    main->Flush();
    QStringList buttons;
    for (const QString& link : Links(main))
        if (link.startsWith(ChatPageView::kButtonLink))
            buttons << link;
    ASSERT_EQ(buttons.size(), 2); // the invitation's Yes and No, each one link
    EXPECT_EQ(buttons[0], main->ButtonLink(0));
    EXPECT_EQ(buttons[1], main->ButtonLink(1));

    // Lines appended while the window is up: the same.
    core.pages().AppendHtml(foreign, ChatPages::kMain);
    main->Flush();
    EXPECT_EQ(Links(main).filter(ChatPageView::kButtonLink).size(), 2);
    Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(2)));
    EXPECT_EQ(answered.size(), 0);
    EXPECT_EQ(core.pages().IndexOfKey("#trap"), -1);

    Q_EMIT main->anchorClicked(QUrl(main->ButtonLink(0)));
    ASSERT_EQ(answered.size(), 1);
    EXPECT_GT(core.pages().IndexOfKey("#real"), ChatPages::kBoard);
}

} // namespace
