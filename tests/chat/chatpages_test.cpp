/*
 * Checks ChatPages without a network: text and addressed datagrams go in, and the tests look at
 * the stored document, the line counts and the signals sent out. A line is turned into HTML by the
 * renderer, kept on its page together with its kind, and announced through lineAppended, which the
 * fixture records. Further tests cover which page an address reaches, the limits on lines and
 * pages, the escaping of names and settings, and the order of signals when a page closes. Indexes
 * 0 and 1 are the fixed pages, so added pages start at 2.
 */
#include "app/clock.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

struct PagesFixture : ::testing::Test {
    // The time shows both parts of the stamp format: hours are padded to two digits and the 30
    // seconds are left out, giving [09:07].
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 7, 30))};
    Settings settings{clock};
    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/nonexistent/")};
    // Collects what the pages would send, as type, space and payload. It is declared before pages,
    // whose callback writes into it.
    QList<QByteArray> sent;
    ChatPages pages{settings, catalogue, clock, renderer,
                    [this](const QByteArray& t, const QByteArray& p) { sent << t + " " + p; }};
    QStringList html;
    Sender ana{"Ana", "PC1", "ana", "10.0.0.1", "10.0.0.1"};

    void SetUp() override {
        // Pages and renderer each ask for the own nick through a source of their own, so both have
        // to be set to the same name.
        pages.ownNick = [] { return QStringLiteral("Me"); };
        renderer.SetOwnNickSource([] { return QStringLiteral("Me"); });
        pages.CreateFixedPages();
        // Connected after the fixed pages are created, so html holds only what a test itself
        // causes.
        QObject::connect(&pages, &ChatPages::lineAppended,
                         [this](int, int, const QString&, const QString&, const QString& h) { html << h; });
    }
};

TEST_F(PagesFixture, LinesCarryFontTimeStampAndDelimiterByKind) {
    pages.AppendLine("hi", 0, QString(), ChatPages::Own);
    // The table is the message delimiter, which is on by default; with the setting off, the line
    // begins directly with its font tag.
    EXPECT_TRUE(
        html.last().startsWith("<table width=\"100%\" height=1 border=\"0\" cellpadding=0 cellspacing=0>"));
    EXPECT_TRUE(html.last().contains(
        "<font  face=\"Tahoma\" charst=\"238\"  size=\"8\"  color=\"#000080\">[09:07] hi"))
        << html.last().toStdString();

    settings.SetSetting(SettingId::ShowTimeN, false);
    settings.SetSetting(SettingId::ShowMessageDelimiter, false);
    pages.AppendLine("hi", 0, QString(), ChatPages::Received);
    EXPECT_TRUE(
        html.last().startsWith("<font  face=\"Tahoma\" charst=\"238\"  size=\"8\"  color=\"#000000\">hi"))
        << html.last().toStdString();
    // System lines keep their time stamp although ShowTimeN has just been turned off: the setting
    // affects chat lines only.
    pages.AppendLine("sys", 0, QString(), ChatPages::System);
    EXPECT_TRUE(html.last().contains("color=\"#FF0000\">[09:07] sys")) << html.last().toStdString();
    pages.AppendLine("[HR]", 0, QString(), ChatPages::Raw);
    EXPECT_FALSE(html.last().contains("[09:07]"));
    pages.AppendLine("", 0, QString(), ChatPages::System);
    pages.AppendLine("x", 9, QString(), ChatPages::System);
    // Four lines out of six calls: own, received, system and raw. The empty text and the page that
    // does not exist add nothing and raise no signal.
    EXPECT_EQ(html.size(), 4);
}

TEST_F(PagesFixture, TheLineLimitDropsWholeOldestLinesOnly) {
    settings.SetSetting(SettingId::KeepMaxChatLines, 10);
    pages.ClearPage(0);
    // The space after the number matters: without it, "line1" would also be found in "line10" and
    // "line11", and the check that the first line is gone could not pass.
    for (int i = 1; i <= 11; ++i)
        pages.AppendLine(QStringLiteral("line%1 ").arg(i), 0, QString(), ChatPages::System);
    EXPECT_EQ(pages.LineCount(0), 10);
    EXPECT_FALSE(pages.Document(0).contains("line1 "));
    EXPECT_TRUE(pages.Document(0).contains("line11 "));
    EXPECT_TRUE(pages.Document(0).contains("Bun venit in")); // the header stays

    // Zero lifts the setting's limit: the 10 lines already there and 600 new ones make 610.
    settings.SetSetting(SettingId::KeepMaxChatLines, 0);
    for (int i = 0; i < 600; ++i)
        pages.AppendLine("more", 0, QString(), ChatPages::System);
    EXPECT_EQ(pages.LineCount(0), 610);
    pages.ClearPage(0);
    EXPECT_EQ(pages.LineCount(0), 0);
    // Clearing leaves the page's header in the document, yet the count is 0, so on #Main the
    // header is not a line and cannot be dropped by the limit.
    EXPECT_TRUE(pages.Document(0).startsWith("<html><div align=\"center\">"));
}

