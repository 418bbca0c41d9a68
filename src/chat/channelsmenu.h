#pragma once

#include <QList>
#include <QString>

class Channels;
class ChatPages;
class Favourites;
class UiPort;
struct LocalIdentity;
struct TBasicUserData;

// The channels menu and the invitation submenu: what they list when they open and what a click does.
class ChannelsMenu {
public:
    struct Item {
        enum Kind { NewChannel, NewPasswordChannel, Title, Channel };
        Kind kind = Channel;
        QString caption;
        int tag = -1;              // active channel: -1 (channels menu) or the page index (invitations)
        bool passwordIcon = false; // "@" channels
    };

    ChannelsMenu(ChatPages& pages, Channels& channels, Favourites& favourites, UiPort& ui);

    // Rebuilt at every opening: the two new-channel items, the active channels, the favourites not active.
    QList<Item> ToolCanalePopup() const;
    void CanalClick(const QString& caption, int tag);
    // "Canal nou" and "Canal parolat nou": the names (and password) are asked for.
    void CanalNou(const QString& menuCaption);
    void NewChannelPassClick(const QString& menuCaption);

    // Every channel page a user can be invited to, #Main included, tagged with the page index.
    QList<Item> InviteMenuItems() const;
    // Inviting needs a focused user who is not ourselves by nick or by computer.
    static bool InviteEnabled(const TBasicUserData* focused, const LocalIdentity& local);

private:
    ChatPages& m_pages;
    Channels& m_channels;
    Favourites& m_favourites;
    UiPort& m_ui;
};
