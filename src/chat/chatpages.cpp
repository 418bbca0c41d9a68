#include "chat/chatpages.h"

#include "lang/catalogue.h"
#include "net/envelope.h"
#include "settings/settingids.h"
#include "settings/settings.h"

namespace {
constexpr int kCatalogueSystemTitle = 17;
constexpr int kCatalogueBoardCaption = 27;
} // namespace

ChatPages::ChatPages(Settings& settings, const Catalogue& catalogue, Send send, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_send(std::move(send)) {}

void ChatPages::CreateFixedPages() {
    if (!m_pages.empty())
        return;
    AddPage(QStringLiteral("#Main"), QStringLiteral("#Main"), QString(), TChannelData::OpenChannel);
    AddPage(Catalogue::Format(m_catalogue(kCatalogueBoardCaption), {QStringLiteral("0")}), QString(),
            QString(), TChannelData::Board);
}

int ChatPages::AddPage(const QString& caption, const QString& key, const QString& password, int kind) {
    TChannelData page;
    page.caption = caption;
    page.key = key;
    page.password = password;
    page.kind = kind;
    m_pages.push_back(page);
    const int index = Count() - 1;
    Q_EMIT pageAdded(index, m_pages.back());
    return index;
}

int ChatPages::IndexOfKey(const QString& key) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].key == key && m_pages[i].kind != TChannelData::Board)
            return int(i);
    return -1;
}

void ChatPages::Activate(int index) {
    if (index < 0 || index >= Count() || index == m_active)
        return;
    m_active = index;
    Q_EMIT activePageChanged(index);
}

Dispatcher::PageRef ChatPages::Resolve(const ChatAddress& address, const QString& replyAddress) const {
    int index = -1;
    switch (address.kind) {
    case '0':
        index = m_pages.empty() ? -1 : kMain;
        break;
    case '1':
        index = IndexOfKey(replyAddress);
        break;
    default:
        index = IndexOfKey(QString::fromUtf8(address.name));
        break;
    }
    if (index < 0)
        return {};
    const int kind = Page(index).kind;
    Dispatcher::PageKind pageKind = Dispatcher::PageKind::Channel;
    if (index == kMain)
        pageKind = Dispatcher::PageKind::Main;
    else if (kind == TChannelData::Board)
        pageKind = Dispatcher::PageKind::Board;
    else if (kind == TChannelData::PrivateChat)
        pageKind = Dispatcher::PageKind::PrivateChat;
    return {index, pageKind};
}

void ChatPages::AppendLine(const QString& text, int pageIndex, const QString& prefix, int kind) {
    if (pageIndex < 0 || pageIndex >= Count() || text.isEmpty())
        return;
    Q_EMIT lineAppended(pageIndex, kind, text, prefix);
}

int ChatPages::ShowChatLine(const Sender& sender, const QByteArray& content, const QString& displayName,
                            bool self) {
    const std::optional<ChatAddress> address = ParseChatAddress(content);
    if (!address)
        return 0;
    const int index = Resolve(*address, sender.replyAddress).index;
    if (index < 0)
        return 0;
    QByteArray text = address->rest;
    if (address->kind == '3') {
        // Sealed with the channel password, the channel name in front: a wrong password gives garbage.
        const QByteArray name = address->name;
        const QByteArray plain = OpenEnvelope(address->rest, Page(index).password.toUtf8());
        if (!plain.startsWith(name))
            return 0;
        text = plain.mid(name.size());
    }
    AppendLine(QString::fromUtf8(text), index, displayName, self ? Own : Received);
    return 1;
}

void ChatPages::SystemMessage(int pageIndex, int event, const QString& text) {
    if (m_settings.GetBool(SettingId::SystemMessageShow1 + event - 1))
        AppendLine(text, pageIndex, QString(), System);
    if (m_settings.GetBool(SettingId::SystemMessageBalloon1 + event - 1))
        SystemBalloon(text);
}

void ChatPages::SystemBalloon(const QString& text) {
    if (m_settings.GetBool(SettingId::EnableBalloons))
        Q_EMIT balloon(m_catalogue(kCatalogueSystemTitle), text);
}

int ChatPages::OpenPrivateChat(const QString& caption, const QString& address, bool activate, bool announce) {
    int index = IndexOfKey(address);
    if (index < 0) {
        index = AddPage(caption, address, QString(), TChannelData::PrivateChat);
        if (announce)
            m_send(address.toUtf8(), "COMD/CONECT1");
    } else if (Page(index).tabTag == 0 && announce) {
        m_send(address.toUtf8(), "COMD/CONECT1");
    }
    if (activate)
        Activate(index);
    return index;
}

void ChatPages::ClosePage(int index) {
    if (index <= kBoard || index >= Count())
        return;
    const TChannelData page = Page(index);
    const QByteArray key = page.key.toUtf8();
    switch (page.kind) {
    case TChannelData::OpenChannel:
        m_send("*", "COMD/DECNCT2" + CountedName(key));
        Q_EMIT pluginEvent(40107, {page.key});
        break;
    case TChannelData::PrivateChat:
        if (page.tabTag == 1) {
            m_send(key, "COMD/DECNCT1");
            Q_EMIT pluginEvent(40108, {page.caption, page.key});
        }
        break;
    case TChannelData::PasswordChannel:
        m_send("*", "COMD/DECNCT3" + CountedName(key) + PasswordProof(key, page.password.toUtf8()));
        Q_EMIT pluginEvent(40107, {page.key});
        break;
    default:
        break;
    }
    m_pages.erase(m_pages.begin() + index);
    if (m_active >= index)
        m_active = m_active == index ? kMain : m_active - 1;
    Q_EMIT pageRemoved(index);
}

void ChatPages::CloseAllPages() {
    while (Count() > kBoard + 1)
        ClosePage(kBoard + 1);
}
