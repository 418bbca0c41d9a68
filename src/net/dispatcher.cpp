/*
 * Takes one decoded payload at a time, splits off its four-letter kind and hands the rest to the
 * handler registered for that kind or command word. The private Dispatch methods first apply what
 * may stop a message, such as the filters, and return an event number that travels back to
 * DispatchPayload. That number alone decides whether a notification follows. Handlers and
 * resolvers are plugged in from outside; a slot left empty counts as "no event".
 */
#include "net/dispatcher.h"

#include "lang/catalogue.h"
#include "net/events.h"
#include "plugins/plugineventtexts.h"
#include "settings/settingids.h"
#include "settings/settings.h"

namespace {

constexpr int kPluginBeepReceived = 40501;
constexpr int kCataloguePrivateBlocked = 23;
constexpr int kCatalogueBlocked = 24;
constexpr int kCatalogueSystemTitle = 17;

} // namespace

// A word's position here is also its handler's index in m_commands. No word is a prefix of another
// at present; if one ever is, the longer must come first, because the search stops at the first
// match.
const QList<QByteArray>& Dispatcher::CommandWords() {
    static const QList<QByteArray> words = {"/CONECT", "/ADAUGA",   "/DECNCT",   "/INVITE",   "/PING",
                                            "/PONG",   "/ZZZZ",     "/MODE",     "/RENAME",   "/INFO",
                                            "/HERE",   "/THERE",    "/SENDFILE", "/RECVFILE", "/BEEP",
                                            "/OK",     "/SENDPING", "/SENDPONG"};
    return words;
}

// Settings, catalogue, filter and identity are kept by reference, so they must outlive the
// dispatcher.
Dispatcher::Dispatcher(Settings& settings, const Catalogue& catalogue, const MessageFilter& filter,
                       const LocalIdentity& local, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_filter(filter), m_local(local),
      m_commands(CommandWords().size()) {
    // Until a resolver is set, content starting with '0' belongs to the main page; anything else
    // gets index -1, which DispatchText drops.
    m_resolvePage = [](const Sender&, const QByteArray& content) {
        return content.startsWith('0') ? PageRef{0, PageKind::Main} : PageRef{};
    };
    m_displayName = [](const Sender& sender) { return sender.nick; };
}

void Dispatcher::SetCommandHandler(const QByteArray& word, Handler handler) {
    const qsizetype i = CommandWords().indexOf(word);
    Q_ASSERT(i >= 0);
    // Where the assertion is compiled out, an unknown word is ignored instead of indexing at -1.
    if (i >= 0)
        m_commands[static_cast<size_t>(i)] = std::move(handler);
}

bool Dispatcher::IsSelf(const Sender& sender) const {
    return sender.computer == m_local.computer && sender.nick == m_local.nick;
}

void Dispatcher::DispatchPayload(const Sender& sender, const QByteArray& payload) {
    // Also drops what a wrong key turned into garbage.
    if (sender.nick.isEmpty() || sender.computer.isEmpty())
        return;
    Q_EMIT dispatched(sender, payload);
    // "TEXT0hi" splits into "TEXT" and "0hi". A payload shorter than four bytes matches no kind
    // and ends here.
    const QByteArray kind = payload.left(4);
    const QByteArray content = payload.mid(4);
    int event = 0;
    if (kind == "COMD")
        event = DispatchCommand(sender, content);
    else if (kind == "TEXT")
        event = DispatchText(sender, content);
    else if (kind == "MESG" || kind == "MSEG")
        event = DispatchPrivateMessage(sender, kind, content);
    else if (kind == "BORD")
        event = DispatchBoard(sender, content);
    else
        return;

    if (event == 0)
        return;
    // The handler has already run, so ignoring a sender silences only the notification and the
    // plugin event. Nick "Ana", computer "PC1" and logon "an" give the key "Ana_PC1_an".
    const QString ignoreKey =
        sender.nick + QLatin1Char('_') + sender.computer + QLatin1Char('_') + sender.logon;
    if (m_settings.PeekBool(SettingId::IgnoreAll, ignoreKey))
        return;
    Q_EMIT notification(event, sender);
    if (event == NotificationEvent::Beep)
        Q_EMIT pluginEvent(kPluginBeepReceived, PluginEventTexts::OfSender(sender));
}

int Dispatcher::DispatchCommand(const Sender& sender, const QByteArray& content) {
    const QList<QByteArray>& words = CommandWords();
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!content.startsWith(words[i]))
            continue;
        // Peers hear their own departure; it must not take them off their own list.
        if (words[i] == "/DECNCT" && IsSelf(sender))
            continue;
        const Handler& handler = m_commands[static_cast<size_t>(i)];
        // No separator is required after the word: "/PINGabc" passes "abc" on.
        return handler ? handler(sender, content.mid(words[i].size())) : 0;
    }
    return 0;
}

