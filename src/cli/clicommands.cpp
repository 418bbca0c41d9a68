/*
 * Carries out the terminal commands that CliPeer cuts from its input lines. Run splits a command
 * into its first word and the rest, then either calls the chat core directly or hands the rest to
 * a method that parses it further. Results go to standard output through CliPeer::Print, as tabbed
 * text or JSON, while complaints and help go to standard error, so a script can read the two
 * apart. Downloads and information requests are only started here; their later results are printed
 * by CliPeer's own signal handlers.
 */
#include "cli/clicommands.h"

#include "app/chatcore.h"
#include "cli/clinet.h"
#include "cli/clipeer.h"
#include "presence/usergroupcommands.h"
#include "settings/settingids.h"

#include <QFileInfo>
#include <QJsonObject>
#include <cstdio>

// The options are kept by reference and must outlive this object; CliPeer passes its own member.
// Both helper command sets get a callback to CliPeer::Print, so their output has its control
// characters replaced like all other lines.
CliCommands::CliCommands(ChatCore& core, const CliOptions& options)
    : m_core(core), m_options(options),
      m_settingsCommands(core, options.json, [](const QByteArray& line) { CliPeer::Print(line); }),
      m_winpopup(core, options.json, [](const QByteArray& line) { CliPeer::Print(line); }) {}

// The message is the one field that passes through PlainText, which turns its line breaks into " |
// " and so keeps each entry on one line. The caption follows the entries, also when the board is
// empty.
void CliCommands::ListBoard() {
    const MessageBoard& board = m_core.board();
    for (int i = 0; i < board.Count(); ++i) {
        const TMesajTabela& entry = board.Entry(i);
        CliPeer::Print((entry.nick + QLatin1Char('\t') + entry.computer + QLatin1Char('\t') +
                        entry.date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\t') +
                        CliPeer::PlainText(entry.message))
                           .toUtf8());
    }
    CliPeer::Print(board.Caption().toUtf8());
}

