/*
 * Turns keys and submitted text into edits of the input line, slash commands or network datagrams.
 * Keys go through Memo1KeyDown and KeyDown to EnterKey, which hands text starting with "/" to
 * RunCommand and other text to SendPlainLine behind the send guard. SubmitOnPage joins at that
 * last step, skipping key handling and history, and sets m_targetPage for the length of the call;
 * commands and senders read their page through TargetPage. The Input is edited in place, and an
 * emptied one means the line was taken.
 */
#include "chat/commandline.h"

#include "app/clock.h"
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

#include <algorithm>
#include <utility>

namespace {

constexpr int kSendGuardMsecs = 1600;

// Exact: the trimmed upper-case input equals the word. Prefix: the untrimmed upper-case input starts with the
// word and its trailing blank.
bool Exact(const QString& upper, const char* word) {
    return upper.trimmed() == QLatin1String(word);
}
// The blank is required, so "/WHO_NET" does not pass for "/WHO", and a word followed directly by a
// line break does not match.
bool Prefix(const QString& upper, const char* word) {
    return upper.startsWith(QLatin1String(word) + QLatin1Char(' '));
}
// Keeps a name argument from carrying a line break; without a break indexOf gives -1 and the input
// comes back whole.
QString FirstLine(const QString& input) {
    const qsizetype end = input.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return end < 0 ? input : input.left(end);
}

} // namespace

// The collaborators are held by reference and not owned, so they must outlive this object.
CommandLine::CommandLine(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                         ChatPages& pages, LocalUser& local, Presence& presence, MarkupRenderer& renderer,
                         Channels& channels, UnitUserList& users, Favourites& favourites, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_network(network),
      m_pages(pages), m_local(local), m_presence(presence), m_renderer(renderer), m_channels(channels),
      m_users(users), m_favourites(favourites) {}

// The result is read off the box: EnterKey empties it when the line was taken. Empty input
// therefore returns true.
bool CommandLine::Submit(const QString& input) {
    Input box{input, int(input.size())};
    Memo1KeyDown(Qt::Key_Return, Qt::NoModifier, box);
    return box.text.isEmpty();
}

bool CommandLine::SubmitOnPage(int page, const QString& line) {
    if (page < 0 || page >= m_pages.Count() || line.isEmpty())
        return false;
    // Nested (a line sent from a plugin's call-back that a line of ours raised): each keeps its own page.
    const int previous = m_targetPage;
    m_targetPage = page;
    const QString text = line.left(kMaxLength);
    // Stays true for a command, even an unknown one; a chat line can turn it false through the
    // send guard.
    bool sent = true;
    if (text.startsWith(QLatin1Char('/')))
        RunCommand(text);
    else
        sent = SendPlainLine(text);
    m_targetPage = previous;
    return sent;
}

// Falls back to the active page when no page is named (-1) or when the named index is no longer
// below the page count.
int CommandLine::TargetPage() const {
    return m_targetPage >= 0 && m_targetPage < m_pages.Count() ? m_targetPage : m_pages.ActivePage();
}

bool CommandLine::InvertedSend() const {
    return m_settings.GetBool(SettingId::InvertSendMessages);
}

CommandLine::KeyResult CommandLine::Memo1KeyDown(int key, Qt::KeyboardModifiers modifiers, Input& input) {
    // A key typed while a plugin's line is on its way (a question it raised is open) is for the active page.
    const int target = std::exchange(m_targetPage, -1);
    const KeyResult result = KeyDown(key, modifiers, input);
    m_targetPage = target;
    return result;
}

CommandLine::KeyResult CommandLine::KeyDown(int key, Qt::KeyboardModifiers modifiers, Input& input) {
    // The keypad's Enter is Enter.
    modifiers &= ~Qt::KeypadModifier;
    // The caret comes from the caller and is used as an index into the text further down.
    input.caret = std::clamp(input.caret, 0, int(input.text.size()));
    KeyResult result;
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        QStringList names;
        for (const TBasicUserData* user : m_users.AllUsers())
            names << user->displayName;
        input = m_editing.CompleteNick(input, names);
        result.consumed = true;
        return result;
    }
    // Tab has returned above, so repeated Tabs reach CompleteNick without this call in between.
    m_editing.OtherKey();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::ControlModifier) {
        input = key == Qt::Key_Up ? m_editing.Back(input) : m_editing.Forward(input);
        result.uncheckFormatting = m_editing.Moved();
        result.consumed = true;
        return result;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // Qt's function key codes are consecutive, so F1 gives slot 0 and F12 slot 11. Shift
        // inserts the slot, Ctrl+Shift stores the input in it, and other combinations are left to
        // the box.
        const int number = key - Qt::Key_F1;
        if (modifiers == Qt::ShiftModifier) {
            InsertQuickMessage(number, input);
            result.consumed = true;
        } else if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            result.messageBox = StoreQuickMessage(number, input.text);
            result.consumed = true;
        }
        return result;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return result;
    return EnterKey(modifiers, input);
}