TEST_F(PagesFixture, ChatLinesNameTheSenderAndActionsDropTheAngleBrackets) {
    // The leading 0 addresses #Main; 2 and 3, used further on, address open and password channels.
    // The result is 1 when the line was shown and 0 when no page took it.
    EXPECT_EQ(pages.ShowChatLine(ana, "0hello", "Ana", false), 1);
    EXPECT_TRUE(html.last().contains("&lt;<a href=\"#velkchat:#userclick:Ana\"><font color=\"#000000\">Ana"))
        << html.last().toStdString();
    // The same call recognises "/me" in the text and switches to the starred form, without the
    // angle brackets around the name.
    pages.ShowChatLine(ana, "0/me waves", "Ana", false);
    EXPECT_TRUE(html.last().contains(" <B>*Ana")) << html.last().toStdString();
    EXPECT_FALSE(html.last().contains("&lt;"));
    EXPECT_TRUE(html.last().contains(" waves"));
    pages.ShowChatLine(ana, "0mine", "Me", true);
    // Our own name is bold and never a link.
    EXPECT_TRUE(html.last().contains("&lt;<b>Me</b>")) << html.last().toStdString();
    EXPECT_FALSE(html.last().contains("userclick"));
}

TEST_F(PagesFixture, ChannelLinesReachOnlyPeersWithThePageAndTheRightPassword) {
    // The counted form spelled out by hand: length, separator, name. Other tests get it from
    // CountedName.
    const QByteArray games = QByteArray("5") + kSep + "games";
    EXPECT_EQ(pages.ShowChatLine(ana, "2" + games + "hi", "Ana", false), 0);
    pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
    const QByteArray channel = "2" + CountedName("#games");
    EXPECT_EQ(pages.ShowChatLine(ana, channel + "hi all", "Ana", false), 1);
    EXPECT_TRUE(html.last().contains("hi all"));

    const int team = pages.AddPage("@team", "@team", "secret", TChannelData::PasswordChannel);
    const QByteArray address = "3" + CountedName("@team");
    // The sealed text repeats the channel's name before the message, so opening it yields both.
    EXPECT_EQ(
        pages.ShowChatLine(ana, address + SealEnvelope("@team" + QByteArray("psst"), "secret"), "Ana", false),
        1);
    EXPECT_TRUE(html.last().contains("psst"));
    // With the wrong key the line is dropped without a trace on the page; the result 0 is the only
    // sign.
    EXPECT_EQ(pages.ShowChatLine(ana, address + SealEnvelope("@teamnope", "wrong"), "Ana", false), 0);
    EXPECT_EQ(team, 3);
}

} // namespace

namespace {

TEST_F(PagesFixture, StrangersCannotOpenPrivatePagesWithoutEnd) {
    int opened = 0;
    // Pages are keyed by address, so 1000 different ones are needed: i = 999 gives the last two
    // parts 3 and 249. A refused request returns a negative index and is not counted.
    for (int i = 0; i < 1000; ++i)
        opened += pages.OpenPrivateChat("x", QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250), false,
                                        false) >= 0;
    // The two fixed pages use up part of the limit, so only kMaxPages - 2 chats can be opened.
    EXPECT_EQ(opened, ChatPages::kMaxPages - 2);
    EXPECT_EQ(pages.Count(), ChatPages::kMaxPages);
    EXPECT_TRUE(sent.isEmpty()); // opened on the peer's request: nothing announced back
}

} // namespace

