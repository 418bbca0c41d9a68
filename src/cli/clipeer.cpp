/*
 * Connects a terminal to the chat core. Input bytes collect in one buffer and are cut into lines;
 * "::" lines run at once through CliCommands, while others wait in a queue until the core accepts
 * them. In the other direction, signals of the core are turned into single output lines, text or
 * JSON, that leave through Print. The buffer is shared with AskText, which may take the next line
 * as an answer. At the end of input the queue and running downloads are finished before the chat
 * is left.
 */
#include "cli/clipeer.h"

#include "app/chatcore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>
#include <unistd.h>

// Keeps its own copy of the options and hands CliCommands a reference to that copy. Signals are
// tied to this object, so Qt drops the connections when it is destroyed.
CliPeer::CliPeer(ChatCore& core, Options options, QObject* parent)
    : QObject(parent), m_core(core), m_options(options), m_commands(core, m_options) {
    // Single shot, because SubmitPending starts it again whenever the first waiting line is still
    // refused; with an empty queue it stays idle.
    m_retry.setSingleShot(true);
    m_retry.setInterval(200);
    connect(&m_retry, &QTimer::timeout, this, &CliPeer::SubmitPending);

    connect(&m_core.pages(), &ChatPages::lineAppended, this, &CliPeer::PrintLine);
    // Every accepted private message prints, wherever the settings would show it.
    connect(&m_core.privateMessages(), &PrivateMessages::accepted, this, &CliPeer::PrintPrivateMessage);
    if (m_options.json)
        connect(&m_core.privateMessages(), &PrivateMessages::confirmed, this, &CliPeer::PrintConfirmation);
    // Changes of the user list are printed only as JSON; in text mode ::users shows the list on
    // request.
    if (m_options.json) {
        UnitUserList& users = m_core.users();
        connect(&users, &UnitUserList::userAdded, this,
                [this](const TBasicUserData& u) { PrintUser("added", u); });
        connect(&users, &UnitUserList::userChanged, this,
                [this](const TBasicUserData& u) { PrintUser("changed", u); });
        connect(&users, &UnitUserList::userRemoved, this,
                [this](const TBasicUserData& u) { PrintUser("removed", u); });
    }
    connect(&m_core.userInfo(), &UserInfo::pageReady, this, &CliPeer::PrintInfo);
    connect(&m_core.userInfo(), &UserInfo::cardReceived, this, &CliPeer::PrintCard);
    connect(&m_core.userInfo(), &UserInfo::avatarReceived, this, &CliPeer::PrintAvatar);
    connect(&m_core.board(), &MessageBoard::entryUpdated, this, &CliPeer::PrintBoardEntry);
    connect(&m_core.board(), &MessageBoard::entryRemoved, this, &CliPeer::PrintBoardRemoval);
    connect(&m_core.downloads(), &Downloads::progress, this, &CliPeer::PrintDownloadProgress);
    connect(&m_core.downloads(), &Downloads::finished, this,
            [this](quint64 id, ClientThread::Result result, const QString& path) {
                // The result is printed first, since SubmitPending may leave the chat when this
                // was the last running download.
                PrintDownloadEnd(id, int(result), path);
                // The end of input waits for running downloads before leaving.
                if (m_exitWhenSent)
                    SubmitPending();
            });
    if (m_options.trace)
        connect(&m_core.network().dispatcher(), &Dispatcher::dispatched, this,
                [this](const Sender& sender, const QByteArray& payload) { Trace(sender, payload); });
}

