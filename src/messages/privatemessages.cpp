/*
 * Carries private messages both ways and prepares the requests that open the send window. Outgoing
 * text starts at a typed command, which MsgCommand splits into recipients, or at the window's
 * rows, which ButtonSendClick collects; both end in SendPrivateMessage, the step that emits the
 * plugin event and calls the send callback. Incoming text is confirmed, placed according to the
 * settings, archived and then announced by signals. The window requests also carry the equivalent
 * typed command, in the quoted form that MsgCommand reads. The user list supplies names, addresses
 * and groups throughout, and the archive and send callbacks may be unset.
 */
#include "messages/privatemessages.h"

#include "app/clock.h"
#include "chat/chatpages.h"
#include "net/datagramtransport.h"
#include "net/events.h"
#include "plugins/plugineventtexts.h"
#include "presence/unituserlist.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QSet>

namespace {

constexpr int kCatalogueSentLine = 10;
constexpr int kCatalogueConfirmation = 12;
constexpr int kCatalogueBalloonTitle = 16;
constexpr int kCatalogueModeName = 35; // + mode - 1
constexpr int kCatalogueUnknownCommand = 65;
constexpr int kCatalogueCommandHelp = 66;
constexpr int kSendTextsNick = 3; // "Nume--", "Computer--", "Logon--"

namespace Key {
constexpr int SendPrivateText = 1401;
constexpr int ShowSentPM = 1402;
constexpr int PrivateMessagePlace = 1410;
constexpr int IgnoreMassMessages = 1412;
} // namespace Key

// The blank that ends an unquoted recipients part: the first one that does not follow a comma, so that
// "a, b text" names two users.
qsizetype ListEnd(const QString& argument) {
    // In "a, b text" the blank at 2 follows the comma and is passed over, "b" clears the flag, and
    // the blank at 4 is the answer. Blanks leave the flag as it is, so several of them after a
    // comma still belong to the list.
    bool afterComma = false;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        if (c == QLatin1Char(' ') && !afterComma)
            return i;
        if (c != QLatin1Char(' '))
            afterComma = c == QLatin1Char(',');
    }
    return -1;
}

QString Quoted(const QString& recipients) {
    // The quotes let names with blanks pass MsgCommand unsplit. The closing blank separates the
    // text for the reader's eye, and MsgCommand keeps it as the first character of the text.
    return QStringLiteral("/msg \"") + recipients + QStringLiteral("\" ");
}

} // namespace