// The order of the steps matters: the line break and the history come first, then the /msg
// prefixes, which change the text but send nothing, then commands, then chat lines.
CommandLine::KeyResult CommandLine::EnterKey(Qt::KeyboardModifiers modifiers, Input& input) {
    KeyResult result;
    if (input.text.isEmpty())
        return result;
    result.consumed = true;
    const bool inverted = InvertedSend();
    // Compared as a whole, so Ctrl+Shift+Enter sends in neither setting.
    const bool send = modifiers == (inverted ? Qt::ControlModifier : Qt::NoModifier);
    // Control goes on after the break. A command typed with the caret at its end still runs below:
    // Exact trims the break from "/clear", and FirstLine cuts it from "/nick Bob".
    if (inverted && !send) {
        // Enter types the line break; Ctrl+Enter sends.
        IntroduceMenuText(QStringLiteral("\r\n"), input);
    }
    // Remembered before the guard is asked, so a line held back is in the history too. Sending it
    // again adds no second entry, because Remember skips a repeat of the last one.
    if (send) {
        m_editing.Remember(input.text);
        result.uncheckFormatting = true;
    }
    // Text that already has the prefix only gets its caret moved to the end. Otherwise the length
    // limit cuts the tail of the typed text, not the prefix.
    const auto prefixWith = [&input](const QString& prefix) {
        if (!input.text.startsWith(prefix))
            input.text = (prefix + input.text).left(kMaxLength);
        input.caret = int(input.text.size());
    };
    // With Ann focused, "hi" becomes /msg "Ann" hi and waits for another Enter. Without a handler
    // or a focused user the text stays as it is, but the key still counts as consumed.
    if (modifiers == Qt::AltModifier) {
        const QString name = focusedUser ? focusedUser() : QString();
        if (!name.isEmpty())
            prefixWith(QStringLiteral("/msg \"") + name + QStringLiteral("\" "));
        return result;
    }
    if (modifiers == (Qt::ShiftModifier | Qt::AltModifier)) {
        prefixWith(QStringLiteral("/msg \"*\" "));
        return result;
    }
    if (input.text.startsWith(QLatin1Char('/'))) {
        // Commands run whatever the modifiers and never meet the send guard.
        const QString command = input.text;
        input = Input{};
        RunCommand(command);
        return result;
    }
    // In the inverted setting the break was inserted further up, so it must not be added again
    // here.
    if (!send) {
        // A plain line stays; Ctrl+Enter is how a line break is typed when Enter sends.
        if (!inverted && modifiers == Qt::ControlModifier)
            IntroduceMenuText(QStringLiteral("\r\n"), input);
        return result;
    }
    // A held back line stays in the box for another try. A blank line reports true and is cleared
    // although nothing was sent.
    if (SendPlainLine(input.text))
        input = Input{};
    return result;
}

bool CommandLine::Memo1KeyPress(QChar character) const {
    return character == QLatin1Char('\n') && InvertedSend();
}

QStringList CommandLine::QuickMessages() const {
    QStringList texts;
    // A slot is stored under its number as text, "0" to "11".
    for (int number = 0; number < kQuickMessages; ++number)
        texts << m_settings.PeekSetting(SettingId::QuickMessage, QString::number(number));
    return texts;
}

void CommandLine::InsertQuickMessage(int number, Input& input) const {
    if (number >= 0 && number < kQuickMessages)
        IntroduceMenuText(m_settings.PeekSetting(SettingId::QuickMessage, QString::number(number)), input);
}

QString CommandLine::StoreQuickMessage(int number, const QString& input) {
    if (number < 0 || number >= kQuickMessages)
        return {};
    // The input is stored untrimmed. Blanks alone are stored too, but the confirmation reports
    // them as cleared.
    m_settings.SetSetting(SettingId::QuickMessage, input, QString::number(number));
    if (input.trimmed().isEmpty())
        return QStringLiteral("Mesaj sters  [%1]").arg(number + 1);
    // Slots count from 0 but are shown from 1, matching the key: slot 0 is F1 and reads [1].
    return QStringLiteral("Mesaj salvat [%1]:").arg(number + 1) + QLatin1Char('\r') + input;
}

