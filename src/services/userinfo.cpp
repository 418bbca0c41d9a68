/*
 * Keeps one information page per computer and fills it from messages. HandleInfo takes three
 * kinds: '!' creates or refreshes a page, '|' adds a contact card to an existing one, and '#'
 * passes a picture to the avatars. The remaining methods find the page by computer name, then use
 * its nick and computer to reach the avatar settings. A page marked own takes its card from the
 * settings and its picture from the own avatar, and the peer actions skip it.
 */
#include "services/userinfo.h"

#include "chat/channels.h"
#include "chat/chataddress.h"
#include "lang/catalogue.h"
#include "net/network.h"
#include "presence/tbasicuserdata.h"
#include "presence/unituserlist.h"
#include "services/avatars.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QRegularExpression>

namespace {

constexpr int kCatalogueModeName = 35; // + mode - 1
// Fields of the answer after the empty first one: system, processor, memory, version, channels.
constexpr int kReplyFields = 6;

} // namespace

UserInfo::UserInfo(Settings& settings, const Catalogue& catalogue, Network& network, UnitUserList& users,
                   Avatars& avatars, Channels& channels, Send send, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_network(network), m_users(users),
      m_avatars(avatars), m_channels(channels), m_send(std::move(send)) {
    connect(&m_avatars, &Avatars::avatarChanged, this, [this](const QString& nick, const QString& computer) {
        // The computer finds the page, but the nick must match too, because an avatar belongs to
        // the pair and another nick may have used the same computer.
        const UserInfoPage* page = Page(computer);
        if (page && page->nick == nick)
            Q_EMIT pictureChanged(computer);
    });
}

const UserInfoPage* UserInfo::Page(const QString& computer) const {
    const auto it = m_pages.find(computer);
    return it == m_pages.end() ? nullptr : &it->second;
}

UserInfoPage* UserInfo::FindPage(const QString& computer) {
    const auto it = m_pages.find(computer);
    return it == m_pages.end() ? nullptr : &it->second;
}

QString UserInfo::ModeName(int mode) const {
    // Modes 1 to 3 map to catalogue entries 35 to 37. Any other mode, such as the 0 given to a
    // sender missing from the user list, has no name.
    return mode >= 1 && mode <= 3 ? m_catalogue(kCatalogueModeName + mode - 1) : QString();
}

// Pages store the mode's text, so it must be looked up again when the catalogue's texts change.
void UserInfo::RefreshModeNames() {
    for (auto& entry : m_pages)
        entry.second.modeName = ModeName(entry.second.mode);
}

QStringList UserInfo::Computers() const {
    QStringList computers;
    for (const auto& [computer, page] : m_pages)
        computers << computer;
    return computers;
}

void UserInfo::HandleInfo(const Sender& sender, char kind, const QByteArray& data) {
    switch (kind) {
    case '!': {
        // Peers choose how many windows we keep: one per computer of the user list, and our own.
        const bool own = m_network.dispatcher().IsSelf(sender);
        const TBasicUserData* user = m_users.FindUser(sender.computer);
        if (!own && !user && !FindPage(sender.computer))
            return;
        UserInfoPage& page = m_pages[sender.computer];
        // Compared before the fields below are overwritten. Another nick on this computer clears
        // the MAC address, which lets FillMac look it up afresh.
        const bool sameUser = page.nick == sender.nick && page.computer == sender.computer;
        page.nick = sender.nick;
        page.computer = sender.computer;
        page.logon = sender.logon;
        page.ip = sender.sourceIp;
        page.replyAddress = sender.replyAddress;
        page.own = own;
        if (!sameUser)
            page.mac.clear();
        page.caption = QLatin1Char(' ') +
                       (user ? user->displayName
                             : m_users.SenderDisplayName(sender.nick, sender.computer, sender.sourceIp));
        page.mode = user ? user->mode.toInt() : 0;
        page.modeName = ModeName(page.mode);
        page.modeMessage = user ? user->modeMessage : QString();
        // A split gives at least one item even for empty data, so removing the first is always
        // valid.
        QList<QByteArray> fields = data.split(kSep);
        fields.removeFirst(); // always empty
        // Five fields are read below. An answer with just system and processor gets three empty
        // ones, and surplus fields are ignored.
        while (fields.size() < kReplyFields - 1)
            fields << QByteArray();
        page.os = QString::fromUtf8(fields[0]);
        page.cpu = QString::fromUtf8(fields[1]);
        page.memory = QString::fromUtf8(fields[2]);
        page.version = QString::fromUtf8(fields[3]);
        // A run of line breaks counts as one separator, so "A\r\nB\r\n" gives two channels.
        page.channels = QString::fromUtf8(fields[4]).split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                           Qt::SkipEmptyParts);
        page.channels.sort(Qt::CaseInsensitive);
        // The own card comes from the settings, which is why a '|' message for the own page is
        // ignored.
        if (own)
            page.card = ContactCard::Load(m_settings);
        Q_EMIT pageReady(sender.computer);
        break;
    }
    case '|': {
        UserInfoPage* page = FindPage(sender.computer);
        // A card never creates a page, so it is dropped unless a '!' answer came first. One that
        // cannot be parsed leaves the previous card in place.
        if (!page || page->own)
            return;
        if (const std::optional<ContactCard::Fields> card = ContactCard::Parse(data)) {
            page->card = *card;
            Q_EMIT cardReceived(sender.computer);
        }
        break;
    }
    case '#':
        // Stored whether or not a window is open; an open one follows through avatarChanged.
        m_avatars.Receive(sender.nick, sender.computer, data);
        if (Page(sender.computer))
            Q_EMIT avatarReceived(sender.computer);
        break;
    default:
        break;
    }
}