PrivateMessages::PrivateMessages(Settings& settings, const Catalogue& catalogue, const Clock& clock,
                                 UnitUserList& users, ChatPages& pages, MarkupRenderer& renderer, Send send,
                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_users(users),
      m_pages(pages), m_renderer(renderer), m_send(std::move(send)), m_log(settings, clock) {}

void PrivateMessages::AddArchiveRecord(const QString& direction, const QString& nick, const QString& text,
                                       const QString& address, const QString& computer) {
    // The archive is optional: without a callback the record is dropped, and callers need not
    // check.
    if (addArchiveRecord)
        addArchiveRecord(direction, nick, text, address, computer);
}

// ---- Sending ----------------------------------------------------------------------------------------------

void PrivateMessages::SendPrivateMessage(const QString& targets, const QByteArray& kind,
                                         const QString& text) {
    // "MESG" marks a message to many and "MSEG" one to a single user; any other kind, or an empty
    // part, ends here before a plugin hears of it.
    if ((kind != "MESG" && kind != "MSEG") || targets.isEmpty() || text.isEmpty())
        return;
    // Only recipients in the user list have a record to show; each is told before the one send.
    for (const QByteArray& target : DatagramTransport::SplitTargets(targets.toUtf8()))
        if (const TBasicUserData* user = m_users.FindUserByAddress(QString::fromUtf8(target)))
            Q_EMIT pluginEvent(kPluginSending, PluginEventTexts::OfUser(*user) << text);
    // The targets go out as one list in one call. The kind is put directly before the text with no
    // separator, so "hi" to one user travels as "MSEGhi".
    if (m_send)
        m_send(targets.toUtf8(), kind + text.toUtf8());
}

void PrivateMessages::ShowSentLine(const QString& names, const QString& text) {
    if (m_settings.GetBool(Key::ShowSentPM))
        m_pages.AppendLine(Catalogue::Format(m_catalogue(kCatalogueSentLine), {names, text}),
                           ChatPages::kMain, QString(), ChatPages::Notice);
}

void PrivateMessages::ShowUnknownCommand(const QString& input) {
    // The board takes no lines: the message goes to #Main then.
    if (m_pages.ActivePage() == ChatPages::kBoard)
        m_pages.Activate(ChatPages::kMain);
    const QString text = Catalogue::Format(m_catalogue(kCatalogueUnknownCommand) + QStringLiteral("\r\n") +
                                               m_catalogue(kCatalogueCommandHelp),
                                           {input});
    // The active page is asked again here, after the possible switch above, so the help lands on
    // the page the user now sees.
    m_pages.AppendLine(text, m_pages.ActivePage(), QString(), ChatPages::System);
}

void PrivateMessages::MsgCommand(const QString& argument, const QString& input) {
    QString recipients;
    QString text;
    if (argument.startsWith(QLatin1Char('"'))) {
        // The blank after the closing quote stays in the text.
        const QString rest = argument.mid(1);
        const qsizetype close = rest.indexOf(QLatin1Char('"'));
        // Without a closing quote both parts stay empty, and the input is answered below as an
        // unknown command.
        if (close >= 0) {
            // The piece is trimmed with its closing quote still on, and the quote is chopped
            // afterwards. Blanks just inside the closing quote therefore survive here; the comma
            // list below trims each name by itself.
            recipients = rest.left(close + 1).trimmed();
            recipients.chop(1);
            text = rest.mid(close + 1);
        }
    } else {
        const qsizetype blank = ListEnd(argument);
        if (blank >= 0) {
            recipients = argument.left(blank + 1).trimmed();
            text = argument.mid(blank + 1);
        }
    }
    // Covers the missing quote, the missing blank and an empty text alike. When the caller gives
    // no original line, one is rebuilt from the argument so that the help can quote it.
    if (recipients.isEmpty() || text.isEmpty()) {
        ShowUnknownCommand(input.isEmpty() ? QStringLiteral("/msg ") + argument : input);
        return;
    }

    if (recipients == QLatin1String("*")) {
        SendPrivateMessage(QStringLiteral("*"), "MESG", text);
    } else if (recipients.startsWith(QLatin1Char('#'))) {
        if (const UnitUserList::Group* group = m_users.FindGroupByTag(recipients)) {
            // Each member gets a send of its own, still marked as a mass message. The archive
            // names the group in place of the member and has no address, so three members leave
            // three like records.
            for (const auto& member : group->users) {
                SendPrivateMessage(member->replyAddress, "MESG", text);
                AddArchiveRecord(QStringLiteral("out"), recipients, text, QString(), recipients);
            }
        }
    } else {
        QSet<QString> handled;
        for (const QString& part : recipients.split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            const QString folded = name.toCaseFolded();
            // Names are compared case-folded, so "a, A" sends once. The name is noted before the
            // lookup, which spares a second search for an unknown one too.
            if (handled.contains(folded))
                continue;
            handled.insert(folded);
            if (const TBasicUserData* user = m_users.FindUserByDisplayName(name)) {
                SendPrivateMessage(user->replyAddress, "MSEG", text);
                AddArchiveRecord(QStringLiteral("out"), user->nick, text, user->ip, user->computer);
            }
        }
    }
    ShowSentLine(recipients, text);
}

// ---- Receiving --------------------------------------------------------------------------------------------

bool PrivateMessages::Ignored(const Sender& sender) const {
    // The key joins the three parts with underscores, as in "nick_computer_logon", so a rule holds
    // only for that exact combination. Either of the two settings is enough to ignore the sender.
    const QString key = sender.nick + QLatin1Char('_') + sender.computer + QLatin1Char('_') + sender.logon;
    // Peeked: a stream of strangers must not grow the settings document.
    return m_settings.PeekBool(SettingId::IgnorePrivate, key) ||
           m_settings.PeekBool(SettingId::IgnoreAll, key);
}

int PrivateMessages::HandlePrivateMessage(const Sender& sender, const QByteArray& kind,
                                          const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    const QString displayName = m_users.SenderDisplayName(sender.nick, sender.computer, sender.sourceIp);
    // The confirmation goes out before the ignore rules are looked at, so an ignored sender
    // receives it as well.
    if (m_send)
        m_send(sender.replyAddress.toUtf8(), "COMD/OK");

    // These are the values for an ignored sender: no notification event and no window or balloon,
    // but the line in #Main still appears and the message is still archived and announced.
    int event = NotificationEvent::None;
    int place = MainLine;
    if (!Ignored(sender)) {
        event = NotificationEvent::PrivateMessage;
        const int stored = m_settings.GetInt(Key::PrivateMessagePlace);
        // The stored number is a set of flags, so one message can show in several places at once.
        // Zero counts as the main line, and bits outside the three known flags are masked off.
        place = stored == 0 ? MainLine : stored & (Window | Balloon | MainLine);
    }
    // This comes after the choice above in order to override it: a mass message is held to the
    // main line, while the event already chosen stays.
    if (kind == "MESG" && m_settings.GetBool(Key::IgnoreMassMessages))
        place = MainLine;

    // Built even when no window is to open, because the accepted signal below carries it too.
    const ReceivedMessage message =
        BuildReceivedMessage(sender, text, m_clock.Now(), ReceivedMessage::Private);
    if (place & Window)
        Q_EMIT messageReceived(message);
    if (place & Balloon)
        Q_EMIT balloonRequested(Catalogue::Format(m_catalogue(kCatalogueBalloonTitle), {sender.nick}), text);
    if (place & MainLine)
        m_pages.AppendLine(QStringLiteral("[") + displayName + QStringLiteral("] ") + text, ChatPages::kMain,
                           QString(), ChatPages::Notice);
    AddArchiveRecord(QStringLiteral("in"), sender.nick, text, sender.sourceIp, sender.computer);
    Q_EMIT accepted(message, kind);
    Q_EMIT pluginEvent(kPluginReceived, PluginEventTexts::OfSender(sender) << text);
    return event;
}

int PrivateMessages::HandleDeliveryConfirmation(const Sender& sender) {
    const TBasicUserData* user = m_users.FindUser(sender.computer, sender.replyAddress);
    // A confirmation from someone who is not in the user list has no name or mode to show and is
    // passed over.
    if (!user)
        return NotificationEvent::None;
    int mode = user->mode.toInt();
    // Text that is not a number converts to 0 and ends up as mode 1, like anything else out of
    // range. The limit keeps the catalogue index below within 35 to 37.
    if (mode < 1 || mode > 3)
        mode = 1;
    const QString& name = user->displayName;
    const QString line =
        Catalogue::Format(m_catalogue(kCatalogueConfirmation),
                          {name, name, m_catalogue(kCatalogueModeName + mode - 1), user->modeMessage});
    m_pages.AppendLine(line, ChatPages::kMain, QString(), ChatPages::System);
    Q_EMIT confirmed(*user, line);
    return NotificationEvent::None;
}

ReceivedMessage PrivateMessages::BuildReceivedMessage(const Sender& sender, const QString& text,
                                                      const QDateTime& time, int kind) {
    ReceivedMessage message;
    message.nick = sender.nick;
    message.computer = sender.computer;
    message.logon = sender.logon;
    message.sourceIp = sender.sourceIp;
    message.replyAddress = sender.replyAddress;
    message.text = text;
    message.time = time;
    // Any kind other than Messenger or Alert becomes Private. This has to come before the caption
    // and the reply buttons, which go by the message's kind and not by the argument.
    message.kind = kind == ReceivedMessage::Messenger || kind == ReceivedMessage::Alert
                       ? kind
                       : int(ReceivedMessage::Private);
    message.caption = ReceivedMessage::Caption(m_receiveTexts, message.kind, sender.nick, sender.computer);
    message.html = ReceivedMessage::Body(m_settings, m_renderer, m_receiveTexts, text, time);
    message.background = m_settings.GetInt(SettingId::FontColor1 + 8);
    message.animated = m_settings.GetBool(SettingId::ShowAnimatedSmile);
    message.startMinimised = ReceivedMessage::StartsMinimised(m_settings);
    message.alwaysOnTop = m_settings.GetBool(SettingId::Alwaysontop);
    // An alert comes from a peer on the network as much as a private message does.
    message.showReplyButtons = message.kind != ReceivedMessage::Messenger;
    return message;
}

void PrivateMessages::Retranslate(ReceivedMessage& message) const {
    // Both texts are made anew from the raw fields kept in the message, with its original time.
    // The colour, the window flags and the kind stay as they were when it was built.
    message.caption = ReceivedMessage::Caption(m_receiveTexts, message.kind, message.nick, message.computer);
    message.html = ReceivedMessage::Body(m_settings, m_renderer, m_receiveTexts, message.text, message.time);
}

void PrivateMessages::ShowReceivedMessage(const Sender& sender, const QString& text, const QDateTime& time,
                                          int kind) {
    // Only builds and announces: no confirmation is sent, no ignore rule applies and nothing is
    // archived here, so a caller that needs those must see to them itself.
    Q_EMIT messageReceived(BuildReceivedMessage(sender, text, time, kind));
}

// ---- The send window --------------------------------------------------------------------------------------

SendWindowRequest PrivateMessages::Announce(SendWindowRequest request) {
    // A request without an action is handed back silently, so listeners hear only of those that
    // ask for something to be done. Returning the request lets callers announce and return in one
    // step.
    if (request.action != SendWindowRequest::Action::None)
        Q_EMIT sendWindowRequested(request);
    return request;
}

QString PrivateMessages::EquivalentInputLine(RecipientSelection selection, const QString& nick,
                                             const QString& computer, const QString& address,
                                             const TBasicUserData* focused,
                                             const QString& initialText) const {
    QString recipients;
    switch (selection) {
    case RecipientSelection::ExactUser: {
        const TBasicUserData* user = m_users.FindUser(computer, address);
        // When the user is no longer found by computer and address, the nick given by the caller
        // stands in for the display name.
        recipients = user ? user->displayName : nick;
        break;
    }
    case RecipientSelection::FocusedUser:
        recipients = focused ? focused->displayName : QString();
        break;
    case RecipientSelection::CheckedUsers: {
        QStringList names;
        for (const TBasicUserData* user : m_users.CheckedUsers())
            names << user->displayName;
        // MsgCommand splits this list at the commas and trims each part, so the blank after a
        // comma does no harm.
        recipients = names.join(QStringLiteral(", "));
        break;
    }
    case RecipientSelection::AllUsers:
        recipients = QStringLiteral("*");
        break;
    case RecipientSelection::FocusedGroup:
        // A focus without a group leaves the recipients empty, which MsgCommand would answer as an
        // unknown command.
        if (const UnitUserList::Group* group = m_users.GroupOf(focused))
            recipients = QLatin1Char('#') + group->data.displayName;
        break;
    }
    return Quoted(recipients) + initialText;
}

SendWindowRequest PrivateMessages::OpenPrivateMessageWindow(const QString& nick, const QString& computer,
                                                            const QString& initialText,
                                                            RecipientSelection selection,
                                                            const QString& address, bool altHeld) {
    SendWindowRequest request;
    request.selection = selection;
    request.nick = nick;
    request.computer = computer;
    request.address = address;
    request.initialText = initialText;
    // No focused node is known on this path, so the two selections that depend on one would give
    // empty recipients here.
    request.equivalentInputLine =
        EquivalentInputLine(selection, nick, computer, address, nullptr, initialText);
    // Holding Alt has the same effect as the setting, for this one call.
    if (m_settings.GetBool(Key::SendPrivateText) || altHeld) {
        // The initial text is not carried over to the input line.
        request.action = SendWindowRequest::Action::SetInputLine;
        request.inputLine = Quoted(nick);
    } else {
        request.action = SendWindowRequest::Action::OpenWindow;
    }
    return Announce(request);
}

SendWindowRequest PrivateMessages::OpenPrivateMessageForNode(const TBasicUserData* node,
                                                             const QString& initialText) {
    const UnitUserList::Group* group = m_users.GroupOf(node);
    // A node without a group ends here with an empty request, before any field of the node is read
    // and without a signal.
    if (!group)
        return {};
    SendWindowRequest request;
    request.selection = node->isGroup ? RecipientSelection::FocusedGroup : RecipientSelection::FocusedUser;
    // For a group these fields stay empty; the selection alone says who is meant.
    if (!node->isGroup) {
        request.nick = node->nick;
        request.computer = node->computer;
        request.address = node->replyAddress;
    }
    request.initialText = initialText;
    const QString recipients = node->isGroup ? QLatin1Char('#') + group->data.displayName : node->displayName;
    request.equivalentInputLine = Quoted(recipients) + initialText;
    // The setting is tested first, so an open send window is not brought forward while messages
    // are typed in the input line. Here the initial text does go along with the recipients.
    if (m_settings.GetBool(Key::SendPrivateText)) {
        request.action = SendWindowRequest::Action::SetInputLine;
        request.inputLine = request.equivalentInputLine;
    } else if (sendWindowOpen && sendWindowOpen()) {
        request.action = SendWindowRequest::Action::BringForward;
    } else {
        request.action = SendWindowRequest::Action::OpenWindow;
    }
    return Announce(request);
}

SendWindowRequest PrivateMessages::MesageSelClick(bool altHeld) {
    // With this selection FillRecipients goes by the check marks alone and ignores the computer
    // and address passed on.
    return OpenPrivateMessageWindow(QStringLiteral("*"), QStringLiteral("*"), QString(),
                                    RecipientSelection::CheckedUsers, QStringLiteral("*"), altHeld);
}

SendWindowRequest PrivateMessages::MesageAllClick(bool altHeld) {
    // With nobody in the list there is no one to write to, and no request is announced.
    if (m_users.UserCount() < 1)
        return {};
    return OpenPrivateMessageWindow(QStringLiteral("*"), QStringLiteral("*"), QString(),
                                    RecipientSelection::AllUsers, QStringLiteral("*"), altHeld);
}

void PrivateMessages::ChatClick(const ReceivedMessage& message) {
    // A chat needs an address to answer to, which a Messenger message is not taken to have,
    // whatever its field says.
    if (message.kind == ReceivedMessage::Messenger || message.replyAddress.isEmpty())
        return;
    m_pages.OpenPrivateChat(m_users.SenderDisplayName(message.nick, message.computer, message.sourceIp),
                            message.replyAddress, true, true);
}

void PrivateMessages::AvatarImageClick(const ReceivedMessage& message) {
    // Messenger messages have no peer to ask.
    if (m_send && message.kind != ReceivedMessage::Messenger && !message.replyAddress.isEmpty())
        m_send(message.replyAddress.toUtf8(), "COMD/INFO?");
}

std::vector<RecipientRow> PrivateMessages::FillRecipients(RecipientSelection selection,
                                                          const QString& computer, const QString& address,
                                                          const TBasicUserData* focused) const {
    // Stays null unless the focus is on a group node itself. A null matches no group below, so
    // with a single user focused the group selection checks nobody.
    const UnitUserList::Group* focusedGroup =
        focused && focused->isGroup ? m_users.GroupOf(focused) : nullptr;
    std::vector<RecipientRow> rows;
    for (const auto& group : m_users.Groups()) {
        // Every user gets a row, in the order of the groups; the selection only decides which rows
        // start out checked. A user listed in two groups would have two rows.
        for (const auto& user : group->users) {
            RecipientRow row{user->displayName, user->nick, user->computer, user->logon, user->replyAddress};
            switch (selection) {
            case RecipientSelection::ExactUser:
                row.checked = user->computer == computer && user->replyAddress == address;
                break;
            case RecipientSelection::FocusedUser:
                // Compares the pointers, not the names, so only the very entry that has the focus
                // is checked.
                row.checked = user.get() == focused;
                break;
            case RecipientSelection::CheckedUsers:
                row.checked = user->checked;
                break;
            case RecipientSelection::AllUsers:
                row.checked = true;
                break;
            case RecipientSelection::FocusedGroup:
                row.checked = group.get() == focusedGroup;
                break;
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

QString PrivateMessages::RecipientTip(const RecipientRow& row) const {
    // The three labels lie next to each other in the send texts, at 3, 4 and 5, and must keep the
    // order nick, computer, logon.
    return m_sendTexts(kSendTextsNick) + row.nick + QStringLiteral("\r\n") + m_sendTexts(kSendTextsNick + 1) +
           row.computer + QStringLiteral("\r\n") + m_sendTexts(kSendTextsNick + 2) + row.logon +
           QStringLiteral("\r\nIP : ") + row.address;
}

bool PrivateMessages::ButtonSendClick(const std::vector<RecipientRow>& rows, const QString& text) {
    if (text.isEmpty())
        return false;
    QString names;
    QString targets;
    for (const RecipientRow& row : rows) {
        if (!row.checked)
            continue;
        // Each piece starts with its separator, and the surplus first one is removed after the
        // loop. Captions "a" and "b" give ", a , b " and then " a , b ".
        names += QStringLiteral(", ") + row.caption + QLatin1Char(' ');
        targets += QLatin1Char('\r') + row.address;
        AddArchiveRecord(QStringLiteral("out"), row.nick, text, row.address, row.computer);
        // A failed log entry does not hold up the message, so the result is not looked at.
        m_log.Append(row.nick, row.computer, text);
    }
    // Each checked row adds at least its separator, so an empty string means that no row was
    // checked.
    if (targets.isEmpty())
        return false;
    names.remove(0, 1);
    targets.remove(0, 1);
    // After the first separator is gone, one that remains means two or more recipients: "x" goes
    // as "MSEG", "x" and "y" as "MESG".
    SendPrivateMessage(targets, targets.contains(QLatin1Char('\r')) ? "MESG" : "MSEG", text);
    ShowSentLine(names, text);
    return true;
}