// Words are matched exactly, including case. Branches that need an argument test for it in their
// condition, so "get" alone falls through the whole chain and ends at the help text instead of
// reaching Get with nothing to parse.
void CliCommands::Run(const QByteArray& command) {
    const qsizetype blank = command.indexOf(' ');
    const QByteArray word = blank < 0 ? command : command.left(blank);
    const QByteArray rest = blank < 0 ? QByteArray() : command.mid(blank + 1).trimmed();
    Network& network = m_core.network();
    if (word == "raw" && !rest.isEmpty()) {
        network.SendDatagram("*", rest);
    } else if (word == "rawto" && rest.contains(' ')) {
        // Only the first blank separates, so "X COMD/PING a b" sends "COMD/PING a b" to X. The
        // condition has made sure that there is a blank.
        const qsizetype at = rest.indexOf(' ');
        network.SendDatagram(rest.left(at), rest.mid(at + 1));
    } else if (word == "whoami") {
        const LocalIdentity& local = network.Local();
        CliPeer::Print("me " + local.nick.toUtf8() + '/' + local.computer.toUtf8() + '/' +
                       local.logon.toUtf8() + ' ' + network.transport().MulticastIdentity());
    } else if (word == "users") {
        // The walk goes group by group because the group's display name is the first column of
        // each user's line. The count text closes the list.
        for (const auto& group : m_core.users().Groups()) {
            for (const auto& user : group->users)
                CliPeer::Print((group->data.displayName + QLatin1Char('\t') + user->displayName +
                                QLatin1Char('\t') + user->computer + QLatin1Char('\t') + user->logon +
                                QLatin1Char('\t') + user->mode + QLatin1Char('\t') + user->ip +
                                QLatin1Char('\t') + user->replyAddress)
                                   .toUtf8());
        }
        CliPeer::Print(m_core.users().UserCountText().toUtf8());
    } else if (word == "pages") {
        const ChatPages& pages = m_core.pages();
        // The number printed first is the index that ::page and ::close take.
        for (int i = 0; i < pages.Count(); ++i)
            CliPeer::Print((QString::number(i) +
                            (i == pages.ActivePage() ? QStringLiteral(" * ") : QStringLiteral("   ")) +
                            pages.Page(i).caption)
                               .toUtf8());
    } else if (word == "page" && !rest.isEmpty()) {
        m_core.pages().Activate(rest.toInt());
    } else if (word == "close") {
        // As the page's close button: a channel is left, a private chat's partner told.
        m_core.pages().ClosePage(rest.isEmpty() ? m_core.pages().ActivePage() : rest.toInt());
    } else if (word == "board") {
        ListBoard();
    } else if (word == "offer" && !rest.isEmpty()) {
        Offer(rest);
    } else if (word == "inbox") {
        ListInbox();
    } else if (word == "outbox") {
        ListOutbox();
    } else if (m_winpopup.Handles(word)) {
        // The two helper sets are asked before the remaining words, so a word claimed by one of
        // them never reaches the branches below. The settings commands also see the rest when they
        // decide whether a line is theirs.
        m_winpopup.Run(rest);
    } else if (m_settingsCommands.Handles(word, rest)) {
        m_settingsCommands.Run(word, rest);
    } else if (word == "get" && !rest.isEmpty()) {
        Get(rest);
    } else if ((word == "pause" || word == "resume" || word == "speed") && !rest.isEmpty()) {
        ControlDownload(word, rest);
    } else if (word == "group" && !rest.isEmpty()) {
        MoveToGroup(rest);
    } else if (word == "cancel" && !rest.isEmpty()) {
        m_core.downloads().Cancel(rest.toULongLong());
    } else if (word == "delete" && !rest.isEmpty()) {
        // Reports "not taken" to the sender unless the file was received.
        if (!m_core.fileOffers().DeleteInboxEntry(rest.toULongLong()))
            std::fprintf(stderr, "delete: no inbox entry %s, or its download runs\n", rest.constData());
    } else if (word == "info" && !rest.isEmpty()) {
        // Looks up in the same order as FindUser, display name before computer. The request
        // returns without the information; what the user answers is printed later by
        // CliPeer::PrintInfo, PrintCard and PrintAvatar.
        const QString name = QString::fromUtf8(rest);
        UnitUserList& users = m_core.users();
        TBasicUserData* user = users.FindUserByDisplayName(name);
        if (!user)
            user = users.FindUser(name);
        if (user)
            m_core.presence().InfoRequest(*user);
        else
            std::fprintf(stderr, "info: no user %s\n", rest.constData());
    } else if (word == "plugins") {
        ListPlugins();
    } else if (word == "plugin" && !rest.isEmpty()) {
        Plugin(rest);
    } else if (word == "net") {
        for (const QByteArray& line : CliNet::Lines(m_core.neighbourhood(), m_options.json))
            CliPeer::Print(line);
    } else if (word == "quit") {
        // Leaves at once. The end of input, in contrast, goes through CliPeer::SubmitPending,
        // which first waits until held lines are sent and no download runs.
        m_core.ExitChat();
    } else {
        // Reached by an unknown word and also by a known one whose argument is missing.
        std::fputs(CliPeer::HelpText().constData(), stderr);
    }
}

