/*
 * Checks how an incoming private message becomes the description of a window: its position,
 * caption, HTML body and whether it opens minimised. The position and caption tests call static
 * functions with plain values, while the others share a fixture whose one-peer network supplies
 * the settings, the renderer and the message builder. Those tests write settings first and build
 * or read afterwards, because the result reflects the settings at the time of the call.
 */
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "messages/privatemessages.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"

#include <gtest/gtest.h>

namespace {

// Each axis shifts by 20 pixels per open window and wraps on its own. With x 690 and three windows
// open, 690 + 60 + 300 = 1050 passes the right edge at 1000, so x becomes 0. With y 590, 590 + 60
// + 200 = 850 passes the bottom at 800, so y becomes 0 too.
TEST(ReceivedMessage, WindowsStackTwentyPixelsApartAndWrapToTheWorkAreasEdges) {
    const QRect work(0, 0, 1000, 800);
    struct Case {
        QRect stored;
        int open;
        QRect place;
    };
    const Case cases[] = {
        {{100, 100, 300, 200}, 1, {120, 120, 300, 200}},
        {{100, 100, 300, 200}, 2, {140, 140, 300, 200}},
        // Exactly reaching the right edge still fits; one pixel more goes to the left edge.
        {{680, 100, 300, 200}, 1, {700, 120, 300, 200}},
        {{681, 100, 300, 200}, 1, {0, 120, 300, 200}},
        {{100, 590, 300, 200}, 1, {120, 0, 300, 200}},
        {{690, 590, 300, 200}, 3, {0, 0, 300, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceivedMessage::Place(c.stored, c.open, work), c.place) << c.stored.x() << "," << c.open;
    // A work area that does not start at the origin.
    EXPECT_EQ(ReceivedMessage::Place({900, 100, 300, 200}, 1, {50, 30, 1000, 800}), QRect(50, 120, 300, 200));
}

TEST(ReceivedMessage, CaptionsNameTheSenderAsTheKindSays) {
    const Catalogue texts(Catalogue::Which::ReceivedMessageWindow);
    EXPECT_EQ(ReceivedMessage::Caption(texts, ReceivedMessage::Private, "ana", "PC-ana"),
              "Mesaj Privat de la ana {PC-ana}");
    // The Messenger caption leaves out the computer name although it is passed in. The two spaces
    // before the nick come from the catalogue text.
    EXPECT_EQ(ReceivedMessage::Caption(texts, ReceivedMessage::Messenger, "ana", "PC-ana"),
              "Mesaj Messenger de la  ana");
}

struct ReceivedWindow : ::testing::Test {
    // Must stay the first member: the references below are initialised in declaration order and
    // point into this network.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    PrivateMessages& pm = core.privateMessages();
};

TEST_F(ReceivedWindow, TheBodyIsTheTimeInFontOneAndTheRenderedTextInFontFour) {
    Settings& s = core.settings();
    s.SetSetting(SettingId::FontName1, "Tahoma");
    s.SetSetting(SettingId::FontSize1, "10");
    s.SetSetting(SettingId::FontColor1, 0x0000FF); // red is the lowest byte
    // Adding 3 to the first font's setting numbers reaches the fourth font.
    s.SetSetting(SettingId::FontName1 + 3, "Arial");
    s.SetSetting(SettingId::FontSize1 + 3, "9");
    s.SetSetting(SettingId::FontColor1 + 3, 0xFF0000);
    s.SetSetting(SettingId::FontColor1 + 8, 0x123456);
    const QString text = "<script>x</script>[b]bold[/b]\r\nline two";
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));

    const ReceivedMessage m =
        pm.BuildReceivedMessage(Sender{"ana", "PC-ana", "logon-ana", "10.0.0.7", "10.0.0.7"}, text, time, 1);

    MarkupRenderer& r = core.renderer();
    // The page is compared character for character, so double spaces and line ends count. The time
    // and text go through the same renderer here, so this pins the frame around them, not the
    // markup output itself.
    EXPECT_EQ(m.html, "<html>\r\n"
                      "<div align=\"center\"><font face=\"Tahoma\"  size=\"10\" color=\"#FF0000\">\r\n" +
                          r.RenderMarkup("Mesaj primit la 03.04.2026 05:06:07", false) +
                          "\r\n</div></font><hr>\r\n"
                          "<font face=\"Arial\"  size=\"9\" color=\"#0000FF\">\r\n" +
                          r.RenderMarkup(text, false) + "</html>");
    // What the peer wrote reaches the page only through the renderer.
    EXPECT_FALSE(m.html.contains("<script>"));

    // Font settings from a hand-edited file stay inside their attributes.
    for (const int id :
         {SettingId::FontName1, SettingId::FontSize1, SettingId::FontName1 + 3, SettingId::FontSize1 + 3})
        s.SetSetting(id, "x\"><i>hostile</i>");
    // A second message is built from the altered settings. The earlier one keeps its own values,
    // so the checks on it below still concern the first fonts.
    const QString hostile =
        pm.BuildReceivedMessage(Sender{"ana", "PC-ana", "logon-ana", "10.0.0.7", "10.0.0.7"}, "hi", time, 1)
            .html;
    EXPECT_FALSE(hostile.contains("<i>hostile")) << hostile.toStdString();
    EXPECT_TRUE(m.html.contains("&lt;script&gt;"));
    EXPECT_EQ(m.caption, "Mesaj Privat de la ana {PC-ana}");
    // The background is the raw setting number, without the byte reordering that font colours get
    // in the HTML.
    EXPECT_EQ(m.background, 0x123456);
    EXPECT_TRUE(m.showReplyButtons);
    // Lines returns the text as sent, tags included, split at the line break.
    EXPECT_EQ(m.Lines(), (QStringList{"<script>x</script>[b]bold[/b]", "line two"}));
    EXPECT_EQ(m.logon, "logon-ana");
    EXPECT_EQ(m.sourceIp, "10.0.0.7");

    // The last argument selects the kind, here 2 for Messenger. This sender has neither logon nor
    // IP address.
    const ReceivedMessage messenger =
        pm.BuildReceivedMessage(Sender{"ana", "PC-ana", {}, {}, "PC-ana"}, "x", time, 2);
    EXPECT_EQ(messenger.caption, "Mesaj Messenger de la  ana");
    EXPECT_FALSE(messenger.showReplyButtons);
}

// OldMode holds the mode as text, and the modes' switches lie ten numbers apart. Only 1821 is on
// at first, so true for "2" alone shows the lookup follows the mode. "9" matches none of the three
// and gives false.
TEST_F(ReceivedWindow, AWindowStartsMinimisedByTheCurrentModesSecondOption) {
    Settings& s = core.settings();
    s.SetSetting(1811, false); // AVLB/Option2
    s.SetSetting(1821, true);  // BUSY/Option2
    s.SetSetting(1831, false); // AWAY/Option2
    struct Case {
        QString oldMode;
        bool minimised;
    };
    const Case cases[] = {{"1", false}, {"2", true}, {"3", false}, {"9", false}};
    for (const Case& c : cases) {
        s.SetSetting(SettingId::OldMode, c.oldMode);
        EXPECT_EQ(ReceivedMessage::StartsMinimised(s), c.minimised) << c.oldMode.toStdString();
    }
    s.SetSetting(SettingId::OldMode, "1");
    // The builder has to carry the same answer into the message it returns.
    s.SetSetting(1811, true); // AVLB/Option2
    EXPECT_TRUE(pm.BuildReceivedMessage(Sender{"a", "b", "c", "d", "e"}, "x", {}, 1).startMinimised);
}

TEST_F(ReceivedWindow, TheStoredPlaceIsReadFromItsFourSettings) {
    Settings& s = core.settings();
    // Top comes before Left in the numbering, but QRect takes x first, so 11 ends up second. Four
    // different values expose any swap.
    s.SetSetting(400, 11); // Top
    s.SetSetting(401, 22); // Left
    s.SetSetting(402, 333);
    s.SetSetting(403, 444);
    EXPECT_EQ(ReceivedMessage::StoredPlace(s), QRect(22, 11, 333, 444));
}

} // namespace
