/*
 * Keeps the chat pages as two parallel vectors, one with each page's data and one with its header
 * and HTML lines, and reports changes to them by signal. A received chat line passes from
 * ParseChatAddress through Resolve to its page, is unsealed when it comes for a password channel,
 * and goes through AppendLine, which renders, stores and announces it, before plugins hear of it.
 * System messages take the same AppendLine path, while ready HTML enters by AppendHtml. Indexes 0
 * and 1 are taken for #Main and the board throughout, so CreateFixedPages has to run before other
 * pages are added. Closing a page shifts the indexes behind it, which is why the order of the
 * signals in ClosePage matters.
 */
#include "chat/chatpages.h"

#include "app/clock.h"
#include "app/version.h"
#include "chat/markuprenderer.h"
#include "chat/timestamp.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/events.h"
#include "plugins/plugineventtexts.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <velk_plugin.h>

namespace {
constexpr int kCatalogueSystemTitle = 17;
constexpr int kCatalogueBoardCaption = 27;
} // namespace

// The four references are kept, so their objects must outlive the pages. The send function is
// called without a test for being set, unlike ownNick and the avatar callbacks, which may stay
// empty.
ChatPages::ChatPages(Settings& settings, const Catalogue& catalogue, const Clock& clock,
                     MarkupRenderer& renderer, Send send, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_renderer(renderer),
      m_send(std::move(send)) {}

// The order of the two calls is what makes kMain 0 and kBoard 1. A second call does nothing, since
// the list is no longer empty.
void ChatPages::CreateFixedPages() {
    if (!m_pages.empty())
        return;
    AddPage(QStringLiteral("#Main"), QStringLiteral("#Main"), QString(), TChannelData::OpenChannel);
    // The board has an empty key, which is why IndexOfKey passes over pages of kind Board: an
    // empty key must not lead there.
    AddPage(Catalogue::Format(m_catalogue(kCatalogueBoardCaption), {QStringLiteral("0")}), QString(),
            QString(), TChannelData::Board);
}

// Tests neither for a key already in use nor for kMaxPages; OpenPrivateChat does both before it
// calls. The new page is not made active.
int ChatPages::AddPage(const QString& caption, const QString& key, const QString& password, int kind) {
    TChannelData page;
    page.caption = caption;
    page.key = key;
    page.password = password;
    page.kind = kind;
    m_pages.push_back(page);
    m_documents.emplace_back();
    const int index = Count() - 1;
    // Both vectors have grown by now, so a slot may already query the new index. The reference
    // points into m_pages and holds only until that vector changes.
    Q_EMIT pageAdded(index, m_pages.back());
    return index;
}

int ChatPages::IndexOfKey(const QString& key) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].key == key && m_pages[i].kind != TChannelData::Board)
            return int(i);
    return -1;
}

// An index out of range and the page already active are both ignored, so activePageChanged tells
// of a real change.
void ChatPages::Activate(int index) {
    if (index < 0 || index >= Count() || index == m_active)
        return;
    // Set before the signals, so that a slot asking ActivePage() gets the new page.
    m_active = index;
    // The mark of new lines goes once the page is looked at.
    if (Page(index).activity) {
        Page(index).activity = false;
        Q_EMIT pageChanged(index);
    }
    Q_EMIT activePageChanged(index);
}

void ChatPages::ActivateNext(int step) {
    // In C++ the remainder of a negative number is negative, hence the added Count(). With 3
    // pages, page 0 active and step -1: -1 % 3 is -1, plus 3 is 2, the last page.
    if (Count() > 0)
        Activate(((m_active + step) % Count() + Count()) % Count());
}

// Board items and page items exclude each other. The two board enable flags,
// ownBoardMessageEnabled and boardSortEnabled, keep their default of false here.
ChatMenuState ChatPages::MenuState(bool htmlView, bool hasSelection) const {
    ChatMenuState state;
    const bool board = m_active == kBoard;
    state.title = m_active < Count() ? Page(m_active).caption : QString();
    state.copy = htmlView;
    state.selectAll = htmlView;
    state.copyEnabled = htmlView && hasSelection;
    state.find = state.openLog = state.addLine = state.whoIsOnline = !board;
    state.boardItems = board;
    // #Main and the board cannot be closed; ClosePage refuses the same two indexes.
    state.close = m_active > kBoard;
    return state;
}

