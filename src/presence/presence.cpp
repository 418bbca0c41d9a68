/*
 * Turns the presence commands of other computers into changes of the user list and the chat pages,
 * into plugin events and into replies. Install hooks the handlers into the dispatcher, the network
 * and the timer, which drive the class from then on; a handler returns a notification number, or 0
 * for none. In most commands the first character picks the place: 0 the main page, 1 a private
 * chat, 2 an open channel, 3 a password channel. CONECT is answered by ADAUGA and HERE by THERE,
 * and those answers get no reply. RefreshDecision, OnPong and Sweep together remove users who
 * stopped answering.
 */
#include "presence/presence.h"

#include "app/clock.h"
#include "app/maintimer.h"
#include "chat/chataddress.h"
#include "chat/chatpages.h"
#include "lang/catalogue.h"
#include "net/events.h"
#include "net/frame.h"
#include "net/network.h"
#include "plugins/plugineventtexts.h"
#include "presence/localuser.h"
#include "presence/unituserlist.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <velk_plugin.h>

namespace {

constexpr int kRefreshMinutes = 6;
// Day 0 of the day numbers that ping times travel as; 36 hours after it is 1.5.
const QDateTime kDayZero(QDate(1899, 12, 30), QTime(0, 0));

QString Text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

// Mode digit, ZZZZ digit and message from the tail of CONECT0, ADAUGA0, PONG and MODE.
struct ModeData {
    QString mode;
    QString zzzz;
    QString message;
};

// Both leading characters must be digits; the message may be empty. "20Back" gives mode "2", zzzz
// "0" and message "Back". The digits are not checked for range, so a mode of 0 or 9 gets through
// and OnMode folds it. The casts are needed because isdigit is undefined for negative char values.
std::optional<ModeData> ParseModeData(const QByteArray& data) {
    if (data.size() < 2 || !std::isdigit(static_cast<unsigned char>(data[0])) ||
        !std::isdigit(static_cast<unsigned char>(data[1])))
        return std::nullopt;
    return ModeData{QString(QLatin1Char(data[0])), QString(QLatin1Char(data[1])),
                    Text(VelkUtils::CutUtf8(data.mid(2), kMaxModeMessageBytes))};
}

} // namespace

