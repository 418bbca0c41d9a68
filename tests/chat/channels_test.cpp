/*
 * Runs several chat peers over a test network and follows channels, invitations and private chats
 * from the typed command to the line on the other peer's page. Peers act through Submit or direct
 * channel calls, and what they show is caught from the lineAppended signal, mostly by a PageLog
 * bound to one page key. Tests with several peers first wait until these know each other or the
 * network has settled, then use WaitFor for what should arrive. What must not arrive is checked
 * after Settle, and a recorder has to be attached before the action it observes.
 */
#include "chat/channels.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

// Every line of one page of a peer, as plain "prefix|text".
struct PageLog {
    QStringList lines;
    // The connection holds this object's address, so a PageLog must stay where it was built,
    // uncopied, while its peer still appends lines.
    PageLog(ChatCore& core, const QString& key) {
        ChatPages& pages = core.pages();
        QObject::connect(
            &pages, &ChatPages::lineAppended,
            [this, &pages, key](int page, int, const QString& text, const QString& prefix, const QString&) {
                // The key is compared anew for each line instead of an index being remembered.
                // That lets a log be set up before its page exists and go on matching after the
                // page is closed and reopened at another index.
                if (pages.Page(page).key == key)
                    lines << prefix + "|" + text;
            });
    }
    // Counts lines that contain the part, not occurrences. A part such as "|psst" includes the
    // bar, which ties the match to the start of the text.
    int Count(const QString& part) const { return int(lines.filter(part).size()); }
};

TEST(Channels, TypedNamesBecomeCleanPageNames) {
    // The cut to 30 characters counts a typed prefix: 40 letters keep 30 and then gain "#", while
    // "#" with 39 letters keeps "#" and 29. A name with nothing left after cleaning gives an empty
    // result, not a bare prefix.
    const std::tuple<QString, QChar, QString> cases[] = {
        {"games", '#', "#games"},
        {"#games", '#', "#games"},
        {QString(40, 'a'), '#', "#" + QString(30, 'a')},
        {"#" + QString(39, 'a'), '#', "#" + QString(29, 'a')},
        {"a/b:c", '#', "#a_b_c"},
        {"[B]x", '#', "#x"},
        {"#", '#', ""},
        {"", '#', ""},
        {"team", '@', "@team"},
        {"@", '@', ""},
    };
    for (const auto& [typed, prefix, expected] : cases)
        EXPECT_EQ(Channels::ChannelName(typed, prefix), expected) << typed.toStdString();
}

TEST(Channels, MembersGreetEachOtherAndOnlyMembersSeeTheLines) {
    PeerNetwork net(3, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[0].core->users().UserCount() == 3; }));
    PageLog a(*net[0].core, "#games"), b(*net[1].core, "#games");
    int outsider = 0; // lines peer 2, which has no such page, shows anywhere
    // No page filter here: a line leaking onto any page of peer 2 has to count, not just one on a
    // #games page.
    QObject::connect(&net[2].core->pages(), &ChatPages::lineAppended,
                     [&](int, int, const QString& text, const QString&, const QString&) {
                         outsider += text.contains("anyone");
                     });

    net[0].core->commandLine().Submit("/join games");
    ASSERT_EQ(net[0].core->pages().Page(net[0].core->pages().ActivePage()).key, QString("#games"));
    net[0].core->commandLine().Submit("/join #games"); // already there: only activated
    // The two fixed pages and #games make 3; a duplicate page from the second /join would make 4.
    EXPECT_EQ(net[0].core->pages().Count(), 3);
    ASSERT_TRUE(net.Settle()); // the first join has been heard before the second one happens

    net[1].core->commandLine().Submit("/join #games");
    // The member already there sees the join; the newcomer sees the member's answer.
    ASSERT_TRUE(WaitFor([&] { return a.Count("PC1 a intrat in canalul  #games") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return b.Count("PC0 a intrat in canalul  #games") == 1; }));

    net[1].core->commandLine().Submit("anyone here?");
    ASSERT_TRUE(WaitFor([&] { return a.Count("anyone here?") == 1; }));
    // A count of zero would also be seen while the line is still on its way, so the network
    // settles before the absence is checked.
    ASSERT_TRUE(net.Settle(2));
    EXPECT_EQ(outsider, 0);
    EXPECT_EQ(net[2].core->pages().IndexOfKey("#games"), -1);
}