// Shows raw bytes as readable text: a tab becomes \x09. The backslash itself becomes \x5c, so a
// printed \x09 is always an escaped byte and not text that someone typed.
QByteArray CliPeer::Printable(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || u == 0x80 || c == '\\')
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// The compact form contains no line breaks, which keeps one object to one output line.
QByteArray CliPeer::Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The text is kept in step by hand with the branches of CliCommands::Run; the settings and
// winpopup commands add their own parts.
QByteArray CliPeer::HelpText() {
    return "Input lines are typed into the input line of the active page and sent: \"/\" starts a chat "
           "command\n"
           "(/nick NAME, /mode TEXT, /avlb, /busy, /away, /who, /refresh, /here, /? ...), anything else is "
           "a\n"
           "chat line. Terminal commands start with \"::\":\n"
           "  ::users              list the user list (group, display name, computer, logon, mode, IP, "
           "reply)\n"
           "  ::pages              list the chat pages; the active one is marked with *\n"
           "  ::page N             make page N the active page\n"
           "  ::close [N]          close page N (default the active one), leaving its channel; #Main and\n"
           "                       the board stay\n"
           "  ::raw PAYLOAD        send PAYLOAD (kind and content, e.g. COMD/PING) to everybody\n"
           "  ::rawto TARGET PAYLOAD  send PAYLOAD to one reply address (IP or multicast identity)\n"
           "  ::board              list the message board (nick, computer, date, text); a line typed on\n"
           "                       page 1 (::page 1) sets this peer's own entry, a blank line deletes it\n"
           "  ::offer TARGET PATH  offer the file at PATH; TARGET is * (everybody), #GROUP, or a user's\n"
           "                       display name or computer (\"NAME WITH BLANKS\" in double quotes)\n"
           "  ::inbox              list the files offered to this peer: id, name, size, sender, IP, arrival\n"
           "  ::outbox             list this peer's offers: name, path, recipients' nicks and IPs\n"
           "  ::get ID [PATH]      fetch inbox entry ID into PATH (a file, or a folder for the offered "
           "name;\n"
           "                       default the --download-dir or the inbox folder); prints \"progress ID\n"
           "                       [SIZES][PERCENT] SPEED TIME\" lines and \"download ID RESULT PATH\" at "
           "the end\n"
           "  ::get ID [PATH] SPEED  the same, starting at speed limit SPEED (1 to 13; a PATH that is\n"
           "                       itself such a number is written ./N)\n"
           "  ::pause ID           hold the download of inbox entry ID (the connection stays open)\n"
           "  ::resume ID          go on with a held download\n"
           "  ::speed ID N         speed limit N of a running download: 1 reads at full speed, each step\n"
           "                       up waits 20 ms more before every 64 KiB block (240 ms at 13)\n"
           "  ::cancel ID          stop the download of inbox entry ID (the partial file stays)\n"
           "  ::delete ID          delete inbox entry ID; the sender hears it was not taken\n"
           "  ::group GROUP NAME   move the user NAME (display name or computer) into GROUP, made when\n"
           "                       missing; ::offer #GROUP and /msg #GROUP then reach its users\n"
           "  ::whoami             print this peer's nick, computer, logon and multicast identity\n"
           "  ::info NAME          ask a user (display name or computer) for its information; prints\n"
           "                       \"info COMPUTER: SYSTEM | CPU | MEMORY | VERSION | CHANNELS\", \"card\n"
           "                       COMPUTER: the seven card fields\" and \"avatar COMPUTER PATH\" (the "
           "stored\n"
           "                       picture, \"-\" when none is shown)\n"
           "  ::net                the network list of the last browsing pass: \"net workgroup NAME\",\n"
           "                       \"net computer NAME\" (\" (chat)\" where a chat user runs), \"net share\n"
           "                       \\\\COMPUTER\\SHARE\", then \"net Computere:N\" (\" (browsing)\" during a "
           "pass);\n"
           "                       /refresh_net starts a new pass\n"
           "  ::plugins            list the plugins of Plugins/: index, state (loaded, off, or failed when\n"
           "                       enabled but its library could not be loaded), file, name, author\n"
           "  ::plugin on|off FILE enable and load, or disable and unload, the plugin of that file\n"
           "  ::plugin configure|about|uninstall FILE  as the Plugins page's buttons (uninstall only when "
           "off)\n"
           "  ::quit               leave the network and exit (as does the end of input)\n" +
           CliSettings::HelpText() + CliWinpopup::HelpText() +
           "Private messages: /msg NAME TEXT, /msg NAME, NAME TEXT, /msg \"NAME WITH BLANKS\" TEXT, /msg "
           "#GROUP "
           "TEXT,\n"
           "/msg * TEXT. Every private message received prints as \"pm NICK/COMPUTER/LOGON IP: TEXT\" (with "
           "--json an\n"
           "object of type \"privateMessage\" with the receive window's caption and exact HTML); a delivery\n"
           "confirmation prints as its line on #Main (with --json also an object of type "
           "\"confirmation\").\n";
}