Presence::Presence(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                   UnitUserList& users, ChatPages& pages, LocalUser& local, MainTimer& timer, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_network(network),
      m_users(users), m_pages(pages), m_local(local), m_timer(timer) {
    Install();
}

void Presence::Install() {
    Dispatcher& d = m_network.dispatcher();
    // Wraps a member function so that the dispatcher can call it on this object.
    const auto bind = [this](int (Presence::*handler)(const Sender&, const QByteArray&)) {
        return [this, handler](const Sender& s, const QByteArray& c) { return (this->*handler)(s, c); };
    };
    d.SetCommandHandler("/CONECT", bind(&Presence::OnConect));
    d.SetCommandHandler("/ADAUGA", bind(&Presence::OnAdauga));
    d.SetCommandHandler("/DECNCT", bind(&Presence::OnDecnct));
    d.SetCommandHandler("/HERE", bind(&Presence::OnHere));
    d.SetCommandHandler("/THERE", bind(&Presence::OnThere));
    d.SetCommandHandler("/PING", bind(&Presence::OnPing));
    d.SetCommandHandler("/PONG", bind(&Presence::OnPong));
    d.SetCommandHandler("/ZZZZ", bind(&Presence::OnZzzz));
    d.SetCommandHandler("/MODE", bind(&Presence::OnMode));
    d.SetCommandHandler("/RENAME", bind(&Presence::OnRename));
    d.SetCommandHandler("/INFO", bind(&Presence::OnInfo));
    d.SetCommandHandler("/BEEP", bind(&Presence::OnBeep));
    d.SetCommandHandler("/SENDPING", bind(&Presence::OnSendPing));
    d.SetCommandHandler("/SENDPONG", bind(&Presence::OnSendPong));
    d.SetDisplayName([this](const Sender& s) { return DisplayName(s); });
    // Content that is no chat address yields a default PageRef instead of a page.
    d.SetPageResolver([this](const Sender& s, const QByteArray& content) {
        const std::optional<ChatAddress> address = ParseChatAddress(content);
        return address ? m_pages.Resolve(*address, s.replyAddress) : Dispatcher::PageRef{};
    });

    m_network.hooks.announce = [this] { StartupAnnouncement(); };
    m_network.hooks.leavePages = [this] { Departure(); };
    m_timer.tasks.refreshDecision = [this] { RefreshDecision(); };
    m_timer.tasks.sweep = [this] { Sweep(); };
}

QString Presence::DisplayName(const Sender& sender) const {
    return m_users.SenderDisplayName(sender.nick, sender.computer, sender.sourceIp);
}

void Presence::Send(const QByteArray& targets, const QByteArray& payload) {
    m_network.SendDatagram(targets, payload);
}

void Presence::StartupAnnouncement() {
    // CONECT0 introduces us, and the others answer with ADAUGA0. The PING after it makes them send
    // a PONG as well, through which OnPong adds anyone whose ADAUGA0 got lost.
    Send("*", "COMD/CONECT0" + m_local.ModeData());
    if (sendBoard)
        sendBoard("*");
    Send("*", "COMD/PING");
    if (joinFavourites)
        joinFavourites();
}

void Presence::Departure() {
    // Pages go first, so whatever runs while they close can still look up users.
    m_pages.CloseAllPages();
    m_users.Clear();
}

// --- joins and leaves -------------------------------------------------------------------------------------

int Presence::AddFromAnnouncement(const Sender& sender, const QByteArray& modeData) {
    // A computer already in the list is ignored. ADAUGA0 is broadcast, so everybody hears it
    // whenever someone joins, and without this check known users would be reported as entering
    // again.
    const std::optional<ModeData> data = ParseModeData(modeData);
    if (!data || m_users.FindUser(sender.computer))
        return 0;
    // A user the list has no room for is not announced either.
    if (!m_users.AddUser(sender.nick, sender.computer, data->zzzz, data->mode, sender.replyAddress,
                         sender.sourceIp, data->message, sender.logon))
        return 0;
    m_pages.SystemMessage(ChatPages::kMain, SystemEvent::NewUser,
                          Catalogue::Format(m_catalogue(1), {DisplayName(sender), data->message}));
    // Looked up again so that the plugins get the entry as the list holds it, not the raw
    // announcement.
    if (const TBasicUserData* user = m_users.FindUser(sender.computer))
        Q_EMIT pluginEvent(VELK_EVENT_USER_ENTERED, PluginEventTexts::OfUserWithMode(*user));
    return NotificationEvent::UserEntered;
}

// Finds our page for a channel command, or gives -1 when the address is no channel or we don't
// have it open. A password channel must also be one on our side, and the proof must fit our page's
// password: two channels with one name but different passwords stay apart. The name is written on
// success alone, so callers must test the index first.
int Presence::ChannelPage(const Sender& sender, const QByteArray& content, QByteArray* name) {
    const std::optional<ChatAddress> address = ParseChatAddress(content);
    if (!address || (address->kind != '2' && address->kind != '3'))
        return -1;
    const int index = m_pages.Resolve(*address, sender.replyAddress).index;
    if (index < 0)
        return -1;
    const TChannelData& page = m_pages.Page(index);
    if (address->kind == '3' && (page.kind != TChannelData::PasswordChannel ||
                                 !CheckPasswordProof(address->rest, address->name, page.password.toUtf8())))
        return -1;
    *name = address->name;
    return index;
}

int Presence::OnConect(const Sender& sender, const QByteArray& content) {
    const char kind = content.isEmpty() ? 0 : content[0];
    const bool self = m_network.dispatcher().IsSelf(sender);
    if (kind == '0') {
        const int event = AddFromAnnouncement(sender, content.mid(1));
        // The answer goes out even when the sender was listed already and event is 0, because a
        // program that has just started needs our data whatever we know about it. Our own
        // announcement may add us to the list but gets no answer.
        if (!self) {
            Send("*", "COMD/ADAUGA0" + m_local.ModeData());
            if (sendBoard)
                sendBoard(sender.replyAddress.toUtf8());
        }
        return event;
    }
    if (kind == '1') {
        const int index = m_pages.OpenPrivateChat(DisplayName(sender), sender.replyAddress, false, false);
        if (index < 0)
            return 0;
        TChannelData& page = m_pages.Page(index);
        // 7 is the image OnDecnct gives a page whose partner left. The partner is back, so it
        // returns to 1; other images stay.
        if (page.tabImage == 7)
            page.tabImage = 1;
        Send(sender.replyAddress.toUtf8(), "COMD/ADAUGA1");
        return PartnerPresence(sender, index, true);
    }
    QByteArray name;
    const int index = ChannelPage(sender, content, &name);
    if (index < 0)
        return 0;
    const int event = ChannelPresence(sender, index, name, true);
    // ChannelPage lets through kinds 2 and 3 alone, so the else branch below is the open channel.
    // The answer for a password channel carries a proof of its own, which the receiver checks in
    // ChannelPage as we did here.
    if (!self) {
        const TChannelData& page = m_pages.Page(index);
        if (kind == '3')
            Send(sender.replyAddress.toUtf8(),
                 "COMD/ADAUGA3" + CountedName(name) + PasswordProof(name, page.password.toUtf8()));
        else
            Send(sender.replyAddress.toUtf8(), "COMD/ADAUGA2" + CountedName(name));
    }
    return event;
}

int Presence::OnAdauga(const Sender& sender, const QByteArray& content) {
    const char kind = content.isEmpty() ? 0 : content[0];
    if (kind == '0')
        return AddFromAnnouncement(sender, content.mid(1));
    if (kind == '1') {
        // Unlike CONECT1, this opens no page: if the private chat is no longer open here, the
        // answer is dropped.
        const int index = PrivatePage(sender);
        if (index < 0)
            return 0;
        if (index == m_pages.ActivePage())
            m_pages.Page(index).tabImage = 1;
        return PartnerPresence(sender, index, true);
    }
    QByteArray name;
    const int index = ChannelPage(sender, content, &name);
    return index < 0 ? 0 : ChannelPresence(sender, index, name, true);
}

int Presence::OnDecnct(const Sender& sender, const QByteArray& content) {
    const char kind = content.isEmpty() ? 0 : content[0];
    if (kind == '0') {
        if (!m_users.FindUser(sender.computer, sender.replyAddress))
            return 0;
        // The name is taken while the entry still exists, since it is looked up through the user
        // list. After the removal, the display names of those who share the nick are worked out
        // again. The plugin event is built from the sender because the entry is gone by then.
        const QString name = DisplayName(sender);
        m_users.RemoveUser(sender.computer, sender.replyAddress);
        m_users.RefreshDisplayNames(sender.nick);
        m_pages.SystemMessage(ChatPages::kMain, SystemEvent::UserLeft,
                              Catalogue::Format(m_catalogue(4), {name}));
        Q_EMIT pluginEvent(VELK_EVENT_USER_LEFT, PluginEventTexts::OfSender(sender));
        return NotificationEvent::UserLeft;
    }
    if (kind == '1') {
        const int index = PrivatePage(sender);
        if (index < 0)
            return 0;
        TChannelData& page = m_pages.Page(index);
        // A page in the background with image 4 keeps it; otherwise the page gets 7, which
        // OnConect turns back to 1 when the partner returns.
        if (index == m_pages.ActivePage() || page.tabImage != 4)
            page.tabImage = 7;
        return PartnerPresence(sender, index, false);
    }
    QByteArray name;
    const int index = ChannelPage(sender, content, &name);
    return index < 0 ? 0 : ChannelPresence(sender, index, name, false);
}

// Private pages are found by the partner's reply address. The index must lie beyond the board page
// and the kind must fit, because a matching key alone does not make a page a private chat.
int Presence::PrivatePage(const Sender& sender) const {
    const int index = m_pages.IndexOfKey(sender.replyAddress);
    return index > ChatPages::kBoard && m_pages.Page(index).kind == TChannelData::PrivateChat ? index : -1;
}

// Common end of CONECT1, ADAUGA1 and DECNCT1. The callers set tabImage beforehand, so the one
// pageChanged here covers both the image and the tag.
int Presence::PartnerPresence(const Sender& sender, int index, bool entered) {
    m_pages.SystemMessage(index, entered ? SystemEvent::EnteredPrivate : SystemEvent::LeftPrivate,
                          Catalogue::Format(m_catalogue(entered ? 3 : 6), {DisplayName(sender)}));
    m_pages.Page(index).tabTag = entered ? 1 : 0;
    Q_EMIT m_pages.pageChanged(index);
    Q_EMIT pluginEvent(entered ? VELK_EVENT_PRIVATE_OPEN : VELK_EVENT_PRIVATE_CLOSE,
                       PluginEventTexts::OfSender(sender));
    return entered ? NotificationEvent::EnteredPrivate : NotificationEvent::LeftPrivate;
}

// Needs an index that ChannelPage has accepted. The plugin event carries the sender's texts with
// the channel name added as the last one.
int Presence::ChannelPresence(const Sender& sender, int index, const QByteArray& name, bool joined) {
    m_pages.SystemMessage(index, joined ? SystemEvent::JoinedChannel : SystemEvent::LeftChannel,
                          Catalogue::Format(m_catalogue(joined ? 2 : 5), {DisplayName(sender), Text(name)}));
    Q_EMIT pluginEvent(joined ? VELK_EVENT_CHANNEL_JOIN : VELK_EVENT_CHANNEL_LEAVE,
                       PluginEventTexts::OfSender(sender) << Text(name));
    return joined ? NotificationEvent::EnteredChannel : NotificationEvent::LeftChannel;
}

// --- who is here
// --------------------------------------------------------------------------------------------

void Presence::WhoIsHere(int pageIndex) {
    // Asks who has this page open; answers arrive one by one in OnThere. The main page is told by
    // its index, the others by their kind, and a page of another kind sends nothing. A private
    // page's key is the partner's reply address, so that question goes to one computer. Channel
    // questions go to everybody, and those without the channel stay silent.
    if (pageIndex < 0 || pageIndex >= m_pages.Count())
        return;
    const TChannelData& page = m_pages.Page(pageIndex);
    const QByteArray key = page.key.toUtf8();
    if (pageIndex == ChatPages::kMain)
        Send("*", "COMD/HERE0");
    else if (page.kind == TChannelData::OpenChannel)
        Send("*", "COMD/HERE2" + CountedName(key));
    else if (page.kind == TChannelData::PrivateChat)
        Send(key, "COMD/HERE1");
    else if (page.kind == TChannelData::PasswordChannel)
        Send("*", "COMD/HERE3" + CountedName(key) + PasswordProof(key, page.password.toUtf8()));
}

int Presence::OnHere(const Sender& sender, const QByteArray& content) {
    const std::optional<ChatAddress> address = ParseChatAddress(content);
    if (!address)
        return 0;
    const int index = m_pages.Resolve(*address, sender.replyAddress).index;
    if (index < 0)
        return 0;
    // The request is not echoed for a password channel: after checking the asker's proof we send
    // one of our own, which OnThere checks in turn. A wrong proof gets no answer.
    if (address->kind == '3') {
        const TChannelData& page = m_pages.Page(index);
        const QByteArray password = page.password.toUtf8();
        if (CheckPasswordProof(address->rest, address->name, password))
            Send(sender.replyAddress.toUtf8(),
                 "COMD/THERE3" + CountedName(address->name) + PasswordProof(address->name, password));
        return 0;
    }
    // Page 0 answers unless DisableMain is set; later pages answer regardless. The content goes
    // back unchanged, so HERE2 with a name returns as THERE2 with that name and the asker can
    // resolve it to its own page.
    if (index > 0 || !m_settings.GetBool(SettingId::DisableMain))
        Send(sender.replyAddress.toUtf8(), "COMD/THERE" + content);
    return 0;
}

int Presence::OnThere(const Sender& sender, const QByteArray& content) {
    const std::optional<ChatAddress> address = ParseChatAddress(content);
    if (!address)
        return 0;
    const int index = m_pages.Resolve(*address, sender.replyAddress).index;
    if (index < 0)
        return 0;
    // Someone in a channel of the same name with another password is not listed as present.
    if (address->kind == '3' &&
        !CheckPasswordProof(address->rest, address->name, m_pages.Page(index).password.toUtf8()))
        return 0;
    m_pages.AppendLine(Catalogue::Format(m_catalogue(31), {DisplayName(sender)}), index, QString(),
                       ChatPages::System);
    return 0;
}

// --- ping, refresh and sweep
// ----------------------------------------------------------------------------------

int Presence::OnPing(const Sender& sender, const QByteArray&) {
    // Our own ping is not singled out, so if it reaches us our own entry gets confirmed like the
    // others.
    Send(sender.replyAddress.toUtf8(), "COMD/PONG" + m_local.ModeData());
    return 0;
}

int Presence::OnPong(const Sender& sender, const QByteArray& content) {
    const std::optional<ModeData> data = ParseModeData(content);
    if (!data)
        return 0;
    // For a listed computer the pong confirms the entry and updates its address; the mode data it
    // carries is not taken over. That data must still parse, or the entry stays unconfirmed.
    if (TBasicUserData* user = m_users.FindUser(sender.computer)) {
        user->unconfirmed = false;
        user->ip = sender.sourceIp;
        m_users.NotifyChanged(user);
        return 0;
    }
    // A lost announcement is repaired here, quietly.
    m_users.AddUser(sender.nick, sender.computer, data->zzzz, data->mode, sender.replyAddress,
                    sender.sourceIp, data->message, sender.logon);
    return 0;
}

// Pings when no refresh was sent before, or when more than six minutes have passed; at exactly six
// it still waits. Afterwards all entries are marked unconfirmed, OnPong clears the mark of those
// who answer, and Sweep deals with the rest. Sweeping before the answers had time to arrive would
// drop users who are present.
void Presence::RefreshDecision() {
    if (m_timer.LastRefreshPing.isValid() && m_timer.MinutesSinceRefreshPing() <= kRefreshMinutes)
        return;
    Send("*", "COMD/PING");
    m_timer.RefreshPingSent();
    m_users.MarkAllUnconfirmed();
}

void Presence::Sweep() {
    // Plugins hear of each dropped user, but the main page gets no message, unlike a departure
    // through DECNCT0.
    for (const TBasicUserData& user : m_users.SweepUnconfirmed())
        Q_EMIT pluginEvent(VELK_EVENT_USER_DROPPED, PluginEventTexts::OfDroppedUser(user));
    m_timer.SweepDone = true;
}

// --- modes, focus and nicks
// -------------------------------------------------------------------------------------

int Presence::OnZzzz(const Sender& sender, const QByteArray& content) {
    if (content.isEmpty() || !std::isdigit(static_cast<unsigned char>(content[0])))
        return 0;
    TBasicUserData* user = m_users.FindUser(sender.computer, sender.replyAddress);
    if (!user)
        return 0;
    // imageState packs two values: the ZZZZ digit times 3, plus the mode as 0 to 2. This replaces
    // the first and keeps the second: state 1 with digit 1 becomes 3 + 1 = 4. A negative state
    // counts as 0, because % would otherwise give a negative remainder.
    user->imageState = (content[0] - '0') * 3 + std::max(user->imageState, 0) % 3;
    m_users.NotifyChanged(user);
    return 0;
}

int Presence::OnMode(const Sender& sender, const QByteArray& content) {
    const std::optional<ModeData> data = ParseModeData(content);
    if (!data)
        return 0;
    TBasicUserData* user = m_users.FindUser(sender.computer, sender.replyAddress);
    if (!user)
        return 0;
    const int mode = data->mode.toInt();
    user->mode = data->mode;
    // Modes 1, 2 and 3 become 0, 1 and 2: mode 2 with ZZZZ 1 gives 1 + 3 = 4. A digit outside that
    // range is folded in, 5 being treated as 2. The message below uses the same formula plus 1, so
    // the name shown agrees with the image.
    user->imageState = ((mode + 2) % 3) + data->zzzz.toInt() * 3;
    user->modeMessage = data->message;
    m_users.NotifyChanged(user);
    m_pages.SystemMessage(
        ChatPages::kMain, SystemEvent::ModeChanged,
        Catalogue::Format(m_catalogue(14),
                          {DisplayName(sender), m_local.ModeName((mode + 2) % 3 + 1), data->message}));
    Q_EMIT pluginEvent(VELK_EVENT_MODE_CHANGED, PluginEventTexts::OfUserWithMode(*user));
    return NotificationEvent::ModeChanged;
}

int Presence::OnRename(const Sender& sender, const QByteArray& content) {
    // The new nick will be shown and looked up like a received one, so it gets the same cleaning.
    const QString newNick = ReceivedName(content).trimmed();
    if (newNick.isEmpty())
        return 0;
    TBasicUserData* user = m_users.FindUser(sender.computer, sender.replyAddress);
    if (!user)
        return 0;
    // Both old names must be read before the entry changes; the page message and the plugin event
    // need them at the end.
    const QString oldDisplayName = DisplayName(sender);
    const QString oldNick = user->nick;
    user->nick = newNick;
    user->displayName = newNick;
    // Both nicks are refreshed: somebody else may already use the new one, and somebody who shared
    // the old one may now be alone with it.
    m_users.RefreshDisplayNames(newNick);
    m_users.RefreshDisplayNames(oldNick);
    m_users.NotifyChanged(user);
    if (boardRename)
        boardRename(sender.computer, newNick);
    // The page stays keyed by the reply address, which a rename leaves alone, so changing the
    // caption is enough.
    const int page = m_pages.IndexOfKey(sender.replyAddress);
    if (page > ChatPages::kBoard && m_pages.Page(page).kind == TChannelData::PrivateChat) {
        m_pages.Page(page).caption = newNick;
        Q_EMIT m_pages.pageChanged(page);
    }
    m_pages.SystemMessage(ChatPages::kMain, SystemEvent::NickChanged,
                          Catalogue::Format(m_catalogue(13), {oldDisplayName, newNick}));
    // A rename can move the entry when the list is ordered by display name. The pointer is used
    // again below, so SortAll must leave entries at their addresses.
    if (m_users.SortType() % 4 == UnitUserList::ByDisplayName)
        m_users.SortAll();
    // The record is the entry as it now is; the old nick goes with it, as nothing else tells it.
    Q_EMIT pluginEvent(VELK_EVENT_NICK_CHANGED, PluginEventTexts::OfUserWithMode(*user) << oldNick);
    return NotificationEvent::NickChanged;
}

// --- information, beeps and ping times
// ---------------------------------------------------------------------------

void Presence::InfoRequest(const TBasicUserData& user) {
    // "?" asks; OnInfo on the other side answers with up to three messages marked "!", "|" and
    // "#".
    Send(user.replyAddress.toUtf8(), "COMD/INFO?");
}

int Presence::OnInfo(const Sender& sender, const QByteArray& content) {
    if (content.isEmpty())
        return 0;
    const char kind = content[0];
    // These are answers to our own question: the marker is passed separately and cut from the
    // data. Unknown markers are dropped.
    if (kind != '?') {
        if (kind == '!' || kind == '|' || kind == '#')
            Q_EMIT infoReceived(sender, kind, content.mid(1));
        return 0;
    }
    const QByteArray reply = sender.replyAddress.toUtf8();
    QByteArray fields;
    // A separator follows the last field too, so two fields give two separators. Without a
    // callback the reply is sent with no fields.
    for (const QString& field : infoFields ? infoFields() : QStringList())
        fields += field.toUtf8() + kSep;
    Send(reply, "COMD/INFO!" + fields);
    // Asking ourselves yields the fields alone, without contact card or picture.
    if (m_network.dispatcher().IsSelf(sender))
        return 0;
    Send(reply, "COMD/INFO|" + (contactCard ? contactCard() : QByteArray()));
    // Sent even without a picture: the asker then shows none instead of waiting for one.
    Send(reply, "COMD/INFO#" + (avatarPicture ? avatarPicture() : QByteArray()));
    return 0;
}

void Presence::BeepUser(const TBasicUserData& user) {
    m_pages.AppendLine(Catalogue::Format(m_catalogue(7), {user.displayName}), ChatPages::kMain, QString(),
                       ChatPages::Notice);
    Send(user.replyAddress.toUtf8(), "COMD/BEEP");
}

// One datagram per user but a single line on our main page, with the names joined as "Ann , Bob".
// The pointers must not be null.
void Presence::BeepUsers(const QList<TBasicUserData*>& users) {
    if (users.isEmpty())
        return;
    QStringList names;
    for (const TBasicUserData* user : users) {
        Send(user->replyAddress.toUtf8(), "COMD/BEEP");
        names << user->displayName;
    }
    m_pages.AppendLine(Catalogue::Format(m_catalogue(7), {names.join(QStringLiteral(" , "))}),
                       ChatPages::kMain, QString(), ChatPages::Notice);
}

void Presence::BeepAll() {
    m_pages.AppendLine(m_catalogue(8), ChatPages::kMain, QString(), ChatPages::Notice);
    Send("*", "COMD/BEEP");
}

int Presence::OnBeep(const Sender& sender, const QByteArray&) {
    m_pages.AppendLine(Catalogue::Format(m_catalogue(9), {DisplayName(sender)}), ChatPages::kMain, QString(),
                       ChatPages::Notice);
    return NotificationEvent::Beep;
}

QByteArray Presence::DateTimeNumber(const QDateTime& t) {
    const double days = double(kDayZero.msecsTo(t)) / 86400000.0;
    return QByteArray::number(days, 'g', 15);
}

// The sending time travels inside the message and comes back in SENDPONG, so no pending ping is
// remembered here. Both ends of the measurement come from our own clock, and the other computer's
// clock doesn't matter.
void Presence::PingUser(const TBasicUserData& user) {
    Send(user.replyAddress.toUtf8(), "COMD/SENDPING" + DateTimeNumber(m_clock.Now()));
}

int Presence::OnSendPing(const Sender& sender, const QByteArray& content) {
    // Returned byte for byte without being read, since the asker calculates with its own number.
    Send(sender.replyAddress.toUtf8(), "COMD/SENDPONG" + content);
    return 0;
}

int Presence::OnSendPong(const Sender& sender, const QByteArray& content) {
    bool ok = false;
    const double sent = content.toDouble(&ok);
    if (!ok || !std::isfinite(sent))
        return 0;
    // Must use the same day zero and unit as DateTimeNumber. The difference is rounded up to whole
    // milliseconds after taking off 0.01: 12.004 gives 12, while 12.3 gives 13.
    const double now = double(kDayZero.msecsTo(m_clock.Now())) / 86400000.0;
    // The text keeps about a hundredth of a millisecond; don't let that push an exact value up.
    const double msecs = std::ceil((now - sent) * 86400000.0 - 0.01);
    // About eleven and a half days either way. The limit also keeps the value within what qint64
    // can hold; small negative times remain possible when our clock was set back in between.
    if (msecs < -1e9 || msecs > 1e9)
        return 0; // not a time we sent
    m_pages.AppendLine(
        Catalogue::Format(m_catalogue(69), {DisplayName(sender), QString::number(qint64(msecs))}),
        ChatPages::kMain, QString(), ChatPages::Notice);
    return 0;
}
