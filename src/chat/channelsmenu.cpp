/*
 * Builds the item lists of two menus from the open pages and the stored favourites, and hands
 * clicks to Channels, which does the joining. In the channels menu a tag of -1 marks an active
 * channel and any other tag is an index into the favourites, so CanalClick relies on the
 * favourites keeping their order while the menu is open.
 */
#include "chat/channelsmenu.h"

#include "app/uiport.h"
#include "app/version.h"
#include "chat/channels.h"
#include "chat/chatpages.h"
#include "chat/favourites.h"
#include "net/sender.h"
#include "presence/tbasicuserdata.h"

#include <QStringList>

namespace {

QString PromptTitle() {
    return QStringLiteral("VelkChat ") + QLatin1String(Version::kVersion);
}

bool IsChannel(const TChannelData& page) {
    return page.kind == TChannelData::OpenChannel || page.kind == TChannelData::PasswordChannel;
}

} // namespace

ChannelsMenu::ChannelsMenu(ChatPages& pages, Channels& channels, Favourites& favourites, UiPort& ui)
    : m_pages(pages), m_channels(channels), m_favourites(favourites), m_ui(ui) {}

QList<ChannelsMenu::Item> ChannelsMenu::ToolCanalePopup() const {
    QList<Item> items = {{Item::NewChannel, QStringLiteral("Canal nou")},
                         {Item::NewPasswordChannel, QStringLiteral("Canal parolat nou")},
                         {Item::Title, QStringLiteral("Canale active")}};
    QStringList active;
    for (int i = ChatPages::kBoard + 1; i < m_pages.Count(); ++i) {
        const TChannelData& page = m_pages.Page(i);
        if (!IsChannel(page))
            continue;
        active << page.caption;
        items.append({Item::Channel, page.caption, -1, page.caption.startsWith(QLatin1Char('@'))});
    }
    items.append({Item::Title, QStringLiteral("Canale favorite")});
    for (int i = 0; i < m_favourites.Entries.size(); ++i) {
        // The first character of an entry is not part of the name: "x#abc" gives "#abc", and a
        // shorter entry than two characters is skipped. The tag is the index in Entries, skipped
        // ones counted, so that it also fits Passwords.
        const QString name = m_favourites.Entries.at(i).mid(1);
        if (!name.isEmpty() && !active.contains(name))
            items.append({Item::Channel, name, i, name.startsWith(QLatin1Char('@'))});
    }
    return items;
}

void ChannelsMenu::CanalClick(const QString& caption, int tag) {
    if (caption.startsWith(QLatin1Char('#'))) {
        m_channels.JoinChannel(caption, true);
    } else if (tag < 0) {
        // An active channel already has its page, which is then just activated; the password is
        // asked for only if the page has closed since the menu opened.
        m_channels.JoinPasswordChannel(caption, std::nullopt, true);
    } else {
        // A favourite without a stored password yields an empty text, not nullopt, so nobody is
        // asked and a channel not yet open is not joined.
        const QString password =
            tag < m_favourites.Passwords.size() ? m_favourites.Passwords.at(tag) : QString();
        m_channels.JoinPasswordChannel(caption, password, true);
    }
}

void ChannelsMenu::CanalNou(const QString& menuCaption) {
    const std::optional<QString> name = m_ui.AskText(PromptTitle(), menuCaption, QString(), false);
    if (name && !name->isEmpty())
        m_channels.JoinChannel(*name, true);
}

void ChannelsMenu::NewChannelPassClick(const QString& menuCaption) {
    const std::optional<QString> name = m_ui.AskText(PromptTitle(), menuCaption, QString(), false);
    if (!name || name->isEmpty())
        return;
    const std::optional<QString> password =
        m_ui.AskText(PromptTitle(), QStringLiteral("Password ?"), QString(), true);
    if (password && !password->isEmpty())
        m_channels.JoinPasswordChannel(*name, *password, true);
}

QList<ChannelsMenu::Item> ChannelsMenu::InviteMenuItems() const {
    QList<Item> items;
    for (int i = 0; i < m_pages.Count(); ++i) {
        const TChannelData& page = m_pages.Page(i);
        // The main page is accepted by its index, whatever its kind; the others must lie behind
        // kBoard and be channels, which leaves private chats out.
        if (i == ChatPages::kMain || (i > ChatPages::kBoard && IsChannel(page)))
            items.append({Item::Channel, page.caption, i, page.caption.startsWith(QLatin1Char('@'))});
    }
    return items;
}

bool ChannelsMenu::InviteEnabled(const TBasicUserData* focused, const LocalIdentity& local) {
    // Nick and computer must both differ: another nick on our own computer is refused, and so is
    // our nick on another one.
    return focused && !focused->isGroup && focused->nick != local.nick && focused->computer != local.computer;
}