TEST(Channels, APasswordChannelIsReadableOnlyWithTheRightPassword) {
    PeerNetwork net(3, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[0].core->users().UserCount() == 3; }));
    PageLog a(*net[0].core, "@team"), c(*net[2].core, "@team");
    // The name is given without its prefix here and with it on peer 1, yet both must end up on the
    // page keyed "@team".
    net[0].core->channels().JoinPasswordChannel("team", QString("secret"), true);
    ASSERT_TRUE(net.Settle());
    net[1].core->channels().JoinPasswordChannel("@team", QString("secret"), true);
    // A wrong password does not fail here: peer 2 gets its own @team page and echoes its own lines
    // there. The mismatch shows only in that neither side can read the other.
    net[2].core->channels().JoinPasswordChannel("team", QString("guess"), true);
    ASSERT_TRUE(WaitFor([&] { return a.Count("PC1 a intrat in canalul  @team") == 1; }));

    net[1].core->commandLine().Submit("the plan");
    net[2].core->commandLine().Submit("let me in");
    // Waiting for peer 2's own echo as well proves that its line was really submitted on @team, so
    // its absence from peer 0's page means something.
    ASSERT_TRUE(WaitFor([&] { return a.Count("the plan") == 1 && c.Count("let me in") == 1; }));
    ASSERT_TRUE(net.Settle(1));
    EXPECT_EQ(a.Count("PC2 a intrat"), 0);
    EXPECT_EQ(a.Count("let me in"), 0);
    EXPECT_EQ(c.Count("the plan"), 0);

    // Without a password and nobody to ask, nothing is joined.
    EXPECT_EQ(net[0].core->channels().JoinPasswordChannel("other", std::nullopt, true), -1);
}

TEST(Channels, ActionsHelpAndUnknownCommandsOnMain) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(net.Settle());
    PageLog main(*net[0].core, "#Main");
    net[1].core->commandLine().Submit("/me waves");
    ASSERT_TRUE(WaitFor([&] { return main.Count(" waves") == 1; }));
    const QString action = main.lines.filter(" waves").first();
    // The bar comes from PageLog: the starred bold name is the prefix and " waves", with its
    // leading space, is the text.
    EXPECT_TRUE(action.startsWith(" <B>*PC1") && action.contains("*</B>|") && action.endsWith("| waves"))
        << action.toStdString();

    net[0].core->commandLine().Submit("/?");
    EXPECT_EQ(main.Count("[HR]/? = acest meniu\r/help = deschide Help-ul"), 1);
    net[0].core->commandLine().Submit("/frobnicate now");
    // The message repeats the command as typed, arguments included, and not just its first word.
    EXPECT_EQ(main.Count("Comanda necunoscuta : /frobnicate now\r\nScrie /? pt a afla lista de comenzi"), 1);
    // Too short to name a channel: falls through to the unknown-command message.
    net[0].core->commandLine().Submit("/join ");
    EXPECT_EQ(main.Count("Comanda necunoscuta : /join "), 1);
}

} // namespace

namespace {

TEST(Channels, AnInvitationAsksOnMainAndYesJoins) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[0].core->users().UserCount() == 2; }));
    QStringList mainHtml;
    QObject::connect(&net[1].core->pages(), &ChatPages::lineAppended,
                     [&](int page, int, const QString&, const QString&, const QString& html) {
                         if (page == 0)
                             mainHtml << html;
                     });
    // JoinChannel returns the index of the new page, which is how InviteToChannel is told which
    // channel to offer.
    const int games = net[0].core->channels().JoinChannel("games", true);
    net[0].core->channels().InviteToChannel(net[0].core->users().FindUser("PC1")->replyAddress, games);
    ASSERT_TRUE(WaitFor([&] { return mainHtml.filter("value=\"Yes\"").size() == 1; }));
    const QString form = mainHtml.filter("value=\"Yes\"").first();
    EXPECT_TRUE(form.contains("Acceptati invitatia de la <b>PC0</b> in canalul <b>#games</b> ?"))
        << form.toStdString();
    // The 9 skips the length of OnClick=" so that start is the first character of the attribute's
    // value, which runs to the next quote. If the attribute were missing, indexOf would give -1
    // and start 8; the prefix check on the result then stops the test.
    const qsizetype start = form.indexOf("OnClick=\"") + 9;
    const QString yes = form.mid(start, form.indexOf('"', start) - start);
    ASSERT_TRUE(yes.startsWith("1INVITE"));

    // Hands over the button's value unchanged, as a click would, so the form's text and the code
    // that parses the answer are tested against each other.
    net[1].core->channels().InvitationAnswer(yes);
    EXPECT_EQ(net[1].core->pages().Page(net[1].core->pages().ActivePage()).key, QString("#games"));
    // Already in the channel: a second invitation asks nothing.
    net[0].core->channels().InviteToChannel(net[0].core->users().FindUser("PC1")->replyAddress, games);
    ASSERT_TRUE(net.Settle());
    EXPECT_EQ(mainHtml.filter("value=\"Yes\"").size(), 1);
}

