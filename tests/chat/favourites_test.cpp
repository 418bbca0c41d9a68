/*
 * Checks how favourite channels are kept, rejoined and offered in menus. Favourites holds entries
 * and passwords in parallel lists; Store writes them to the settings and Load reads them back, so
 * a round trip needs Store before the XML is made and Load after it is read. The second test takes
 * the same path through a whole core that is closed and started again on its folder. The last one
 * combines favourites with the open pages to build the channel and invite menus.
 */
#include "app/clock.h"
#include "chat/favourites.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(Favourites, PasswordsAreStoredEncipheredAndReadBack) {
    ManualClock clock;
    Settings settings(clock);
    Favourites favourites(settings);
    // The last argument becomes the first character of the stored entry: 1 gives "1#games" and 0
    // gives "0@team".
    EXPECT_TRUE(favourites.AddFavourite("#games", "", 1));
    EXPECT_TRUE(favourites.AddFavourite("@team", "s3cret pass", 0));
    EXPECT_FALSE(favourites.AddFavourite("#games", "", 0)); // listed already, whatever the flag
    favourites.Store();
    // The name of the channel may appear in the XML, but the password must not be readable in it.
    const QByteArray xml = settings.ToXml();
    EXPECT_FALSE(xml.contains("s3cret")) << xml.constData();

    // A second Settings object, so what is read back can only have come from the XML.
    Settings reloaded(clock);
    ASSERT_TRUE(reloaded.LoadXml(xml));
    Favourites again(reloaded);
    again.Load();
    EXPECT_EQ(again.Entries, (QStringList{"1#games", "0@team"}));
    // Passwords line up with Entries by index, and a channel without one holds an empty string to
    // keep the two in step.
    EXPECT_EQ(again.Passwords, (QStringList{"", "s3cret pass"}));

    // Another key text cannot read them.
    reloaded.SetSetting(SettingId::ChannelsPasswordKey, "other key");
    // The stored text is still the one enciphered under the earlier key, so Load yields something
    // else for the password.
    again.Load();
    EXPECT_NE(again.Passwords[1], QString("s3cret pass"));
}

TEST(Favourites, FavChannelsAreJoinedQuietlyAtTheNextStart) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    core.commandLine().Submit("/fav"); // on #Main: nothing
    EXPECT_TRUE(core.favourites().Entries.isEmpty());
    core.commandLine().Submit("/join games");
    core.commandLine().Submit("/fav");
    // Repeating /fav neither adds a second entry nor removes the first.
    core.commandLine().Submit("/fav");
    EXPECT_EQ(core.favourites().Entries, QStringList{"1#games"});
    core.ExitChat();
    // The first core is closed before another opens the same folder, since the favourite has to be
    // read from there.
    ASSERT_EQ(core.FormClose(false), ChatCore::CloseAction::Close);

    // The same folder started again.
    ManualClock clock;
    ChatCore restarted(net[0].folder.path(), clock);
    // The names are given before FormCreate and the network start, which come next in that order.
    restarted.SetSystemNames("PC0", "user0");
    restarted.FormCreate();
    ASSERT_TRUE(restarted.NetworkStarted());
    EXPECT_EQ(restarted.pages().IndexOfKey("#games"), 2);
    // Joined quietly: the channel has its page, but the main page stays in front.
    EXPECT_EQ(restarted.pages().ActivePage(), 0);
    // This core was started by the test and not by PeerNetwork, so the test stops its network
    // itself.
    restarted.network().StopNetwork();
}

} // namespace

namespace {

TEST(Favourites, TheChannelsMenuListsActiveChannelsThenFavouritesNotActive) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    // "#games" is a favourite and is joined below as well, so the menu must list it once, among
    // the active channels.
    core.favourites().AddFavourite("#games", "", 1);
    core.favourites().AddFavourite("@old", "oldpass", 0);
    core.channels().JoinChannel("games", false);
    core.channels().JoinPasswordChannel("@team", QString("pw"), false);
    core.channels().JoinChannel("lobby", false);

    QStringList shown;
    // Flattens each item to kind:caption:tag:passwordIcon, so a single comparison covers both
    // order and contents.
    for (const ChannelsMenu::Item& item : core.channelsMenu().ToolCanalePopup())
        shown << QStringLiteral("%1:%2:%3:%4")
                     .arg(item.kind)
                     .arg(item.caption)
                     .arg(item.tag)
                     .arg(item.passwordIcon);
    // Kind 2 marks the two headings. The tag is -1 except for a favourite, where it is the index
    // in the favourites list: "@old" was added second and gets 1.
    EXPECT_EQ(shown, (QStringList{"0:Canal nou:-1:0", "1:Canal parolat nou:-1:0", "2:Canale active:-1:0",
                                  "3:#games:-1:0", "3:@team:-1:1", "3:#lobby:-1:0", "2:Canale favorite:-1:0",
                                  "3:@old:1:1"}));

    // A favourite password channel joins with its stored password, without asking.
    core.channelsMenu().CanalClick("@old", 1);
    // The channel just joined is expected to be the active page.
    const TChannelData& old = core.pages().Page(core.pages().ActivePage());
    EXPECT_EQ(old.key, QString("@old"));
    EXPECT_EQ(old.password, QString("oldpass"));

    QStringList invite;
    for (const ChannelsMenu::Item& item : core.channelsMenu().InviteMenuItems())
        invite << item.caption + "=" + QString::number(item.tag);
    // Here the tag is the page index. Number 1 is missing because the board is not a place to
    // invite anybody to.
    EXPECT_EQ(invite, (QStringList{"#Main=0", "#games=2", "@team=3", "#lobby=4", "@old=5"}));

    TBasicUserData other;
    other.nick = "ana";
    other.computer = "PC9";
    const LocalIdentity me{"me", "PC0", "me"};
    EXPECT_TRUE(ChannelsMenu::InviteEnabled(&other, me));
    // What counts is the computer: the same one as our own disables the invitation although the
    // nick differs. A null user disables it too.
    other.computer = "PC0";
    EXPECT_FALSE(ChannelsMenu::InviteEnabled(&other, me));
    EXPECT_FALSE(ChannelsMenu::InviteEnabled(nullptr, me));
}

} // namespace