// Splits the rest into target and path, turns the target into a list of recipients and makes one
// offer to all of them. Each failure prints its reason and returns before anything is sent.
void CliCommands::Offer(const QByteArray& rest) {
    QString target;
    QString path;
    const QString text = QString::fromUtf8(rest);
    if (text.startsWith(u'"')) {
        // For "FRONT DESK" a.txt the closing quote is at 11, so the target is the 10 characters
        // from 1 on and the path is a.txt. Quotes are needed only for a target with blanks.
        const qsizetype close = text.indexOf(u'"', 1);
        if (close < 0) {
            std::fputs("offer: missing closing \"\n", stderr);
            return;
        }
        target = text.mid(1, close - 1);
        path = text.mid(close + 1).trimmed();
    } else {
        // Without quotes the first blank ends the target; later blanks belong to the path, which
        // may hold them as it is.
        const qsizetype blank = text.indexOf(u' ');
        target = blank < 0 ? text : text.left(blank);
        path = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    }
    if (path.isEmpty()) {
        std::fputs("offer: ::offer TARGET PATH\n", stderr);
        return;
    }
    const UnitUserList& users = m_core.users();
    // The pointers are borrowed from the user list, which keeps the users, and serve only for the
    // call below.
    std::vector<const TBasicUserData*> recipients;
    if (target == QLatin1String("*")) {
        // One marker stands for everybody here, so the user list is not walked.
        recipients.push_back(FileOffers::kEverybody);
    } else if (target.startsWith(u'#')) {
        // The tag is looked up with its leading #. A group that exists but has no users leaves the
        // list empty and is reported like an unknown one.
        if (const UnitUserList::Group* group = users.FindGroupByTag(target))
            for (const auto& user : group->users)
                recipients.push_back(user.get());
    } else if (TBasicUserData* user = FindUser(target)) {
        recipients.push_back(user);
    }
    if (recipients.empty()) {
        std::fprintf(stderr, "offer: no user or group %s\n", qPrintable(target));
        return;
    }
    // The offer goes out with the full path: the downloader asks for exactly that.
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!m_core.fileOffers().SendFileOffer(recipients, QString(), full))
        std::fprintf(stderr, "offer: %s is missing, empty or not a file\n", qPrintable(full));
}

// Since the display name is tried first, a user displayed under another user's computer name wins.
// The pointer belongs to the user list; null means that neither lookup matched.
TBasicUserData* CliCommands::FindUser(const QString& name) const {
    const UnitUserList& users = m_core.users();
    if (TBasicUserData* user = users.FindUserByDisplayName(name))
        return user;
    return users.FindUser(name);
}