TEST(Channels, AnInvitationCannotBreakOutOfItsButtons) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    QStringList html;
    QObject::connect(&net[0].core->pages(), &ChatPages::lineAppended,
                     [&](int, int, const QString&, const QString&, const QString& h) { html << h; });
    // Put raw into the form, the quote would end the attribute and the bracket would end the tag,
    // leaving the rest of the name as markup.
    const QByteArray evil = "#x\"><img src=x onerror=alert(1)>";
    // The single peer sends the command to its own address, built by hand so that the channel name
    // skips whatever the normal inviting path does to it.
    net[0].network().SendDatagram(net[0].address.toUtf8(),
                                  "COMD/INVITE" + CountedName(evil) + CountedName(""));
    ASSERT_TRUE(WaitFor([&] { return html.filter("value=\"Yes\"").size() == 1; }));
    EXPECT_FALSE(html.filter("value=\"Yes\"").first().contains("<img src=x")) << html.last().toStdString();
}

} // namespace

namespace {

TEST(Channels, APrivateChatClosedAndReopenedCarriesLinesBothWays) {
    PeerNetwork net(2, PeerNetwork::Mode::Broadcast);
    ASSERT_TRUE(WaitFor([&] { return net[0].core->users().UserCount() == 2; }));
    ChatCore& a = *net[0].core;
    ChatCore& b = *net[1].core;
    const QString bName = a.users().FindUser("PC1")->displayName;
    const QString aAddress = b.users().FindUser("PC0")->replyAddress;
    // Each side keys the chat by the other's address, so the two logs use different keys for the
    // same conversation.
    PageLog aSide(a, net[1].address), bSide(b, aAddress);

    a.commandLine().Submit("/chat " + bName);
    ASSERT_EQ(a.pages().Page(a.pages().ActivePage()).kind, TChannelData::PrivateChat);
    // IndexOfKey gives -1 for an unknown key, and 0 and 1 are the fixed pages, so anything above 1
    // is the newly opened chat.
    ASSERT_TRUE(WaitFor([&] { return b.pages().IndexOfKey(aAddress) > 1; }));
    const int bPage = b.pages().IndexOfKey(aAddress);
    // The tag follows the partner's side: 1 while the partner has the chat open, 0 once it is
    // closed there, and 1 again after reopening.
    EXPECT_EQ(b.pages().Page(bPage).tabTag, 1);

    a.commandLine().Submit("psst");
    // Submit writes to the active page, so the chat has to be brought to the front before
    // answering.
    b.pages().Activate(bPage);
    b.commandLine().Submit("what?");
    ASSERT_TRUE(WaitFor([&] { return bSide.Count("|psst") == 1 && aSide.Count("|what?") == 1; }));
    EXPECT_EQ(aSide.Count("|psst"), 1); // the sender's own echo, once

    a.RunMainKeyAction(MainKeyAction::ClosePage);
    EXPECT_EQ(a.pages().IndexOfKey(net[1].address), -1);
    // The partner's closing only changes the tag. The page itself stays on this side, which is why
    // bPage remains a valid index to the end of the test.
    ASSERT_TRUE(WaitFor([&] { return b.pages().Page(bPage).tabTag == 0; }));

    // Reopened from the other side: the same page on b, a new one on a.
    b.commandLine().Submit("/chat " + b.users().FindUser("PC0")->displayName);
    ASSERT_TRUE(WaitFor([&] { return a.pages().IndexOfKey(net[1].address) > 1; }));
    ASSERT_TRUE(WaitFor([&] { return b.pages().Page(bPage).tabTag == 1; }));
    net[1].clock.Advance(2000);
    b.commandLine().Submit("back again");
    ASSERT_TRUE(WaitFor([&] { return aSide.Count("|back again") == 1; }));
    // Two fixed pages and the one chat: reopening reused the page instead of adding a fourth.
    EXPECT_EQ(b.pages().Count(), 3);
}

} // namespace