void ChatPages::AddRuleLine() {
    // Being Raw, the rule gets no time stamp and marks no activity, but as it goes through
    // AppendLine it is also sent to the log.
    if (m_active != kBoard)
        AppendLine(QStringLiteral("[HR]"), m_active, QString(), Raw);
}

// With the board left out, a position in this list is not a page index: entry 0 is page 0, but
// entry 1 is page 2.
QStringList ChatPages::LogMenuCaptions() const {
    QStringList captions;
    for (int i = 0; i < Count(); ++i)
        if (i != kBoard)
            captions << Page(i).caption;
    return captions;
}

// Finds the page by what identifies it for the sender: #Main by its fixed index, a private chat by
// the reply address, a channel by its name.
Dispatcher::PageRef ChatPages::Resolve(const ChatAddress& address, const QString& replyAddress) const {
    int index = -1;
    switch (address.kind) {
    case '0':
        index = m_pages.empty() ? -1 : kMain;
        break;
    case '1':
        index = IndexOfKey(replyAddress);
        break;
    default: {
        // "2" names open channels and "3" password channels only: a peer without the password cannot
        // reach a password channel by calling it open.
        index = IndexOfKey(QString::fromUtf8(address.name));
        const int wanted = address.kind == '3' ? TChannelData::PasswordChannel : TChannelData::OpenChannel;
        // The first test catches both a name not found (-1) and the name "#Main", whose page has
        // the kind OpenChannel and would otherwise pass as an ordinary open channel.
        if (index <= kBoard || Page(index).kind != wanted)
            index = -1;
        break;
    }
    }
    if (index < 0)
        return {};
    const int kind = Page(index).kind;
    Dispatcher::PageKind pageKind = Dispatcher::PageKind::Channel;
    // Has to be decided by index, because #Main shares its kind with the open channels.
    if (index == kMain)
        pageKind = Dispatcher::PageKind::Main;
    else if (kind == TChannelData::Board)
        pageKind = Dispatcher::PageKind::Board;
    else if (kind == TChannelData::PrivateChat)
        pageKind = Dispatcher::PageKind::PrivateChat;
    return {index, pageKind};
}

// Maps a line kind to a font slot: negative kinds and System use slot 1, Own 2, Received 3, Notice
// 4, and Extra jumps to 13. The slot less one is added to the first setting id, so Received reads
// FontName1 + 2; the font ids must therefore stay consecutive. The pieces form one tag when joined
// as opening, size, colour, and only colour closes it, so size may be left out but colour may not.
ChatPages::Font ChatPages::FontOf(int kind) const {
    const int slot = kind < 0 ? 1 : (kind == Extra ? 13 : kind + 1);
    const int k = slot - 1;
    Font font;
    font.opening = QStringLiteral("<font  face=\"") +
                   MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + k)) +
                   QStringLiteral("\" charst=\"") +
                   MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontCharset1 + k)) +
                   QStringLiteral("\" ");
    font.size = QStringLiteral(" size=\"") +
                MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontSize1 + k)) +
                QStringLiteral("\" ");
    font.colour = QStringLiteral(" color=\"") +
                  MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + k)) +
                  QStringLiteral("\">");
    return font;
}

// System lines have their own switch and format; other kinds share the second pair. AppendLine
// asks for a stamp only when ShowTime is on as well, so a stamp in a line needs both switches.
QString ChatPages::TimeStamp(int kind) const {
    const bool system = kind == System;
    if (!m_settings.GetBool(system ? SettingId::ShowTimeS : SettingId::ShowTimeN))
        return QString();
    const QString format = m_settings.GetSetting(system ? SettingId::TimeSFormat : SettingId::TimeNFormat);
    return FormatTimeStamp(format, m_clock.Now()) + QLatin1Char(' ');
}

