#pragma once

#include "net/sender.h"
#include "services/contactcard.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>

class Avatars;
class Catalogue;
class Channels;
class Network;
class Settings;
class UnitUserList;

// What one user-information window shows: the answer of one computer to an information request.
struct UserInfoPage {
    QString nick;
    QString computer;
    QString logon;
    QString ip;
    QString replyAddress;
    QString caption;  // " " + display name
    int mode = 0;     // 1 to 3 while the user is listed
    QString modeName; // the mode's name in the language of the catalogue
    QString modeMessage;
    QString mac;
    QString os;
    QString cpu;
    QString memory;
    QString version;
    QStringList channels; // sorted
    ContactCard::Fields card;
    bool own = false; // the local user: the card and picture are edited here
};

// The decisions behind the user-information windows: one per remote computer, created by its first
// answer and then reused; the own window edits the card and the own picture. Windows show a page and
// hand the user's actions back here.
class UserInfo : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    // The Refresh button stays disabled this long after a request.
    static constexpr int kRefreshPauseMs = 3000;

    UserInfo(Settings& settings, const Catalogue& catalogue, Network& network, UnitUserList& users,
             Avatars& avatars, Channels& channels, Send send, QObject* parent = nullptr);

    // An answer to an information request ('!' fields, '|' card, '#' picture) from a peer.
    void HandleInfo(const Sender& sender, char kind, const QByteArray& data);

    // The page of a computer's window; nullptr while none was opened.
    const UserInfoPage* Page(const QString& computer) const;
    QStringList Computers() const;

    // Refresh: asks that computer again.
    void Refresh(const QString& computer);
    // What a click on the computer name opens: the peer's shared folders.
    static QString SharedFolders(const QString& computer);
    // A double click on a channel: "#name" joins the channel, any other name a password channel.
    void JoinChannel(const QString& name);
    // The "Get MAC address" tick: fills the MAC field when it is empty and the IP is known. lookup answers
    // the hardware address of an IP (the kernel's neighbour table by default).
    void FillMac(const QString& computer, const std::function<QString(const QString&)>& lookup = {});

    // OK on the own window: the card is stored, the picture (null: none) replaces the own file and is
    // sent to everybody.
    void SaveOwn(const ContactCard::Fields& card, const QImage& picture);
    // OK on a peer's window after "...": the chosen picture becomes that peer's stored avatar.
    void SavePeerPicture(const QString& computer, const QImage& picture);
    // The picture a window shows for its computer (checked: blocked or missing shows nothing); the own
    // window shows the own picture.
    QImage Picture(const QString& computer) const;

    void ToggleBlocked(const QString& computer);
    void ToggleRefresh(const QString& computer);
    bool IsBlocked(const QString& computer) const;
    bool RefreshAllowed(const QString& computer) const;
    // Every page names its user's mode again, after the catalogue changed language.
    void RefreshModeNames();

Q_SIGNALS:
    // The window of that computer is to be created when missing, filled from its page and shown normal.
    void pageReady(const QString& computer);
    // Its card arrived (and the picture stored for it is to be shown again).
    void cardReceived(const QString& computer);
    // Its picture or avatar switches changed.
    void pictureChanged(const QString& computer);
    void macChanged(const QString& computer);
    // A picture came from that computer's user while its window is open (stored, refused or ignored).
    void avatarReceived(const QString& computer);
    // A channel was joined from a window: the main window comes forward.
    void mainWindowRequested();

private:
    UserInfoPage* FindPage(const QString& computer);
    QString ModeName(int mode) const;

    Settings& m_settings;
    const Catalogue& m_catalogue;
    Network& m_network;
    UnitUserList& m_users;
    Avatars& m_avatars;
    Channels& m_channels;
    Send m_send;
    std::map<QString, UserInfoPage> m_pages; // by computer name
};