// The first word is the group, so a group name cannot contain a blank here, while all that follows
// is the user's name: "Sales FRONT DESK" moves FRONT DESK into Sales. Quotes around the name are
// accepted but not needed.
void CliCommands::MoveToGroup(const QByteArray& rest) {
    const QString text = QString::fromUtf8(rest);
    const qsizetype blank = text.indexOf(u' ');
    const QString group = blank < 0 ? QString() : text.left(blank);
    QString name = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (name.size() > 1 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    TBasicUserData* user = name.isEmpty() ? nullptr : FindUser(name);
    // A missing name, an unknown user and a refused move all end in the same usage line.
    if (!user || !m_core.users().GroupCommands().MoveToGroup(user, group))
        std::fprintf(stderr, "group: ::group GROUP NAME, with NAME a user's display name or computer\n");
}

void CliCommands::ListInbox() {
    const Inbox& inbox = m_core.inbox();
    for (const InboxEntry& entry : inbox.Entries()) {
        if (m_options.json) {
            // Ids and sizes are written as strings because many JSON readers keep numbers as
            // doubles, which are exact only up to 2^53.
            CliPeer::Print(CliPeer::Json({{"type", "inbox"},
                                          {"id", QString::number(entry.id)},
                                          {"name", QString::fromUtf8(entry.name)},
                                          {"size", QString::number(entry.size)},
                                          {"nick", entry.nick},
                                          {"computer", entry.computer},
                                          {"ip", entry.ip},
                                          {"arrived", entry.arrived},
                                          {"answered", entry.answered},
                                          {"downloading", entry.windowOpen}}));
            continue;
        }
        // The file name is held as bytes and goes through Printable, so a tab inside it shows as
        // \x09 and cannot pass for a column break.
        CliPeer::Print(QByteArray::number(entry.id) + '\t' + CliPeer::Printable(entry.name) + '\t' +
                       QByteArray::number(entry.size) + '\t' + entry.nick.toUtf8() + '/' +
                       entry.computer.toUtf8() + '\t' + entry.ip.toUtf8() + '\t' + entry.arrived.toUtf8());
    }
    CliPeer::Print(m_core.fileOffers().InboxCaption().toUtf8());
}

void CliCommands::ListOutbox() {
    for (const OutboxEntry& entry : m_core.outbox().Entries()) {
        if (m_options.json) {
            CliPeer::Print(CliPeer::Json({{"type", "outbox"},
                                          {"name", entry.name},
                                          {"path", entry.path},
                                          {"kind", entry.kind},
                                          {"nicks", entry.nicks},
                                          {"ips", entry.ips},
                                          {"addresses", entry.addresses}}));
            continue;
        }
        CliPeer::Print((entry.name + QLatin1Char('\t') + entry.path + QLatin1Char('\t') + entry.nicks +
                        QLatin1Char('\t') + entry.ips)
                           .toUtf8());
    }
    CliPeer::Print(m_core.fileOffers().OutboxCaption().toUtf8());
}

// Reads the id from the front, then a possible speed from the back; what is left between them is
// the path. "7 my docs 5" gives entry 7, path "my docs" and speed 5, while "7 5" gives speed 5 and
// no path.
void CliCommands::Get(const QByteArray& rest) {
    const qsizetype blank = rest.indexOf(' ');
    bool ok = false;
    const quint64 id = (blank < 0 ? rest : rest.left(blank)).toULongLong(&ok);
    QString given = blank < 0 ? QString() : QString::fromUtf8(rest.mid(blank + 1).trimmed());
    // A last word that is a speed limit starts the download at that limit.
    int speed = ClientThread::kMinLimit;
    const qsizetype lastBlank = given.lastIndexOf(u' ');
    bool isSpeed = false;
    // Without a blank lastBlank is -1 and the whole text is tested. A number outside the limits,
    // such as the 20 in "docs 20", stays part of the path.
    const int last = given.mid(lastBlank + 1).toInt(&isSpeed);
    if (isSpeed && last >= ClientThread::kMinLimit && last <= ClientThread::kMaxLimit) {
        speed = last;
        given = lastBlank < 0 ? QString() : given.left(lastBlank).trimmed();
    }
    // A failed conversion yields 0, so ok is checked before the inbox is searched.
    const InboxEntry* entry = ok ? m_core.inbox().Find(id) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "get: no inbox entry %s\n", rest.constData());
        return;
    }
    Downloads& downloads = m_core.downloads();
    // Three cases follow: no path takes the proposed name in the download folder or else the inbox
    // folder, an existing folder takes the proposed name inside it, and anything else is used as
    // the file to write.
    QString local = given;
    if (local.isEmpty())
        local = downloads.ProposedPath(*entry, m_options.downloadDir.isEmpty() ? m_core.InboxDir()
                                                                               : m_options.downloadDir);
    else if (QFileInfo(local).isDir())
        local = downloads.ProposedPath(*entry, local);
    const std::optional<QString> started = downloads.Start(id, local, speed);
    if (!started) {
        std::fprintf(stderr,
                     "get: cannot download entry %llu to %s (already running, folder not "
                     "writable, or not enough room)\n",
                     static_cast<unsigned long long>(id), qPrintable(local));
        return;
    }
    // Reports the path that Start returned, not the one asked for. Progress and the result are
    // printed later by CliPeer.
    if (m_options.json)
        CliPeer::Print(CliPeer::Json(
            {{"type", "download"}, {"event", "started"}, {"id", QString::number(id)}, {"path", *started}}));
    else
        CliPeer::Print("download " + QByteArray::number(id) + " started " + started->toUtf8());
}

void CliCommands::ControlDownload(const QByteArray& word, const QByteArray& rest) {
    // simplified joins runs of white space, so split yields no empty parts, and Run has already
    // ruled out an empty rest, so front is valid.
    const QList<QByteArray> parts = rest.simplified().split(' ');
    bool ok = false;
    const quint64 id = parts.front().toULongLong(&ok);
    Downloads& downloads = m_core.downloads();
    if (!ok || !downloads.IsRunning(id)) {
        std::fprintf(stderr, "%s: no running download %s\n", word.constData(), parts.front().constData());
        return;
    }
    QByteArray event;
    // Stays 0 for pause and resume. Valid limits start at 1, so 0 serves below as the sign that
    // there is no speed to print.
    int limit = 0;
    if (word == "pause") {
        downloads.Pause(id);
        event = "paused";
    } else if (word == "resume") {
        downloads.Resume(id);
        event = "resumed";
    } else {
        bool good = false;
        // value returns an empty array when the second part is missing, which makes the conversion
        // fail and leads to the usage line; indexing would read past the list, as the size is
        // tested only afterwards.
        limit = parts.value(1).toInt(&good);
        if (parts.size() != 2 || !good || limit < ClientThread::kMinLimit ||
            limit > ClientThread::kMaxLimit) {
            std::fputs("speed: ::speed ID N, N from 1 (full speed) to 13 (slowest)\n", stderr);
            return;
        }
        downloads.SetSpeedLimit(id, limit);
        event = "speed";
    }
    if (m_options.json) {
        QJsonObject object{
            {"type", "download"}, {"event", QString::fromLatin1(event)}, {"id", QString::number(id)}};
        if (limit)
            object["speed"] = limit;
        CliPeer::Print(CliPeer::Json(object));
    } else {
        CliPeer::Print("download " + QByteArray::number(id) + ' ' + event +
                       (limit ? ' ' + QByteArray::number(limit) : QByteArray()));
    }
}