QString ChatPages::FontLine(const QString& text, int kind) {
    const Font font = FontOf(kind);
    return font.opening + font.size + font.colour + m_renderer.RenderMarkup(text, kind > 1, true);
}

// The prefix goes in as ready HTML, so callers must have rendered or escaped any name in it; only
// the text is rendered here. Empty text or an unknown page adds nothing.
void ChatPages::AppendLine(const QString& text, int pageIndex, const QString& prefix, int kind) {
    if (pageIndex < 0 || pageIndex >= Count() || text.isEmpty())
        return;
    TChannelData& page = m_pages[size_t(pageIndex)];
    // Own, Received and Extra lines mark a page that is not active; system lines, notices and raw
    // lines do not. A page already marked is not announced again.
    if (kind > 0 && kind != Notice && pageIndex != m_active && !page.activity) {
        page.activity = true;
        Q_EMIT pageChanged(pageIndex);
    }
    const Font font = FontOf(kind);
    QString body = prefix + m_renderer.RenderMarkup(text, kind > 1, true, 0, kind >= Own && kind <= Notice);
    // Raw and Invitation are negative and so never get a time stamp.
    if (kind >= 0 && m_settings.GetBool(SettingId::ShowTime))
        body = TimeStamp(kind) + body;
    QString line = font.opening + font.size + font.colour + body;
    if ((kind == Own || kind == Received) && m_settings.GetBool(SettingId::ShowMessageDelimiter))
        line = QStringLiteral("<table width=\"100%\" height=1 border=\"0\" cellpadding=0 cellspacing=0><td "
                              "width=\"10\" align=\"left\" valign=\"top\"><img src=\"#ICON2\" border=\"0\" "
                              "valign=\"middle\"></td><td>") +
               line + QStringLiteral("</td></table>");

    PageDocument& document = m_documents[size_t(pageIndex)];
    document.lines.push_back({line, kind});
    Q_EMIT lineAppended(pageIndex, kind, text, prefix, line);
    // Runs after lineAppended, so a view briefly holds one line more than the limit and then drops
    // its first, just as the stored list does.
    KeepLineLimit(pageIndex);
    // The log gets the line without font size and delimiter table, but with time stamp and prefix.
    Q_EMIT logLine(pageIndex, font.opening + font.colour + body);
}

void ChatPages::KeepLineLimit(int pageIndex) {
    // Whole lines go, oldest first, one per new line: a page with a limit stays bounded. Keeping all lines
    // still keeps no more than a page can hold whatever peers send.
    int limit = m_settings.GetInt(SettingId::KeepMaxChatLines);
    // Zero, a negative value and anything above 5000 all end up as 5000.
    if (limit <= 0 || limit > kMaxPageLines)
        limit = kMaxPageLines;
    PageDocument& document = m_documents[size_t(pageIndex)];
    // One removal is enough because each caller has just added one line. A limit lowered from 500
    // to 100 does not shrink a page of 500 lines: the next line makes 501 and the removal brings
    // it back to 500.
    if (int(document.lines.size()) > limit) {
        document.lines.pop_front();
        Q_EMIT oldestLineRemoved(pageIndex);
    }
}

void ChatPages::AppendHtml(const QString& html, int pageIndex) {
    AppendHtml(html, pageIndex, Raw);
}

// The HTML is stored unchanged, so the caller answers for its escaping. Unlike AppendLine this
// sets no activity mark and sends nothing to the log, and lineAppended carries empty text and
// prefix.
void ChatPages::AppendHtml(const QString& html, int pageIndex, int kind) {
    if (pageIndex == kBoard || pageIndex < 0 || pageIndex >= Count() || html.isEmpty())
        return;
    m_documents[size_t(pageIndex)].lines.push_back({html, kind});
    Q_EMIT lineAppended(pageIndex, kind, QString(), QString(), html);
    KeepLineLimit(pageIndex);
}

