#include "chat/commandline.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "chat/channels.h"
#include "chat/chatpages.h"
#include "chat/favourites.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/network.h"
#include "presence/localuser.h"
#include "presence/presence.h"
#include "presence/unituserlist.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QRegularExpression>

namespace {

constexpr int kSendGuardMsecs = 1600;

// Exact: the trimmed upper-case input equals the word. Prefix: the untrimmed upper-case input starts with the
// word and its trailing blank.
bool Exact(const QString& upper, const char* word) {
    return upper.trimmed() == QLatin1String(word);
}
bool Prefix(const QString& upper, const char* word) {
    return upper.startsWith(QLatin1String(word) + QLatin1Char(' '));
}
QString FirstLine(const QString& input) {
    const qsizetype end = input.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return end < 0 ? input : input.left(end);
}

} // namespace

CommandLine::CommandLine(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                         ChatPages& pages, LocalUser& local, Presence& presence, MarkupRenderer& renderer,
                         Channels& channels, UnitUserList& users, Favourites& favourites, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_network(network),
      m_pages(pages), m_local(local), m_presence(presence), m_renderer(renderer), m_channels(channels),
      m_users(users), m_favourites(favourites) {}

bool CommandLine::Submit(const QString& input) {
    if (input.isEmpty())
        return true;
    m_editing.Remember(input);
    if (input.startsWith(QLatin1Char('/'))) {
        RunCommand(input);
        return true;
    }
    return SendPlainLine(input);
}

void CommandLine::RunCommand(const QString& input) {
    const QString upper = input.toUpper();
    const QString first = FirstLine(input);
    if (upper == QLatin1String("/?") || Prefix(upper, "/?")) {
        ShowHelp();
    } else if (Prefix(upper, "/NICK") && first.size() > 6) {
        m_local.SetNick(LocalUser::FromList, first.mid(6));
    } else if (Exact(upper, "/WHO") || Prefix(upper, "/WHO") || Exact(upper, "/REFRESH") ||
               Prefix(upper, "/REFRESH")) {
        m_presence.RefreshDecision();
    } else if (Exact(upper, "/CLEAR") || Prefix(upper, "/CLEAR")) {
        m_pages.ClearPage(m_pages.ActivePage());
    } else if (upper == QLatin1String("/ME") || Prefix(upper, "/ME")) {
        SendActionLine(input);
    } else if (Exact(upper, "/HERE")) {
        m_presence.WhoIsHere(m_pages.ActivePage());
    } else if (Prefix(upper, "/MODE")) {
        ModeCommand(m_local.ModeDigit().toInt(), input, 6);
    } else if (Exact(upper, "/AWAY") || Prefix(upper, "/AWAY")) {
        ModeCommand(3, input, 6);
    } else if (Exact(upper, "/BUSY") || Prefix(upper, "/BUSY")) {
        ModeCommand(2, input, 6);
    } else if (Exact(upper, "/AVLB") || Prefix(upper, "/AVLB")) {
        ModeCommand(1, input, 6);
    } else if (Prefix(upper, "/JOIN") && first.size() >= 7) {
        const QString name = first.mid(6).trimmed();
        if (name.startsWith(QLatin1Char('@')))
            m_channels.JoinPasswordChannel(name, std::nullopt, true);
        else if (!name.isEmpty())
            m_channels.JoinChannel(name, true);
    } else if (Exact(upper, "/FAV")) {
        const int active = m_pages.ActivePage();
        const TChannelData& page = m_pages.Page(active);
        const bool channel =
            page.kind == TChannelData::OpenChannel || page.kind == TChannelData::PasswordChannel;
        if (active > ChatPages::kBoard && channel &&
            m_favourites.AddFavourite(page.caption, page.password, 1))
            m_pages.AppendLine(m_catalogue(72), active, QString(), ChatPages::System);
    } else if (Prefix(upper, "/CHAT") && first.size() >= 7) {
        if (const TBasicUserData* user = m_users.FindUserByDisplayName(first.mid(6).trimmed()))
            m_pages.OpenPrivateChat(user->displayName, user->replyAddress, true, true);
    } else {
        UnknownCommand(input);
    }
}

void CommandLine::ShowHelp() {
    static const char* const kWords[] = {
        "[HR]/? = %s", "/help = %s",  "/here = %s", "/me = %s",      "/join = %s",    "/chat = %s",
        "/nick = %s",  "/clear = %s", "/who = %s",  "/refresh = %s", "/who_net = %s", "/refresh_net = %s"};
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << Catalogue::Format(QLatin1String(kWords[i]), {m_catalogue(53 + i)});
    if (m_pages.ActivePage() == ChatPages::kBoard)
        m_pages.Activate(ChatPages::kMain);
    m_pages.AppendLine(lines.join(QLatin1Char('\r')) + QStringLiteral("[HR]"), m_pages.ActivePage(),
                       QString(), ChatPages::Raw);
}

QByteArray CommandLine::ChannelPayload(int pageIndex, const QByteArray& text) const {
    const TChannelData& page = m_pages.Page(pageIndex);
    const QByteArray key = page.key.toUtf8();
    if (page.kind == TChannelData::PasswordChannel)
        return "TEXT3" + CountedName(key) + SealEnvelope(key + text, page.password.toUtf8());
    return "TEXT2" + CountedName(key) + text;
}

void CommandLine::SendActionLine(const QString& input) {
    const int active = m_pages.ActivePage();
    const QByteArray text = input.toUtf8();
    if (active == ChatPages::kMain) {
        if (!m_settings.GetBool(SettingId::DisableMain))
            m_network.SendDatagram("*", "TEXT0" + text);
        return;
    }
    if (active == ChatPages::kBoard)
        return;
    const TChannelData& page = m_pages.Page(active);
    if (page.kind == TChannelData::PrivateChat) {
        m_pages.AppendLine(input.mid(3), active,
                           QStringLiteral("<B>*") + m_renderer.RenderMarkup(m_local.Nick(), true) +
                               QStringLiteral("*</B> "),
                           ChatPages::Own);
        m_network.SendDatagram(page.key.toUtf8(), "TEXT1" + text);
        return;
    }
    m_network.SendDatagram("*", ChannelPayload(active, text));
}

void CommandLine::ModeCommand(int mode, const QString& input, int wordLength) {
    const QString argument = input.trimmed().mid(wordLength).trimmed();
    m_local.SetMode(mode, argument.isEmpty() ? m_local.DefaultModeMessage(mode) : argument);
}

void CommandLine::UnknownCommand(const QString& input) {
    if (m_pages.ActivePage() == ChatPages::kBoard)
        m_pages.Activate(ChatPages::kMain);
    const QString text =
        Catalogue::Format(m_catalogue(65) + QStringLiteral("\r\n") + m_catalogue(66), {input});
    m_pages.AppendLine(text, m_pages.ActivePage(), QString(), ChatPages::System);
}

bool CommandLine::SendGuardAllows() {
    // At most three lines in any 1.6 seconds.
    const QDateTime now = m_clock.Now();
    const QDateTime& oldest = m_lastSends[0];
    if (oldest.isValid() && oldest.date() == now.date() && oldest.msecsTo(now) <= kSendGuardMsecs)
        return false;
    m_lastSends[0] = m_lastSends[1];
    m_lastSends[1] = m_lastSends[2];
    m_lastSends[2] = now;
    return true;
}

bool CommandLine::SendPlainLine(const QString& input) {
    if (!SendGuardAllows())
        return false;
    if (input.trimmed().isEmpty())
        return true;
    const int active = m_pages.ActivePage();
    const QByteArray text = input.toUtf8();
    if (active == ChatPages::kBoard) {
        if (input != m_settings.GetSetting(SettingId::BoardMessage))
            m_network.SendDatagram("*", "BORD/SEND1" + text);
        m_settings.SetSetting(SettingId::BoardMessage, input);
        m_settings.SetSetting(SettingId::BoardMessageDate, FormatDateTimeText(m_clock.Now()));
        return true;
    }
    if (active == ChatPages::kMain) {
        // Shown when our own datagram comes back.
        m_network.SendDatagram("*", "TEXT0" + text);
        return true;
    }
    const TChannelData& page = m_pages.Page(active);
    const QByteArray key = page.key.toUtf8();
    switch (page.kind) {
    case TChannelData::OpenChannel:
        m_network.SendDatagram("*", "TEXT2" + CountedName(key) + text);
        break;
    case TChannelData::PasswordChannel:
        m_network.SendDatagram("*",
                               "TEXT3" + CountedName(key) + SealEnvelope(key + text, page.password.toUtf8()));
        break;
    case TChannelData::PrivateChat:
        // The partner's copy does not come back to us: echo it here.
        m_pages.AppendLine(input, active,
                           QLatin1Char('<') + m_renderer.RenderMarkup(m_local.Nick(), true) +
                               QStringLiteral("> "),
                           ChatPages::Own);
        m_network.SendDatagram(key, "TEXT1" + text);
        break;
    default:
        break;
    }
    return true;
}