void CommandLine::IntroduceMenuText(const QString& text, Input& input) {
    const int caret = std::clamp(input.caret, 0, int(input.text.size()));
    // The new text is cut, not the old: with 1495 characters present, 5 more fit. The lower bound
    // of 0 is needed because QString::left returns the whole string for a negative length.
    const QString inserted = text.left(std::max(0, kMaxLength - int(input.text.size())));
    input.text.insert(caret, inserted);
    input.caret = caret + int(inserted.size());
}

QStringList CommandLine::CommandMenuTexts() {
    return {QStringLiteral("/?"),     QStringLiteral("/help "), QStringLiteral("/here"),
            QStringLiteral("/nick "), QStringLiteral("/join "), QStringLiteral("/chat "),
            QStringLiteral("/msg "),  QStringLiteral("/me "),   QStringLiteral("/clear "),
            QStringLiteral("/who "),  QStringLiteral("/mode "), QStringLiteral("/avlb "),
            QStringLiteral("/busy "), QStringLiteral("/away "), QStringLiteral("/fav")};
}

// Words are matched in the upper-case copy, but arguments are cut from the input itself. That
// keeps their case, and the offsets stay right where upper case changes the length, as when "ß"
// becomes "SS". A known word that lacks a required argument, such as a bare "/join", ends in
// UnknownCommand.
void CommandLine::RunCommand(const QString& input) {
    const QString upper = input.toUpper();
    const QString first = FirstLine(input);
    if (upper == QLatin1String("/?") || Prefix(upper, "/?")) {
        ShowHelp();
    } else if (Prefix(upper, "/NICK") && first.size() > 6) {
        m_local.SetNick(LocalUser::FromList, first.mid(6));
    } else if (Exact(upper, "/WHO_NET") || Prefix(upper, "/WHO_NET") || Exact(upper, "/REFRESH_NET") ||
               Prefix(upper, "/REFRESH_NET")) {
        Q_EMIT networkRescanRequested();
    } else if (Exact(upper, "/HELP") || Prefix(upper, "/HELP")) {
        Q_EMIT helpRequested();
    } else if (Exact(upper, "/WHO") || Prefix(upper, "/WHO") || Exact(upper, "/REFRESH") ||
               Prefix(upper, "/REFRESH")) {
        m_presence.RefreshDecision();
    } else if (Exact(upper, "/CLEAR") || Prefix(upper, "/CLEAR")) {
        m_pages.ClearPage(TargetPage());
    } else if (upper == QLatin1String("/ME") || Prefix(upper, "/ME")) {
        SendActionLine(input);
    } else if (Exact(upper, "/HERE")) {
        m_presence.WhoIsHere(TargetPage());
    } else if (Prefix(upper, "/MODE")) {
        ModeCommand(m_local.ModeDigit().toInt(), input, 6);
    } else if (Exact(upper, "/AWAY") || Prefix(upper, "/AWAY")) {
        ModeCommand(3, input, 6);
    } else if (Exact(upper, "/BUSY") || Prefix(upper, "/BUSY")) {
        ModeCommand(2, input, 6);
    } else if (Exact(upper, "/AVLB") || Prefix(upper, "/AVLB")) {
        ModeCommand(1, input, 6);
    } else if (Prefix(upper, "/MSG") && input.size() > 5) {
        Q_EMIT msgCommand(input.mid(5).trimmed(), input);
    } else if (Prefix(upper, "/JOIN") && first.size() >= 7) {
        const QString name = first.mid(6).trimmed();
        if (name.startsWith(QLatin1Char('@')))
            m_channels.JoinPasswordChannel(name, std::nullopt, true);
        else if (!name.isEmpty())
            m_channels.JoinChannel(name, true);
    } else if (Exact(upper, "/FAV")) {
        const int active = TargetPage();
        const TChannelData& page = m_pages.Page(active);
        const bool channel =
            page.kind == TChannelData::OpenChannel || page.kind == TChannelData::PasswordChannel;
        // The confirmation appears only for a channel that was not listed yet. On other pages, or
        // for a channel already listed, the command does nothing visible.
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
    // Word i takes catalogue text 53 + i, so "/nick" at index 6 takes 59. The order of kWords, the
    // count of 12 and the catalogue numbers must change together.
    for (int i = 0; i < 12; ++i)
        lines << Catalogue::Format(QLatin1String(kWords[i]), {m_catalogue(53 + i)});
    m_pages.AppendLine(lines.join(QLatin1Char('\r')) + QStringLiteral("[HR]"), LinePageOffBoard(), QString(),
                       ChatPages::Raw);
}

// The page key stands in front in the clear; for a password channel it is also repeated inside the
// envelope, ahead of the text. SendPlainLine builds the same two layouts itself, so a change of
// format has to be made in both places.
QByteArray CommandLine::ChannelPayload(int pageIndex, const QByteArray& text) const {
    const TChannelData& page = m_pages.Page(pageIndex);
    const QByteArray key = page.key.toUtf8();
    if (page.kind == TChannelData::PasswordChannel)
        return "TEXT3" + CountedName(key) + SealEnvelope(key + text, page.password.toUtf8());
    return "TEXT2" + CountedName(key) + text;
}

QString CommandLine::OwnAvatarPath() const {
    return m_pages.avatarPath ? m_pages.avatarPath(m_local.Nick(), m_network.Local().computer) : QString();
}

// The datagrams carry the line with its "/me" still in front. Only a private chat is echoed
// locally.
void CommandLine::SendActionLine(const QString& input) {
    const int active = TargetPage();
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
        // The name stays beside the picture in an action line.
        const QString name =
            QStringLiteral("<B>*") + m_renderer.RenderMarkup(m_local.Nick(), true) + QStringLiteral("*</B>");
        // Drops the three characters of "/me" but keeps the blank: "/me waves" is shown as "
        // waves" after the name.
        m_pages.AppendLine(input.mid(3), active, m_pages.WithAvatar(OwnAvatarPath(), name, true) + u' ',
                           ChatPages::Own);
        m_network.SendDatagram(page.key.toUtf8(), "TEXT1" + text);
        return;
    }
    // Main, board and private chats have returned by now, so the page is treated as a channel.
    m_network.SendDatagram("*", ChannelPayload(active, text));
}

