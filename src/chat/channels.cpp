/*
 * Turns a typed or invited name into a chat page and announces it to the peers through m_send. The
 * cleaned name is the page key, so a second join finds the existing page and announces nothing. An
 * invitation makes a round trip: OnInvite puts the received payload into the values of two
 * buttons, and InvitationAnswer parses the chosen value and joins through the same methods as a
 * typed name.
 */
#include "chat/channels.h"

#include "app/uiport.h"
#include "app/version.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "net/frame.h"
#include "net/sender.h"
#include "settings/settingids.h"
#include "settings/settings.h"

Channels::Channels(ChatPages& pages, const Catalogue& catalogue, UiPort& ui, Send send, QObject* parent)
    : QObject(parent), m_pages(pages), m_catalogue(catalogue), m_ui(ui), m_send(std::move(send)) {}

QString Channels::ChannelName(const QString& typed, QChar prefix) {
    // The cut comes before the prefix is added, so 30 characters typed without a prefix become 31
    // before cleaning.
    QString name = typed.left(kMaxNameLength);
    if (!name.startsWith(prefix))
        name.prepend(prefix);
    name = CleanName(name);
    return name == QString(prefix) ? QString() : name;
}

int Channels::JoinChannel(const QString& typed, bool activate) {
    const QString name = ChannelName(typed, QLatin1Char('#'));
    if (name.isEmpty())
        return -1;
    int index = m_pages.IndexOfKey(name);
    if (index < 0) {
        index = m_pages.AddPage(name, name, QString(), TChannelData::OpenChannel);
        m_send("*", "COMD/CONECT2" + CountedName(name.toUtf8()));
    }
    if (activate)
        m_pages.Activate(index);
    return index;
}

int Channels::JoinPasswordChannel(const QString& typed, std::optional<QString> password, bool activate) {
    const QString name = ChannelName(typed, QLatin1Char('@'));
    if (name.isEmpty())
        return -1;
    int index = m_pages.IndexOfKey(name);
    if (index >= 0) {
        if (activate)
            m_pages.Activate(index);
        return index;
    }
    // Only an absent password raises the question; one given but empty fails the next check and
    // joins nothing.
    if (!password)
        password = m_ui.AskText(QStringLiteral("VelkChat ") + QLatin1String(Version::kVersion),
                                QStringLiteral("Password ?"), QString(), true);
    if (!password || password->isEmpty())
        return -1;
    index = m_pages.AddPage(name, name, *password, TChannelData::PasswordChannel);
    if (activate)
        m_pages.Activate(index);
    const QByteArray key = name.toUtf8();
    // The password itself is not sent, only the name sealed with it, which a peer holding the same
    // password can open and compare.
    m_send("*", "COMD/CONECT3" + CountedName(key) + PasswordProof(key, password->toUtf8()));
    return index;
}

void Channels::InviteToChannel(const QString& replyAddress, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= m_pages.Count())
        return;
    const TChannelData& page = m_pages.Page(pageIndex);
    // An open channel's empty password still goes out, as a count of 0, because InvitationAnswer
    // refuses a payload without two counted fields.
    m_send(replyAddress.toUtf8(),
           "COMD/INVITE" + CountedName(page.key.toUtf8()) + CountedName(page.password.toUtf8()));
}

int Channels::OnInvite(const Sender& sender, const QByteArray& content) {
    // TakeCounted shortens what it reads, so it gets a copy: the buttons below need the content
    // whole.
    QByteArray rest = content;
    const std::optional<QByteArray> name = TakeCounted(rest);
    if (!name || name->isEmpty() || m_pages.IndexOfKey(QString::fromUtf8(*name)) >= 0)
        return 0;
    // The question is rendered as markup: the channel name gets the cleaning every channel name gets.
    const QString question =
        Catalogue::Format(m_catalogue(77), {sender.nick, CleanName(QString::fromUtf8(*name))});
    // The payload rides in the buttons; it comes from a peer, so it is escaped like any attribute text.
    const QString payload =
        MarkupRenderer::EscapeHtml(QStringLiteral("INVITE") + QString::fromLatin1(content));
    const QString colour = MarkupRenderer::HtmlColor(m_pages.settings().GetInt(SettingId::QuoteColor));
    m_pages.AppendHtml(
        QStringLiteral("<table border=1 width=100%  cellspacing=1  cellpadding=0  ><td width=100% ><table "
                       "width=100% bordercolor=\"#FFFFFF\" bgcolor=\"") +
            colour + QStringLiteral("\" cellspacing=0 cellpadding=2 ><td width=100% >") +
            m_pages.FontLine(question, ChatPages::Own) +
            QStringLiteral("</td><td><input type=\"button\" value=\"Yes\" OnClick=\"1") + payload +
            QStringLiteral("\" ></td><td><input type=\"button\" value=\"No\" OnClick=\"0") + payload +
            QStringLiteral("\"  ></td></table></td></table>"),
        ChatPages::kMain, ChatPages::Invitation);
    m_pages.SystemBalloon(question);
    return 0;
}

void Channels::InvitationAnswer(const QString& value) {
    if (!value.startsWith(QLatin1String("1INVITE")))
        return;
    // The first seven characters are the answer digit and INVITE. toLatin1 reverses the fromLatin1
    // of OnInvite byte for byte, so the counts still fit; UTF-8 may be decoded only after the
    // fields are split.
    QByteArray rest = value.mid(7).toLatin1();
    const std::optional<QByteArray> name = TakeCounted(rest);
    const std::optional<QByteArray> password = TakeCounted(rest);
    if (!name || !password)
        return;
    const QString channel = QString::fromUtf8(*name);
    // The prefix alone decides the kind. A name with neither prefix goes to JoinChannel, which
    // puts "#" in front.
    if (channel.startsWith(QLatin1Char('@')))
        JoinPasswordChannel(channel, QString::fromUtf8(*password), true);
    else
        JoinChannel(channel, true);
}