// CreateFixedPages leaves #Main without this header; it comes in through ClearPage(kMain), which
// also picks up changed fonts, colours and nick.
QString ChatPages::MainHeader() {
    const int link = 11; // font slot 12: links
    const QString linkColour = MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + link));
    const QString welcome = Catalogue::Format(
        m_catalogue(0), {QStringLiteral("[B]VelkChat[/B] ") + QLatin1String(Version::kVersion),
                         ownNick ? ownNick() : QString()});
    const QString home = QLatin1String(kHomePage);
    return QStringLiteral("<div align=\"center\"><font face=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + 1)) +
           QStringLiteral("\"  charst=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontCharset1 + 1)) +
           QStringLiteral("\"  color=\"") +
           MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + 1)) +
           QStringLiteral("\"  size=\"8\">") + m_renderer.RenderMarkup(welcome, true, true) +
           QStringLiteral("</font><a href=\"") + home + QStringLiteral("\" color=\"") + linkColour +
           QStringLiteral("\"><font face=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + link)) +
           QStringLiteral("\" charst=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontCharset1 + link)) +
           QStringLiteral("\"  color=\"") + linkColour + QStringLiteral("\"  size=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontSize1 + link)) +
           QStringLiteral("\">") + home + QStringLiteral("</a></div></font><hr><br>");
}

// An empty result means no picture, whether for lack of a file or because the setting is off;
// WithAvatar and PrivateChatHeader rely on that to leave out the blank as well.
QString ChatPages::AvatarImage(const QString& path) const {
    if (path.isEmpty() || !m_settings.GetBool(SettingId::AvatarShowInChat))
        return {};
    return QStringLiteral("<img hspace=\"1\" vspace=\"1\" align=\"absmiddle\" width=\"") +
           QString::number(m_settings.GetInt(SettingId::AvatarMaxSizeInChat)) +
           QStringLiteral("\" src=\"file://") + MarkupRenderer::EscapeAttribute(path) + QStringLiteral("\">");
}

// ShowChatLine passes keepName for "/ME" lines, whose text reads on from the name and would make
// no sense behind a picture alone.
QString ChatPages::WithAvatar(const QString& path, const QString& namePart, bool keepName) const {
    const QString image = AvatarImage(path);
    if (image.isEmpty())
        return namePart;
    if (keepName || m_settings.GetBool(SettingId::AvatarShowUsername))
        return image + QLatin1Char(' ') + namePart;
    return image;
}

// OpenPrivateChat appends this as the page's first line, not as its document header. It therefore
// counts towards the line limit, can be pushed out as the oldest line, and is gone after
// ClearPage.
QString ChatPages::PrivateChatHeader(const QString& caption, const QString& avatar) const {
    const int k = 1; // font slot 2: own lines
    // The caption is the partner's name: escaped like any text a peer chose.
    const QString image = AvatarImage(avatar);
    return QStringLiteral("<center><b>") + (image.isEmpty() ? QString() : image + QLatin1Char(' ')) +
           QStringLiteral("<font face=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + k)) +
           QStringLiteral("\" charst=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontCharset1 + k)) +
           QStringLiteral("\"  size=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontSize1 + k)) +
           QStringLiteral("\"  color=\"") +
           MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + k)) + QStringLiteral("\">") +
           MarkupRenderer::EscapeHtml(caption) + QStringLiteral("</font><b></center><hr>");
}

QString ChatPages::PrivateChatHeader(const QString& caption) const {
    return PrivateChatHeader(caption, QString());
}

// For the board only a request goes out and nothing is cleared here. Other pages lose their lines,
// and the header is set before pageReset because views then reload the whole document.
void ChatPages::ClearPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= Count())
        return;
    if (pageIndex == kBoard) {
        // The board rebuilds itself from the own entry.
        Q_EMIT boardClearRequested();
        return;
    }
    PageDocument& document = m_documents[size_t(pageIndex)];
    document.lines.clear();
    document.header = pageIndex == kMain ? MainHeader() : QString();
    Q_EMIT pageReset(pageIndex);
}

QString ChatPages::Document(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= Count())
        return QString();
    const auto& document = m_documents[size_t(pageIndex)];
    QString html = QStringLiteral("<html>") + document.header;
    for (const auto& line : document.lines)
        html += line.html;
    return html;
}

