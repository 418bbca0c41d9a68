#pragma once

#include "net/sender.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

class Catalogue;
class ChatPages;
class Clock;
class LocalUser;
class MainTimer;
class Network;
class Settings;
class UnitUserList;
struct TBasicUserData;

// Who is on the network: the announcement at start, the answers to the others' announcements, pings and the
// sweep of silent users, modes, nicks, who-is-here, beeps, ping times and information requests.
class Presence : public QObject {
    Q_OBJECT
public:
    Presence(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
             UnitUserList& users, ChatPages& pages, LocalUser& local, MainTimer& timer,
             QObject* parent = nullptr);

    // Parts of the announcement that other subsystems own (the board entry, the favourite channels).
    std::function<void(const QByteArray& targets)> sendBoard;
    // A listed user took a new nick: the board entry of that computer follows it.
    std::function<void(const QString& computer, const QString& nick)> boardRename;
    std::function<void()> joinFavourites;
    // What answers an information request: the fields, the contact card and the avatar bytes.
    std::function<QStringList()> infoFields;
    std::function<QByteArray()> contactCard;
    std::function<QByteArray()> avatarPicture;

    void StartupAnnouncement();
    // Runs when the network stops: every page is left and the lists are emptied.
    void Departure();

    // The refresh ping when the last one is more than six whole minutes old.
    void RefreshDecision();
    void Sweep();

    void WhoIsHere(int pageIndex);
    void BeepUser(const TBasicUserData& user);
    void BeepUsers(const QList<TBasicUserData*>& users); // a group or the checked users
    void BeepAll();
    void PingUser(const TBasicUserData& user);
    void InfoRequest(const TBasicUserData& user);

    // The program's clock as the ping payload carries it: days since 30.12.1899, 15 significant digits.
    static QByteArray DateTimeNumber(const QDateTime& t);

Q_SIGNALS:
    void pluginEvent(int code, const QStringList& texts);
    // Answers to an information request ('!' fields, '|' contact card, '#' avatar).
    void infoReceived(const Sender& sender, char kind, const QByteArray& data);

private:
    void Install();
    QString DisplayName(const Sender& sender) const;
    void Send(const QByteArray& targets, const QByteArray& payload);
    int AddFromAnnouncement(const Sender& sender, const QByteArray& modeData);

    int OnConect(const Sender& sender, const QByteArray& content);
    int OnAdauga(const Sender& sender, const QByteArray& content);
    int OnDecnct(const Sender& sender, const QByteArray& content);
    int OnHere(const Sender& sender, const QByteArray& content);
    int OnThere(const Sender& sender, const QByteArray& content);
    int OnPing(const Sender& sender, const QByteArray& content);
    int OnPong(const Sender& sender, const QByteArray& content);
    int OnZzzz(const Sender& sender, const QByteArray& content);
    int OnMode(const Sender& sender, const QByteArray& content);
    int OnRename(const Sender& sender, const QByteArray& content);
    int OnInfo(const Sender& sender, const QByteArray& content);
    int OnBeep(const Sender& sender, const QByteArray& content);
    int OnSendPing(const Sender& sender, const QByteArray& content);
    int OnSendPong(const Sender& sender, const QByteArray& content);
    // Channel joins and leaves: the page, the proof and the line; returns the page index or -1.
    int ChannelPage(const Sender& sender, const QByteArray& content, QByteArray* name);
    int PrivatePage(const Sender& sender) const;
    // The partner entered or left the private chat: line, presence mark, plugin event; returns the event.
    int PartnerPresence(const Sender& sender, int index, bool entered);
    int ChannelPresence(const Sender& sender, int index, const QByteArray& name, bool joined);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    Network& m_network;
    UnitUserList& m_users;
    ChatPages& m_pages;
    LocalUser& m_local;
    MainTimer& m_timer;
};