namespace {

TEST_F(PagesFixture, EveryKindOfLineCountsAgainstTheLineLimit) {
    int removed = 0;
    QObject::connect(&pages, &ChatPages::oldestLineRemoved, [&removed](int) { ++removed; });
    settings.SetSetting(SettingId::KeepMaxChatLines, 10);
    // Each invitation past the tenth pushes out one line and raises one signal, so 50 of them give
    // 40 removals.
    for (int i = 0; i < 50; ++i)
        pages.AppendHtml(QStringLiteral("<table><td>invitation %1</td></table>").arg(i), 0,
                         ChatPages::Invitation);
    EXPECT_EQ(pages.LineCount(0), 10);
    EXPECT_EQ(removed, 40);
    // Keeping all lines still keeps no more than a page can hold.
    settings.SetSetting(SettingId::KeepMaxChatLines, 0);
    for (int i = 0; i < ChatPages::kMaxPageLines + 100; ++i)
        pages.AppendHtml("<b>x</b>", 0);
    EXPECT_EQ(pages.LineCount(0), ChatPages::kMaxPageLines);
}

TEST_F(PagesFixture, TheSendersNameIsEscapedInTheLinkAndTheLog) {
    QStringList logged;
    QObject::connect(&pages, &ChatPages::logLine, [&logged](int, const QString& h) { logged << h; });
    // The name tries to close the link's attribute and to add a button like those of invitations;
    // the line breaks would also split a log line.
    const QString name = "X\"><input type=\"button\" OnClick=\"1INVITE\">\r\n<a href=\"'";
    pages.ShowChatLine(ana, "0hello", name, false);
    // The final quote is the real end of the attribute. Matching it right after the escaped name
    // shows that the whole name stayed inside the link.
    const QString expectedHref = "#velkchat:#userclick:X&quot;&gt;&lt;input type=&quot;button&quot; "
                                 "OnClick=&quot;1INVITE&quot;&gt;&#13;&#10;&lt;a href=&quot;&#039;\"";
    // The shown line and the logged one travel by different signals, so the escaping is checked on
    // both.
    for (const QString& h : {html.last(), logged.last()}) {
        EXPECT_TRUE(h.contains(expectedHref)) << h.toStdString();
        EXPECT_FALSE(h.contains("<input")) << h.toStdString();
        EXPECT_FALSE(h.contains('\r')) << h.toStdString();
    }
}

} // namespace

namespace {

TEST_F(PagesFixture, ChannelAddressesReachOnlyTheirOwnKindOfPage) {
    const int games = pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
    const int team = pages.AddPage("@team", "@team", "secret", TChannelData::PasswordChannel);
    struct Case {
        char kind;
        QByteArray name;
        int page;
    };
    // The kind and the name's prefix must agree: 2 finds #games and 3 finds @team, but not the
    // other way round. #Main cannot be reached as a channel under either kind, and an empty name
    // finds nothing.
    for (const Case& c :
         {Case{'2', "#games", games}, Case{'3', "@team", team}, Case{'2', "@team", -1},
          Case{'3', "#games", -1}, Case{'2', "#Main", -1}, Case{'3', "#Main", -1}, Case{'2', "", -1}}) {
        const std::optional<ChatAddress> address = ParseChatAddress(c.kind + CountedName(c.name));
        // Even an empty name parses. Rejecting it is left to Resolve, which answers with index -1.
        ASSERT_TRUE(address);
        EXPECT_EQ(pages.Resolve(*address, "10.0.0.1").index, c.page) << c.kind << c.name.constData();
    }
    // An unsealed line sent to the password channel as if it were open is not shown.
    EXPECT_EQ(pages.ShowChatLine(ana, "2" + CountedName("@team") + "sneaky", "Ana", false), 0);
    EXPECT_EQ(pages.LineCount(team), 0);
}

} // namespace