// Drops the listed tags and keeps what stands between them: "[B]hi[/B]" gives "hi" and
// "[URL=a]b[/URL]" gives "b". Other bracketed text stays. Line breaks become " | " so that the
// result fits on one line.
QString CliPeer::PlainText(const QString& text) {
    static const QRegularExpression markup(QStringLiteral("\\[/?(B|I|U|URL|QUOTE|IMG|HR)(=[^\\]]*)?\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString plain = text;
    plain.remove(markup);
    // The pair is replaced before the single characters, otherwise one Windows line break would
    // give two separators.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    plain.replace(QLatin1Char('\r'), QStringLiteral(" | "));
    plain.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return plain;
}

// Breaks and rules must become separators before the other tags are removed, and entities are
// decoded only after that: a typed &lt;b&gt; would otherwise turn into a tag and vanish.
QString CliPeer::HtmlToPlain(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString plain = html;
    plain.replace(QRegularExpression(QStringLiteral("<br>|<hr>"), QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral(" | "));
    plain.remove(tag);
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    plain.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    plain.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    plain.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Comes last, so that "&amp;lt;" ends as the text "&lt;" and is not decoded a second time into
    // "<".
    plain.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

void CliPeer::Print(const QByteArray& text) {
    // Peers choose much of what is printed: no control character may reach the terminal, where escape
    // sequences would move the cursor, retitle the window or forge lines.
    QByteArray line = text;
    // Works on UTF-8 bytes. A tab is kept because it separates columns, while a line break inside
    // the text becomes "?", so one call always prints one line.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto byte = uchar(line[i]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            line[i] = '?';
        } else if (byte == 0xc2 && i + 1 < line.size() && uchar(line[i + 1]) >= 0x80 &&
                   uchar(line[i + 1]) <= 0x9f) {
            // The two bytes shrink to one, and the loop goes on with the byte after them.
            line.replace(i, 2, "?"); // C1 controls, CSI among them
        }
    }
    // Written by length and flushed per line, so a program reading through a pipe gets each line
    // when it happens and not when the buffer fills.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints a line added to any page, active or not, and names the page by its caption. The JSON form
// also carries the page's key and the original HTML, which the plain text has lost.
void CliPeer::PrintLine(int page, int kind, const QString& text, const QString& prefix, const QString& html) {
    const TChannelData& data = m_core.pages().Page(page);
    // Lines appended as HTML (headers, invitations) have no text of their own.
    const QString plain = text.isEmpty() ? HtmlToPlain(html).trimmed() : PlainText(text);
    const QString sender = HtmlToPlain(prefix);
    if (m_options.json) {
        Print(Json({{"type", "line"},
                    {"page", page},
                    {"key", data.key},
                    {"caption", data.caption},
                    {"kind", kind},
                    {"prefix", sender},
                    {"text", plain},
                    {"html", html}}));
        return;
    }
    Print((QLatin1Char('[') + data.caption + QStringLiteral("] ") + sender + plain).toUtf8());
}

// Connected only with --json, so there is no text form. The event word tells an added, changed or
// removed user apart.
void CliPeer::PrintUser(const char* event, const TBasicUserData& user) {
    Print(Json({{"type", "user"},
                {"event", QLatin1String(event)},
                {"nick", user.nick},
                {"displayName", user.displayName},
                {"computer", user.computer},
                {"logon", user.logon},
                {"mode", user.mode},
                {"modeMessage", user.modeMessage},
                {"ip", user.ip},
                {"replyAddress", user.replyAddress}}));
}

// The JSON form passes the text on with its markup, while the text form strips it and joins the
// lines.
void CliPeer::PrintPrivateMessage(const ReceivedMessage& message, const QByteArray& kind) {
    if (m_options.json) {
        Print(Json({{"type", "privateMessage"},
                    {"kind", QString::fromLatin1(kind)},
                    {"nick", message.nick},
                    {"computer", message.computer},
                    {"logon", message.logon},
                    {"ip", message.sourceIp},
                    {"replyAddress", message.replyAddress},
                    {"text", message.text},
                    {"caption", message.caption},
                    {"html", message.html}}));
        return;
    }
    Print((QStringLiteral("pm ") + message.nick + QLatin1Char('/') + message.computer + QLatin1Char('/') +
           message.logon + QLatin1Char(' ') + message.sourceIp + QStringLiteral(": ") +
           PlainText(message.text))
              .toUtf8());
}

// Also connected only with --json; in text mode the confirmation is seen as its line on #Main,
// printed by PrintLine.
void CliPeer::PrintConfirmation(const TBasicUserData& user, const QString& line) {
    Print(Json({{"type", "confirmation"},
                {"nick", user.nick},
                {"displayName", user.displayName},
                {"computer", user.computer},
                {"logon", user.logon},
                {"ip", user.ip},
                {"replyAddress", user.replyAddress},
                {"mode", user.mode},
                {"modeMessage", user.modeMessage},
                {"text", line}}));
}

// Names two peers, since the entry's owner and the sender of the message that brought it need not
// be the same. The index is used at once to read the entry from the board.
void CliPeer::PrintBoardEntry(int index, const Sender& sender) {
    const TMesajTabela& entry = m_core.board().Entry(index);
    const QString date = entry.date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (m_options.json) {
        Print(Json({{"type", "board"},
                    {"event", "updated"},
                    {"nick", entry.nick},
                    {"computer", entry.computer},
                    {"date", date},
                    {"text", entry.message},
                    {"html", m_core.board().EntryHtml(index)},
                    {"sender", QJsonObject{{"nick", sender.nick},
                                           {"computer", sender.computer},
                                           {"logon", sender.logon},
                                           {"sourceIp", sender.sourceIp},
                                           {"replyAddress", sender.replyAddress}}}}));
        return;
    }
    Print((QStringLiteral("[board] ") + entry.nick + QLatin1Char('/') + entry.computer + QLatin1Char(' ') +
           date + QStringLiteral(": ") + PlainText(entry.message) + QStringLiteral(" (from ") + sender.nick +
           QLatin1Char('/') + sender.computer + QLatin1Char(')'))
              .toUtf8());
}

void CliPeer::PrintBoardRemoval(const QString& computer) {
    if (m_options.json)
        Print(Json({{"type", "board"}, {"event", "removed"}, {"computer", computer}}));
    else
        Print((QStringLiteral("[board] removed ") + computer).toUtf8());
}

// The payload is shown as bytes: Printable escapes the control characters, and fromLatin1 maps
// each remaining byte to one character, so no byte is lost to a failed UTF-8 conversion.
void CliPeer::Trace(const Sender& sender, const QByteArray& payload) {
    if (m_options.json) {
        Print(Json({{"type", "datagram"},
                    {"sourceIp", sender.sourceIp},
                    {"replyAddress", sender.replyAddress},
                    {"nick", sender.nick},
                    {"computer", sender.computer},
                    {"logon", sender.logon},
                    {"payload", QString::fromLatin1(Printable(payload))}}));
        return;
    }
    Print("recv " + sender.sourceIp.toUtf8() + ' ' + sender.replyAddress.toUtf8() + ' ' +
          Printable(sender.nick.toUtf8()) + '/' + Printable(sender.computer.toUtf8()) + '/' +
          Printable(sender.logon.toUtf8()) + ' ' + Printable(payload));
}

// No value means that no complete line is there yet, whereas an empty line is a value of its own,
// as a blank line can be input too. The line leaves the buffer before it is handled, so an AskText
// called meanwhile finds the line after it.
std::optional<QByteArray> CliPeer::TakeLine() {
    const qsizetype end = m_input.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArray line = m_input.left(end);
    m_input.remove(0, end + 1);
    // Removes the rest of a Windows line break.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Does a single read, which blocks if nothing is waiting, so it is meant to be called when the
// descriptor has input. The descriptor is remembered because AskText reads from it as well.
void CliPeer::ReadInput(int fd) {
    m_inputFd = fd;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // The end of input and a read error are treated alike: lines already complete are handled
    // first, then the way out begins.
    if (n <= 0) {
        m_inputEnded = true;
        while (const std::optional<QByteArray> line = TakeLine())
            HandleLine(*line);
        EndOfInput();
        return;
    }
    Accept(buffer, n);
    // Fetches each line afresh from the buffer, because handling one line may ask a question that
    // uses up the next.
    while (const std::optional<QByteArray> line = TakeLine())
        HandleLine(*line);
}

// Adds a block of input to the buffer and limits how long an unfinished line can grow. Both
// ReadInput and AskText feed it, so the limit and the skipping state hold across the two.
void CliPeer::Accept(const char* data, qsizetype size) {
    m_input.append(data, size);
    // Still inside a line that was dropped: blocks are thrown away until its line break arrives,
    // and what follows the break is kept. This relies on the complete lines before it having been
    // taken out of the buffer already.
    if (m_skippingLine) {
        const qsizetype end = m_input.indexOf('\n');
        if (end < 0) {
            m_input.clear();
            return;
        }
        m_input.remove(0, end + 1);
        m_skippingLine = false;
    }
    // A line that grows past any sensible input is dropped whole, up to its line break, so its tail never
    // becomes a line of its own.
    const qsizetype complete = m_input.lastIndexOf('\n') + 1;
    // Only the unfinished tail is measured. In "ab\ncd" complete is 3 and the tail 2 long; without
    // any line break complete is 0 and the whole buffer counts.
    if (m_input.size() - complete > kMaxInputLine) {
        m_input.truncate(complete);
        m_skippingLine = true;
    }
}

// The question goes to standard error to keep the output stream free for results. Answers given at
// the start are used up one by one; after that the next input line is the answer, even if it was
// already in the buffer before the question came up.
std::optional<QString> CliPeer::AskText(const QString& title, const QString& label, const QString&, bool) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(label));
    if (!m_options.answers.isEmpty())
        return m_options.answers.takeFirst();
    // The terminal peer has nothing else to do while a question is open: wait for the answer line.
    while (!m_inputEnded && m_inputFd >= 0 && m_input.indexOf('\n') < 0) {
        // This read blocks the thread, so no timers or network events are handled until a line
        // arrives.
        char buffer[4096];
        const ssize_t n = ::read(m_inputFd, buffer, sizeof buffer);
        if (n <= 0) {
            // The end is only noted here; EndOfInput is left to ReadInput.
            m_inputEnded = true;
            break;
        }
        Accept(buffer, n);
    }
    // Without a complete line, because the input ended or has not been opened yet, the caller gets
    // no value, which differs from an empty answer.
    if (const std::optional<QByteArray> line = TakeLine())
        return QString::fromUtf8(*line);
    return std::nullopt;
}

// Prints the target in place of opening it, so the script or user decides what to do with it.
void CliPeer::OpenDocument(const QString& target) {
    if (m_options.json)
        Print(Json({{"type", "open"}, {"target", target}}));
    else
        Print("open " + target.toUtf8());
}

// A "::" command runs at once and can overtake chat lines that are still held back. Everything
// else, "/" commands included, joins the end of the queue and keeps its order.
void CliPeer::HandleLine(const QByteArray& line) {
    if (line.startsWith("::")) {
        m_commands.Run(line.mid(2).trimmed());
        return;
    }
    m_pending << QString::fromUtf8(line);
    SubmitPending();
}

void CliPeer::EndOfInput() {
    // Set before SubmitPending, which leaves only when it finds this flag.
    m_exitWhenSent = true;
    // The exit waits for running downloads; a paused one would wait for a ::resume that can no longer come.
    for (const InboxEntry& entry : m_core.inbox().Entries())
        if (m_core.downloads().IsPaused(entry.id))
            m_core.downloads().Resume(entry.id);
    SubmitPending();
}

// Sends waiting lines in order and then checks whether it is time to leave. It is called for each
// new line, by the retry timer, at the end of input and, once that has come, after each finished
// download.
void CliPeer::SubmitPending() {
    while (!m_pending.isEmpty()) {
        // A line held back by the send guard is tried again shortly, so scripts lose nothing.
        if (!m_core.commandLine().Submit(m_pending.first())) {
            // The refused line stays first in the queue and nothing behind it is tried, so the
            // order holds; the timer calls again after 200 ms.
            m_retry.start();
            return;
        }
        m_pending.removeFirst();
    }
    // With a download still running nothing more happens here; the handler of the finished signal
    // calls again. The flag is cleared before leaving, so a repeated call does not exit twice.
    if (m_exitWhenSent && m_core.downloads().Running() == 0) {
        m_exitWhenSent = false;
        m_core.ExitChat();
    }
}

void CliPeer::PrintDownloadProgress(quint64 id, const QString& caption, int percent, const QString& speed,
                                    const QString& remaining) {
    // The caption arrives with %d in place of the percentage: "[%d%]" with 40 becomes "[40%]".
    QString shown = caption;
    shown.replace(QStringLiteral("%d"), QString::number(percent));
    if (m_options.json) {
        Print(Json({{"type", "progress"},
                    {"id", QString::number(id)},
                    {"caption", shown},
                    {"percent", percent},
                    {"speed", speed},
                    {"remaining", remaining}}));
        return;
    }
    // Trimmed because an empty speed or remaining time would leave blanks at the end.
    Print(("progress " + QString::number(id) + QLatin1Char(' ') + shown + QLatin1Char(' ') + speed +
           QLatin1Char(' ') + remaining)
              .trimmed()
              .toUtf8());
}

void CliPeer::PrintDownloadEnd(quint64 id, int result, const QString& localPath) {
    // Indexed by the number of ClientThread::Result, so the words must stay in that enum's order.
    // A number outside 0 to 4 prints as "failed".
    static const char* const kResults[] = {"complete", "short", "unavailable", "cancelled", "failed"};
    const char* word = result >= 0 && result < 5 ? kResults[result] : "failed";
    if (m_options.json)
        Print(Json({{"type", "download"},
                    {"event", "finished"},
                    {"id", QString::number(id)},
                    {"result", QLatin1String(word)},
                    {"path", localPath}}));
    else
        Print("download " + QByteArray::number(id) + ' ' + word + ' ' + localPath.toUtf8());
}

// The signal brings only the computer name, so the page is looked up here; if there is none,
// nothing is printed. The channels are joined with blanks to form one field among those separated
// by " | ".
void CliPeer::PrintInfo(const QString& computer) {
    const UserInfoPage* page = m_core.userInfo().Page(computer);
    if (!page)
        return;
    if (m_options.json) {
        Print(Json({{"type", "info"},
                    {"nick", page->nick},
                    {"computer", page->computer},
                    {"logon", page->logon},
                    {"ip", page->ip},
                    {"own", page->own},
                    {"caption", page->caption},
                    {"mode", page->modeName},
                    {"modeMessage", page->modeMessage},
                    {"os", page->os},
                    {"cpu", page->cpu},
                    {"memory", page->memory},
                    {"version", page->version},
                    {"channels", QJsonArray::fromStringList(page->channels)}}));
        return;
    }
    Print(("info " + computer + QStringLiteral(": ") +
           QStringList{page->os, page->cpu, page->memory, page->version, page->channels.join(u' ')}.join(
               QStringLiteral(" | ")))
              .toUtf8());
    // The own window shows the own card at once; a peer's card follows in its own answer.
    if (page->own) {
        PrintCard(computer);
        PrintAvatar(computer);
    }
}

// Runs when a card arrives and also from PrintInfo for the own page. Each field goes through
// PlainText in both output forms, so line breaks in a card cannot split the line.
void CliPeer::PrintCard(const QString& computer) {
    const UserInfoPage* page = m_core.userInfo().Page(computer);
    if (!page)
        return;
    QStringList fields;
    for (const QString& field : page->card)
        fields << PlainText(field);
    if (m_options.json)
        Print(
            Json({{"type", "card"}, {"computer", computer}, {"fields", QJsonArray::fromStringList(fields)}}));
    else
        Print(("card " + computer + QStringLiteral(": ") + fields.join(QStringLiteral(" | "))).toUtf8());
}

void CliPeer::PrintAvatar(const QString& computer) {
    const UserInfoPage* page = m_core.userInfo().Page(computer);
    if (!page)
        return;
    // An empty path means that there is no picture to show; the text form prints "-" for it, while
    // JSON keeps the empty string.
    const QString path = m_core.avatars().AvatarPath(page->nick, page->computer, true);
    if (m_options.json)
        Print(Json({{"type", "avatar"}, {"computer", computer}, {"path", path}}));
    else
        Print(("avatar " + computer + u' ' + (path.isEmpty() ? QStringLiteral("-") : path)).toUtf8());
}