void CliCommands::ListPlugins() {
    const PluginList& plugins = m_core.plugins();
    Settings& settings = m_core.settings();
    int loaded = 0;
    for (int i = 0; i < plugins.Count(); ++i) {
        const TPlugin& plugin = plugins.Entry(i);
        // The setting is stored per file name, separately from whether the library is loaded now.
        // A loaded plugin shows as "loaded" whatever the setting says; only for the others does it
        // decide between "failed" and "off".
        const bool enabled = settings.GetBool(SettingId::PluginEnabled, plugin.FileName());
        // Enabled but not loaded: the library could not be loaded (see the warning at start).
        const char* state = plugin.Loaded() ? "loaded" : enabled ? "failed" : "off";
        loaded += plugin.Loaded() ? 1 : 0;
        if (m_options.json) {
            CliPeer::Print(CliPeer::Json({{"type", "plugin"},
                                          {"index", i},
                                          {"file", plugin.FileName()},
                                          {"name", plugin.Name()},
                                          {"author", plugin.Author()},
                                          {"description", plugin.Description()},
                                          {"state", QLatin1String(state)},
                                          {"enabled", enabled}}));
            continue;
        }
        CliPeer::Print(QByteArray::number(i) + '\t' + state + '\t' + plugin.FileName().toUtf8() + '\t' +
                       plugin.Name().toUtf8() + '\t' + plugin.Author().toUtf8());
    }
    if (m_options.json)
        CliPeer::Print(CliPeer::Json({{"type", "plugins"}, {"count", plugins.Count()}, {"loaded", loaded}}));
    else
        CliPeer::Print("plugins " + QByteArray::number(loaded) + " loaded of " +
                       QByteArray::number(plugins.Count()));
}

// Everything after the action is the file name, blanks included. The file is looked up before the
// action is examined, so an unknown file gets the usage line even when the action is right.
void CliCommands::Plugin(const QByteArray& rest) {
    const qsizetype blank = rest.indexOf(' ');
    const QByteArray action = blank < 0 ? rest : rest.left(blank);
    const QString file = blank < 0 ? QString() : QString::fromUtf8(rest.mid(blank + 1).trimmed());
    PluginList& plugins = m_core.plugins();
    const int index = plugins.IndexOf(file);
    if (index < 0) {
        std::fprintf(stderr, "plugin: ::plugin on|off|configure|about|uninstall FILE (see ::plugins)\n");
        return;
    }
    if (action == "on" || action == "off") {
        plugins.SetEnabled(index, action == "on");
        // Asking right after SetEnabled relies on the library being loaded before that call
        // returns.
        if (action == "on" && !plugins.Entry(index).Loaded())
            std::fprintf(stderr, "plugin: %s could not be loaded\n", qPrintable(file));
    } else if (action == "configure") {
        plugins.Configure(index);
    } else if (action == "about") {
        plugins.About(index);
    } else if (action == "uninstall") {
        if (!plugins.Uninstall(index))
            std::fprintf(stderr, "plugin: %s is loaded (::plugin off it first) or cannot be deleted\n",
                         qPrintable(file));
    } else {
        std::fprintf(stderr, "plugin: ::plugin on|off|configure|about|uninstall FILE\n");
    }
}