// Includes the html tag, so that this followed by Lines() gives the same text as Document().
QString ChatPages::Header(int pageIndex) const {
    return pageIndex >= 0 && pageIndex < Count()
               ? QStringLiteral("<html>") + m_documents[size_t(pageIndex)].header
               : QString();
}

QStringList ChatPages::Lines(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= Count())
        return {};
    QStringList lines;
    for (const auto& line : m_documents[size_t(pageIndex)].lines)
        lines << line.html;
    return lines;
}

QList<int> ChatPages::LineKinds(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= Count())
        return {};
    QList<int> kinds;
    for (const auto& line : m_documents[size_t(pageIndex)].lines)
        kinds << line.kind;
    return kinds;
}

int ChatPages::LineCount(int pageIndex) const {
    return pageIndex >= 0 && pageIndex < Count() ? int(m_documents[size_t(pageIndex)].lines.size()) : 0;
}

// Returns 0, with nothing shown and no plugin told, when the address does not parse, this peer has
// no such page, or the channel password does not fit.
int ChatPages::ShowChatLine(const Sender& sender, const QByteArray& content, const QString& displayName,
                            bool self) {
    const std::optional<ChatAddress> address = ParseChatAddress(content);
    if (!address)
        return 0;
    const int index = Resolve(*address, sender.replyAddress).index;
    if (index < 0)
        return 0;
    QByteArray bytes = address->rest;
    if (address->kind == '3') {
        // Sealed with the channel password, the channel name in front: a wrong password gives garbage.
        const QByteArray key = Page(index).key.toUtf8();
        const QByteArray plain = OpenEnvelope(address->rest, Page(index).password.toUtf8());
        // The channel name doubles as the check of the password. For a channel "#Team" the opened
        // text "#TeamHello" passes and leaves "Hello".
        if (!plain.startsWith(key))
            return 0;
        bytes = plain.mid(key.size());
    }
    QString text = QString::fromUtf8(bytes);
    const int kind = self ? Own : Received;
    QString name = m_renderer.RenderMarkup(displayName, self);
    const bool action = text.startsWith(QLatin1String("/ME"), Qt::CaseInsensitive);
    if (action)
        name = QStringLiteral(" <B>*") + name + QStringLiteral("*</B>");
    // Added after the stars of an action, so the picture stands before "*Ann*" and not between the
    // stars.
    name = WithAvatar(avatarPath ? avatarPath(sender.nick, sender.computer) : QString(), name, action);
    if (action) {
        // Cuts the three characters of "/ME" and keeps the blank after them: "/ME waves" from Ann
        // reads "*Ann* waves". Plugins get the text with its "/ME".
        AppendLine(text.mid(3), index, name, kind);
        RaiseChatLine(sender, index, text);
        return NotificationEvent::ChatLine;
    }
    QString prefix;
    // Own names are never links. For a link the display name goes into the address escaped as an
    // attribute, while the visible part is the rendered name, possibly with a picture; its colour
    // is that of the Received font slot.
    if (self || !m_settings.GetBool(SettingId::UsernameIsLink))
        prefix = QStringLiteral("&lt;") + name + QStringLiteral("&gt; ");
    else
        prefix = QStringLiteral("&lt;<a href=\"#velkchat:#userclick:") +
                 MarkupRenderer::EscapeAttribute(displayName) + QStringLiteral("\"><font color=\"") +
                 MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + 2)) +
                 QStringLiteral("\">") + name + QStringLiteral("</font></a>&gt; ");
    AppendLine(text, index, prefix, kind);
    RaiseChatLine(sender, index, text);
    return NotificationEvent::ChatLine;
}

void ChatPages::RaiseChatLine(const Sender& sender, int index, const QString& text) {
    const TChannelData& page = Page(index);
    Q_EMIT pluginEvent(VELK_EVENT_CHAT_LINE, PluginEventTexts::OfSender(sender)
                                                 << page.key << page.caption << text);
}