void CommandLine::ModeCommand(int mode, const QString& input, int wordLength) {
    // Taking 6 characters removes the slash, a four-letter word and the blank: "/away back at 3"
    // gives "back at 3". A bare "/away" is shorter than that, which yields an empty string and so
    // the default message.
    const QString argument = input.trimmed().mid(wordLength).trimmed();
    m_local.SetMode(mode, argument.isEmpty() ? m_local.DefaultModeMessage(mode) : argument);
}

void CommandLine::UnknownCommand(const QString& input) {
    const QString text =
        Catalogue::Format(m_catalogue(65) + QStringLiteral("\r\n") + m_catalogue(66), {input});
    m_pages.AppendLine(text, LinePageOffBoard(), QString(), ChatPages::System);
}

// May change the active page, so it is called when a line is really about to be appended.
int CommandLine::LinePageOffBoard() {
    const int page = TargetPage();
    if (page != ChatPages::kBoard)
        return page;
    // The board takes no lines: #Main does, and comes forward unless a plugin named the page.
    if (m_targetPage < 0)
        m_pages.Activate(ChatPages::kMain);
    return ChatPages::kMain;
}

bool CommandLine::SendGuardAllows() {
    // At most three lines in any 1.6 seconds.
    const QDateTime now = m_clock.Now();
    // A reference into the array, so it must be read before the shift below overwrites the slot.
    const QDateTime& oldest = m_lastSends[0];
    // The slots start out invalid, which lets the first three lines through. After lines at 0, 500
    // and 1000 ms, one at 1600 is refused and one at 1601 passes. A date change also lets the line
    // pass.
    if (oldest.isValid() && oldest.date() == now.date() && oldest.msecsTo(now) <= kSendGuardMsecs)
        return false;
    // Only accepted lines are recorded, so repeated tries while held back do not lengthen the
    // wait.
    m_lastSends[0] = m_lastSends[1];
    m_lastSends[1] = m_lastSends[2];
    m_lastSends[2] = now;
    return true;
}

// False means held back by the guard and nothing else; true means the line was dealt with, not
// that it was delivered. The guard comes first, so board entries and blank lines use up its slots
// too.
bool CommandLine::SendPlainLine(const QString& input) {
    if (!SendGuardAllows())
        return false;
    const int active = TargetPage();
    // On the board a blank line is a message too: it deletes the own entry.
    if (active == ChatPages::kBoard) {
        if (boardMessage)
            boardMessage(input);
        return true;
    }
    // Must come after the board branch, where blank lines have a meaning.
    if (input.trimmed().isEmpty())
        return true;
    const QByteArray text = input.toUtf8();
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
        m_pages.AppendLine(
            input, active,
            QLatin1Char('<') +
                m_pages.WithAvatar(OwnAvatarPath(), m_renderer.RenderMarkup(m_local.Nick(), true), false) +
                QStringLiteral("> "),
            ChatPages::Own);
        m_network.SendDatagram(key, "TEXT1" + text);
        break;
    // A page of another kind takes the line without sending it, and the caller still sees true.
    default:
        break;
    }
    return true;
}