void UserInfo::Refresh(const QString& computer) {
    // Uses the reply address from the last '!' message. The page keeps its old contents until
    // HandleInfo receives a new one.
    if (const UserInfoPage* page = Page(computer); page && m_send)
        m_send(page->replyAddress.toUtf8(), "COMD/INFO?");
}

QString UserInfo::SharedFolders(const QString& computer) {
    return QStringLiteral("smb://") + computer + QLatin1Char('/');
}

void UserInfo::JoinChannel(const QString& name) {
    if (name.isEmpty())
        return;
    // A name with "#" is joined as it stands; any other goes to the password join with no password
    // supplied.
    if (name.startsWith(u'#'))
        m_channels.JoinChannel(name, true);
    else
        m_channels.JoinPasswordChannel(name, std::nullopt, true);
    Q_EMIT mainWindowRequested();
}

void UserInfo::FillMac(const QString& computer, const std::function<QString(const QString&)>& lookup) {
    UserInfoPage* page = FindPage(computer);
    // A MAC address already found is not looked up again, while a failed lookup leaves the field
    // empty so the next call retries.
    if (!page || !m_settings.GetBool(SettingId::UserInfoGetMac) || !page->mac.isEmpty() || page->ip.isEmpty())
        return;
    const QString mac = lookup ? lookup(page->ip) : VelkUtils::RemoteMacAddress(page->ip);
    if (mac.isEmpty())
        return;
    // The leading blanks are part of the stored text, so it is not a bare address.
    page->mac = QStringLiteral("      ") + mac;
    Q_EMIT macChanged(computer);
}

void UserInfo::SaveOwn(const ContactCard::Fields& card, const QImage& picture) {
    ContactCard::Store(m_settings, card);
    // The picture is set before the broadcast so that peers get the new one.
    m_avatars.SetOwnPicture(picture);
    m_avatars.BroadcastOwn();
    // The page holds its own copy of the card, which would stay outdated until the next '!'
    // message.
    for (auto& [computer, page] : m_pages)
        if (page.own)
            page.card = card;
}

void UserInfo::SavePeerPicture(const QString& computer, const QImage& picture) {
    if (const UserInfoPage* page = Page(computer); page && !page->own)
        m_avatars.SavePeerPicture(page->nick, page->computer, picture);
}

// Gives a null image when the computer has no page.
QImage UserInfo::Picture(const QString& computer) const {
    const UserInfoPage* page = Page(computer);
    if (!page)
        return {};
    if (page->own)
        return m_avatars.OwnPicture();
    return Avatars::Load(m_avatars.AvatarPath(page->nick, page->computer, true));
}

void UserInfo::ToggleBlocked(const QString& computer) {
    // The setting belongs to nick and computer together, so it does not carry over to another nick
    // on that computer.
    if (const UserInfoPage* page = Page(computer); page && !page->own)
        m_avatars.SetBlocked(page->nick, page->computer, !m_avatars.IsBlocked(page->nick, page->computer));
}

void UserInfo::ToggleRefresh(const QString& computer) {
    if (const UserInfoPage* page = Page(computer); page && !page->own)
        m_avatars.SetRefreshAllowed(page->nick, page->computer,
                                    !m_avatars.RefreshAllowed(page->nick, page->computer));
}

bool UserInfo::IsBlocked(const QString& computer) const {
    const UserInfoPage* page = Page(computer);
    return page && m_avatars.IsBlocked(page->nick, page->computer);
}

bool UserInfo::RefreshAllowed(const QString& computer) const {
    const UserInfoPage* page = Page(computer);
    // Without a page this answers true while IsBlocked answers false, so an unknown computer
    // counts as not blocked and free to refresh.
    return !page || m_avatars.RefreshAllowed(page->nick, page->computer);
}