namespace {

TEST_F(PagesFixture, PrivateChatPagesStartWithThePartnersNameOnBothSides) {
    // Opened by the user (announced) and on the partner's request (not announced): the same header.
    for (const bool announce : {true, false}) {
        // Two addresses, because a second opening under the same one would return the first page
        // and never test the other value of announce.
        const QString address = announce ? "10.0.0.5" : "10.0.0.6";
        const int index = pages.OpenPrivateChat("Ana<&>", address, false, announce);
        ASSERT_EQ(pages.LineCount(index), 1);
        // Unlike #Main's header, this one is an ordinary line of the page, so it is counted. The
        // name is escaped in it.
        EXPECT_EQ(
            pages.Lines(index).first(),
            "<center><b><font face=\"Tahoma\" charst=\"238\"  size=\"8\"  color=\"#000080\">Ana&lt;&amp;&gt;"
            "</font><b></center><hr>");
        // Opening it again adds nothing.
        pages.OpenPrivateChat("Ana<&>", address, false, announce);
        EXPECT_EQ(pages.LineCount(index), 1);
    }
}

// A hand-edited settings file can put anything into the font names, charsets and sizes: it stays inside
// its attribute on every kind of page.
TEST_F(PagesFixture, FontSettingsStayInsideTheirAttributes) {
    const QString hostile = QStringLiteral("x\"><i>hostile</i><font x=\"");
    // Name, charset and size each have 13 settings with consecutive ids, reached by adding k to
    // the first.
    for (int k = 0; k < 13; ++k)
        for (const int id : {SettingId::FontName1, SettingId::FontCharset1, SettingId::FontSize1})
            settings.SetSetting(id + k, hostile);
    // #Main's header was written in SetUp with the old fonts; clearing writes it again with the
    // hostile values.
    pages.ClearPage(0);
    for (const int kind : {int(ChatPages::Own), int(ChatPages::Received), int(ChatPages::System)})
        pages.AppendLine("hi", 0, QString(), kind);
    const int chat = pages.OpenPrivateChat("Ana", "10.0.0.5", false, true);
    for (const QString& document : {pages.Document(0), pages.Document(chat)}) {
        EXPECT_FALSE(document.contains("<i>hostile")) << document.toStdString();
        // The escaped text has to be there as well, otherwise the check above would pass simply
        // because the settings were not used.
        EXPECT_TRUE(document.contains("x&quot;&gt;&lt;i&gt;hostile")) << document.toStdString();
    }
}

// Closing a page makes #Main the active page, and says so after the page is gone: a view that follows the
// signals never shows another page as active.
TEST_F(PagesFixture, ClosingAPageActivatesMainAndAnnouncesIt) {
    // The indexes hold because every case starts from the fixed pages alone and adds #games before
    // #chess.
    constexpr int games = 2, chess = 3;
    struct Case {
        int activeBefore;
        int closed;
        const char* expected;
    };
    const Case cases[] = {
        // The active page closes: #Main, whatever its neighbour.
        {chess, chess, "removed 3, active 0 of 3"},
        {games, games, "removed 2, active 0 of 3"},
        // Another page closes: #Main too, and it is announced.
        {chess, games, "removed 2, active 0 of 3"},
        // #Main was active: nothing to announce.
        {ChatPages::kMain, chess, "removed 3"},
    };
    for (const Case& c : cases) {
        pages.CloseAllPages();
        pages.AddPage("#games", "#games", QString(), TChannelData::OpenChannel);
        pages.AddPage("#chess", "#chess", QString(), TChannelData::OpenChannel);
        // Activated before the signals are connected, so that only the closing is recorded.
        pages.Activate(c.activeBefore);
        QStringList events;
        const QMetaObject::Connection removed =
            QObject::connect(&pages, &ChatPages::pageRemoved,
                             [&](int index) { events << QStringLiteral("removed %1").arg(index); });
        const QMetaObject::Connection active =
            QObject::connect(&pages, &ChatPages::activePageChanged, [&](int index) {
                // The page count is read while the signal is being delivered: 3 of the former 4
                // proves that the page was already gone when #Main was announced.
                events << QStringLiteral("active %1 of %2").arg(index).arg(pages.Count());
            });
        pages.ClosePage(c.closed);
        // Both handlers write to this round's events, so they must be disconnected before it goes
        // out of scope.
        QObject::disconnect(removed);
        QObject::disconnect(active);
        EXPECT_EQ(events.join(", ").toStdString(), c.expected) << c.activeBefore << " " << c.closed;
        EXPECT_EQ(pages.ActivePage(), ChatPages::kMain);
    }

    // A mark of new lines on #Main goes when it becomes active.
    pages.Activate(games);
    // A received line marks its page only while another page is active, which is why #games was
    // activated first.
    pages.AppendLine("hello", ChatPages::kMain, QString(), ChatPages::Received);
    ASSERT_TRUE(pages.Page(ChatPages::kMain).activity);
    pages.ClosePage(games);
    EXPECT_FALSE(pages.Page(ChatPages::kMain).activity);
}

// A view built again from the page's lines needs each line's kind: only invitations offer buttons.
TEST_F(PagesFixture, EachLineKeepsTheKindItWasAppendedWith) {
    settings.SetSetting(SettingId::KeepMaxChatLines, 3);
    pages.AppendLine("hello", ChatPages::kMain, QString(), ChatPages::Own);
    pages.AppendHtml("<b>plugin</b>", ChatPages::kMain);
    pages.AppendHtml("<input type=\"button\">", ChatPages::kMain, ChatPages::Invitation);
    // The second call named no kind and was stored as Raw, the default of AppendHtml.
    EXPECT_EQ(pages.LineKinds(ChatPages::kMain),
              (QList<int>{ChatPages::Own, ChatPages::Raw, ChatPages::Invitation}));
    pages.AppendLine("sys", ChatPages::kMain, QString(), ChatPages::System); // the oldest goes
    // Kinds are dropped along with their lines, so position i in this list still belongs to line
    // i.
    EXPECT_EQ(pages.LineKinds(ChatPages::kMain),
              (QList<int>{ChatPages::Raw, ChatPages::Invitation, ChatPages::System}));
    EXPECT_EQ(pages.Lines(ChatPages::kMain).size(), 3);
    // An index without a page gives an empty list.
    EXPECT_TRUE(pages.LineKinds(9).isEmpty());
}

} // namespace