// Events count from 1, so event 3 reads the ids SystemMessageShow1 + 2 and SystemMessageBalloon1 +
// 2, and each group of ids must stay consecutive. The switches are independent: a balloon can
// appear with no line on a page, but it needs EnableBalloons too.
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

// The address is the key, so a peer known under another caption gets the existing page, which
// keeps its old caption. A full list returns -1 before anything is sent.
int ChatPages::OpenPrivateChat(const QString& caption, const QString& address, bool activate, bool announce) {
    int index = IndexOfKey(address);
    if (index < 0) {
        if (Count() >= kMaxPages)
            return -1;
        // The page is in the list before the join goes out, so an answer can find it by its
        // address.
        index = AddPage(caption, address, QString(), TChannelData::PrivateChat);
        if (announce)
            m_send(address.toUtf8(), "COMD/CONECT1");
        AppendHtml(PrivateChatHeader(caption, avatarPathOfAddress ? avatarPathOfAddress(address) : QString()),
                   index);
    } else if (Page(index).tabTag == 0 && announce) {
        // An existing page repeats the join only while its tabTag is 0.
        m_send(address.toUtf8(), "COMD/CONECT1");
    }
    if (activate)
        Activate(index);
    return index;
}

void ChatPages::ClosePage(int index) {
    if (index <= kBoard || index >= Count())
        return;
    // Sent while the page still stands at its index, so slots can read its caption and kind.
    Q_EMIT pageClosing(index);
    // A copy, because the entry is erased below while its kind, key and caption are needed for the
    // plugin events.
    const TChannelData page = Page(index);
    const QByteArray key = page.key.toUtf8();
    switch (page.kind) {
    case TChannelData::OpenChannel:
        m_send("*", "COMD/DECNCT2" + CountedName(key));
        break;
    case TChannelData::PrivateChat:
        // The leave goes out only with tabTag 1, the same condition under which plugins are told
        // of the close further down.
        if (page.tabTag == 1) {
            m_send(key, "COMD/DECNCT1");
        }
        break;
    case TChannelData::PasswordChannel:
        m_send("*", "COMD/DECNCT3" + CountedName(key) + PasswordProof(key, page.password.toUtf8()));
        break;
    default:
        break;
    }
    // Both vectors must lose the same index to stay parallel. Later pages move down by one: after
    // page 4 closes, the former page 5 is page 4.
    m_pages.erase(m_pages.begin() + index);
    m_documents.erase(m_documents.begin() + index);
    // #Main is the page after a close. The views learn of the removal first and then of the active page,
    // which is decided here and nowhere else.
    const bool changed = m_active != kMain;
    // Set directly, since Activate would send activePageChanged before pageRemoved. It applies
    // even when a page in the background was closed.
    m_active = kMain;
    // The mark is cleared here as Activate would do it. Index 0 means #Main before and after the
    // removal, so this signal may precede pageRemoved.
    if (Page(kMain).activity) {
        Page(kMain).activity = false;
        Q_EMIT pageChanged(kMain);
    }
    Q_EMIT pageRemoved(index);
    if (changed)
        Q_EMIT activePageChanged(kMain);
    // Plugins hear of it last, when the list is whole again: they may open or close pages from their
    // call-back.
    if (page.kind == TChannelData::PrivateChat) {
        if (page.tabTag == 1)
            Q_EMIT pluginEvent(VELK_EVENT_PRIVATE_CLOSED, {page.caption, page.key});
    } else if (page.kind == TChannelData::OpenChannel || page.kind == TChannelData::PasswordChannel) {
        Q_EMIT pluginEvent(VELK_EVENT_CHANNEL_CLOSED, {page.key});
    }
}

void ChatPages::CloseAllPages() {
    // Closes the same index again and again, because the next page moves into it each time, until
    // #Main and the board remain. Each page goes through ClosePage and so sends its own leave
    // message and signals.
    while (Count() > kBoard + 1)
        ClosePage(kBoard + 1);
}