int Dispatcher::ReportBlocked(const Sender& sender, int pageIndex, int catalogueEntry) {
    const QString text = Catalogue::Format(m_catalogue(catalogueEntry), {m_displayName(sender)});
    // The settings ids are offset by an event number that starts at 1, so event 3 would use Show1
    // + 2.
    if (m_settings.GetBool(SettingId::SystemMessageShow1 + SystemEvent::MessageFiltered - 1))
        Q_EMIT systemLine(pageIndex, text);
    if (m_settings.GetBool(SettingId::SystemMessageBalloon1 + SystemEvent::MessageFiltered - 1))
        Q_EMIT systemBalloon(m_catalogue(kCatalogueSystemTitle), text);
    // Returned even when both displays are switched off, so the notification can still go out.
    return NotificationEvent::MessageFiltered;
}

int Dispatcher::DispatchText(const Sender& sender, const QByteArray& content) {
    const PageRef page = m_resolvePage(sender, content);
    if (page.index < 0 || (page.index == 0 && m_settings.GetBool(SettingId::DisableMain)))
        return 0;
    MessageFilter::Place place = MessageFilter::Place::Main;
    // Page 0 is filtered whatever its kind, later pages only as private chat or channel; page 1
    // goes to the handler unfiltered.
    bool filtered = page.index == 0;
    if (page.index > 1 && page.kind == PageKind::PrivateChat) {
        place = MessageFilter::Place::PrivateChat;
        filtered = true;
    } else if (page.index > 1 && page.kind == PageKind::Channel) {
        place = MessageFilter::Place::Channel;
        filtered = true;
    }
    if (filtered && m_filter.IsHit(sender, content, place))
        return ReportBlocked(sender, page.index, kCatalogueBlocked);
    return m_text ? m_text(sender, content) : 0;
}

int Dispatcher::DispatchPrivateMessage(const Sender& sender, const QByteArray& kind,
                                       const QByteArray& content) {
    if (m_filter.IsHit(sender, content, MessageFilter::Place::PrivateMessage))
        return ReportBlocked(sender, 0, kCataloguePrivateBlocked);
    return m_privateMessage ? m_privateMessage(sender, kind, content) : 0;
}

int Dispatcher::DispatchBoard(const Sender& sender, const QByteArray& content) {
    if (!m_settings.GetBool(SettingId::MessageBoardEnabled))
        return 0;
    // One matching field is enough here, whereas IsSelf needs both nick and computer.
    const bool fromSelf =
        sender.nick == m_local.nick || sender.computer == m_local.computer || sender.logon == m_local.logon;
    // Words count in the text after the command ("/SEND", "/TRSF"), never in the command itself.
    if (!fromSelf && m_filter.IsHit(sender, content.mid(5), MessageFilter::Place::Board))
        return ReportBlocked(sender, 0, kCataloguePrivateBlocked);
    return m_board ? m_board(sender, content) : 0;
}
