/*
 * Builds the parts of the chat, joins them to each other and runs their start and shutdown. The
 * constructor only connects: parts get references to one another, and callbacks, hooks and signals
 * carry what a part needs from another without the two knowing each other. FormCreate then runs
 * the start steps in a fixed order, from folders and settings through pages and identity to the
 * network and the plugins. Requests from the window, keys and plugins come in through small
 * methods that pass them on to the part concerned. Shutdown stops the parts and saves the archive
 * and the settings last.
 */
#include "app/chatcore.h"

#include "app/clock.h"
#include "app/safefile.h"
#include "app/startup.h"
#include "app/version.h"
#include "messages/udpmessengertransport.h"
#include "net/envelope.h"
#include "services/contactcard.h"
#include "services/velkutils.h"
#include "settings/settingids.h"

#include <QDir>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcApp, "velk.app")

namespace {

constexpr int kCatalogueNewModeMessage = 68;

// Runs one guarded step: a failure is swallowed so the next step still runs.
template <typename F> void Guarded(const char* step, F&& f) {
    // Only exceptions are handled here. A step that reports failure through its return value has
    // to check that itself, as the settings save in Shutdown does.
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << step << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcApp) << step << "failed";
    }
}
} // namespace

// The parts keep callbacks that capture this object, and many are handed references to their
// siblings, so none of them may be used after it is gone. A part that is passed to another one's
// constructor has to be declared before it if that constructor already uses it, since members are
// built in the order of their declaration, not in the order of this list.
ChatCore::ChatCore(const QString& programFolder, const Clock& clock, QObject* parent)
    : QObject(parent), m_programFolder(Startup::NormaliseProgramFolder(programFolder)), m_clock(clock),
      m_settings(clock), m_mainTimer(m_settings, clock),
      m_network(m_settings, m_catalogue, RandomSalt(DatagramTransport::kIdentityLength)),
      m_users(m_settings, m_catalogue, m_network.filter()),
      m_smileyCatalogue(m_settings, m_smileys, m_programFolder),
      m_renderer(m_settings, m_smileys, m_programFolder),
      m_pages(m_settings, m_catalogue, clock, m_renderer, SendToNetwork()),
      m_chatLog(m_settings, clock, m_catalogue, m_pages),
      m_channels(m_pages, m_catalogue, *this, SendToNetwork()), m_favourites(m_settings),
      m_channelsMenu(m_pages, m_channels, m_favourites, *this),
      m_localUser(m_settings, m_catalogue, m_network.Local(), SendToNetwork()),
      m_presence(m_settings, m_catalogue, clock, m_network, m_users, m_pages, m_localUser, m_mainTimer),
      m_commandLine(m_settings, m_catalogue, clock, m_network, m_pages, m_localUser, m_presence, m_renderer,
                    m_channels, m_users, m_favourites),
      m_archive(m_settings, clock),
      m_privateMessages(m_settings, m_catalogue, clock, m_users, m_pages, m_renderer, SendToNetwork()),
      m_board(m_settings, m_catalogue, clock, m_network, m_users, m_pages, m_renderer),
      m_fileOffers(m_settings, m_catalogue, clock, m_pages, m_inbox, m_outbox, SendToNetwork(),
                   m_programFolder),
      m_pictureOffer(
          m_fileOffers, m_outbox, [this] { return m_network.Local().nick; }, m_programFolder),
      m_downloads(m_settings, m_inbox, m_fileOffers),
      m_notifier(m_settings, m_catalogue, clock, m_mainTimer, m_privateMessages, m_programFolder),
      m_avatars(m_settings, m_network.Local(), m_programFolder, SendToNetwork()),
      m_userInfo(m_settings, m_catalogue, m_network, m_users, m_avatars, m_channels, SendToNetwork()),
      m_messenger(m_settings, clock, m_users, m_privateMessages, m_network, *this,
                  std::make_unique<UdpMessengerTransport>(m_settings)),
      m_updateCheck(m_settings, TempDir(), *this),
      m_neighbourhood(m_settings, m_catalogue, m_users, m_renderer, *this), m_language(m_settings, LangDir()),
      m_fileServer([this](const QString& path, const QString& ip) { return m_outbox.IsOfferedTo(path, ip); }),
      m_pluginCommands(*this, m_headlessWindow), m_plugins(m_settings, PluginsDir()) {
    // The command object is handed over before LoadPlugins runs, so it is in place by the time a
    // plugin library is loaded.
    m_plugins.SetCommands(&m_pluginCommands);
    m_neighbourhood.openMessengerWindow = [this](const QString& target) { m_messenger.NetSendClick(target); };
    // The nick is read from the network's identity at each call, so a nick changed later is seen
    // without telling the renderer or the pages.
    const auto ownNick = [this] { return m_network.Local().nick; };
    m_renderer.SetOwnNickSource(ownNick);
    m_pages.ownNick = ownNick;
    // Only the interval is set here. Ticks begin with EnableTimer, after the guarded start steps
    // have run.
    m_timer1.setInterval(MainTimer::kInterval);
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_mainTimer.Timer1Timer(); });
    InstallGatherers();

    Dispatcher& dispatcher = m_network.dispatcher();
    // The display name and the question whether the line is our own are settled here, because the
    // pages know neither the user list nor the dispatcher.
    dispatcher.SetTextHandler([this](const Sender& sender, const QByteArray& content) {
        return m_pages.ShowChatLine(sender, content,
                                    m_users.SenderDisplayName(sender.nick, sender.computer, sender.sourceIp),
                                    m_network.dispatcher().IsSelf(sender));
    });
    connect(&dispatcher, &Dispatcher::systemLine, this, [this](int page, const QString& text) {
        m_pages.AppendLine(text, page, QString(), ChatPages::System);
    });
    // The balloon's first text is dropped; the pages get only the message itself.
    connect(&dispatcher, &Dispatcher::systemBalloon, &m_pages,
            [this](const QString&, const QString& text) { m_pages.SystemBalloon(text); });
    // These callbacks build their answer when asked, so replies follow the current pages, settings
    // and favourites instead of a copy taken at start.
    m_presence.infoFields = [this] { return InfoReplyFields(); };
    m_presence.contactCard = [this] { return ContactCard::Payload(m_settings); };
    m_presence.joinFavourites = [this] { m_favourites.JoinAutomatic(m_channels); };
    // The network stop leaves the pages, then closes the #Main log.
    m_network.hooks.leavePages = [this, leave = m_network.hooks.leavePages] {
        if (leave)
            leave();
        m_chatLog.WriteClosed(ChatPages::kMain);
    };
    dispatcher.SetCommandHandler("/INVITE", [this](const Sender& sender, const QByteArray& content) {
        return m_channels.OnInvite(sender, content);
    });
    connect(&m_commandLine, &CommandLine::helpRequested, this, [this] { OpenDocument(HelpFile()); });
    connect(&dispatcher, &Dispatcher::pluginEvent, this, &ChatCore::RaisePluginEvent);
    connect(&m_pages, &ChatPages::pluginEvent, this, &ChatCore::RaisePluginEvent);
    connect(&m_presence, &Presence::pluginEvent, this, &ChatCore::RaisePluginEvent);

    // Private messages: received ones and their confirmations, /msg, plugin events and the balloon's time.
    dispatcher.SetPrivateMessageHandler(
        [this](const Sender& sender, const QByteArray& kind, const QByteArray& text) {
            return m_privateMessages.HandlePrivateMessage(sender, kind, text);
        });
    // The content of a confirmation is ignored; it is matched by its sender alone.
    dispatcher.SetCommandHandler("/OK", [this](const Sender& sender, const QByteArray&) {
        return m_privateMessages.HandleDeliveryConfirmation(sender);
    });
    connect(&m_commandLine, &CommandLine::msgCommand, &m_privateMessages, &PrivateMessages::MsgCommand);
    connect(&m_privateMessages, &PrivateMessages::pluginEvent, this, &ChatCore::RaisePluginEvent);
    m_privateMessages.addArchiveRecord = [this](const QString& direction, const QString& nick,
                                                const QString& text, const QString& address,
                                                const QString& computer) {
        m_archive.AddArchiveRecord(direction, nick, text, address, computer);
    };
    // The order of the first two calls matters, since each adds its own step to the end of the
    // network's leavePages hook.
    InstallBoard();
    InstallFileOffers();
    InstallNotifications();
    InstallAvatars();
    InstallNeighbourhood();
    InstallLanguage();
}

void ChatCore::InstallNeighbourhood() {
    // The chat command and plugins ask through the command line's signal.
    m_mainTimer.tasks.resumeNeighbourhood = [this] { m_neighbourhood.RefreshNetwork(); };
    connect(&m_commandLine, &CommandLine::networkRescanRequested, &m_neighbourhood,
            &Neighbourhood::RefreshNetwork);
}

void ChatCore::InstallLanguage() {
    // The catalogues belong to other parts and are registered while the object is built, so they
    // are all known when the language step of FormCreate applies a language.
    m_language.AddCatalogue(QStringLiteral("Resource"), QStringLiteral("100"), m_catalogue);
    m_language.AddCatalogue(QStringLiteral("MesajPrimitForm"), QStringLiteral("300"),
                            m_privateMessages.receiveWindowTexts());
    m_language.AddCatalogue(QStringLiteral("MesajTrimisForm"), QStringLiteral("400"),
                            m_privateMessages.sendWindowTexts());
    m_language.AddCatalogue(QStringLiteral("PrimescFileForm"), QStringLiteral("500"),
                            m_downloads.windowTexts());
    // The mode names come from the catalogue: the tray's tip names the mode in the new language.
    connect(&m_language, &Language::languageChanged, &m_localUser, &LocalUser::RefreshTrayHint);
    connect(&m_language, &Language::languageChanged, &m_board, &MessageBoard::CaptionChanged);
    connect(&m_language, &Language::languageChanged, &m_userInfo, &UserInfo::RefreshModeNames);
    // A new pass writes the list's header in the new language.
    connect(&m_language, &Language::languageChanged, &m_neighbourhood, &Neighbourhood::RefreshNetwork);
}

void ChatCore::InstallNotifications() {
    // Every notification event ends here: the dispatcher's (chat lines, private messages, beeps, joins and
    // departures, the board, files, filtered messages) and the file offer's own sent file, which only sounds.
    Dispatcher& dispatcher = m_network.dispatcher();
    // Whether the sender is ourselves is decided here and passed along, so the notifier needs no
    // access to the dispatcher.
    connect(&dispatcher, &Dispatcher::notification, &m_notifier, [this](int event, const Sender& sender) {
        m_notifier.Notify(event, sender, m_network.dispatcher().IsSelf(sender));
    });
    connect(&m_fileOffers, &FileOffers::notification, &m_notifier,
            [this](int event) { m_notifier.PlayEventSound(event, false); });
    connect(&m_pages, &ChatPages::balloon, &m_notifier, &Notifier::ShowSystemBalloon);
    connect(&m_renderer, &MarkupRenderer::smileySound, &m_notifier, &Notifier::PlayWave);
    connect(&m_privateMessages, &PrivateMessages::balloonRequested, &m_notifier,
            [this](const QString& title, const QString& text) {
                m_notifier.ShowBalloon(title, text, ShellPort::BalloonIcon::Warning);
            });
    connect(&m_notifier, &Notifier::alertsEditRequested, this, [this] { OpenOptions(2); });
    // The gatherer writes the alerts back from the notifier, which holds the list in use after the
    // identity step has loaded it.
    m_settings.SetGatherer(Settings::GatherStep::OnlineAlerts,
                           [this](Settings&) { m_notifier.alerts().Store(); });
}

void ChatCore::InstallAvatars() {
    m_presence.avatarPicture = [this] { return m_avatars.OwnPayload(); };
    connect(&m_presence, &Presence::infoReceived, &m_userInfo, &UserInfo::HandleInfo);
    m_mainTimer.tasks.broadcastAvatar = [this] { m_avatars.BroadcastOwn(); };
    const auto pathOf = [this](const QString& nick, const QString& computer) {
        return m_avatars.AvatarPath(nick, computer, true);
    };
    m_pages.avatarPath = pathOf;
    // An address has to be turned into a user first, as pictures are looked up by nick and
    // computer. An unknown address gives an empty path.
    m_pages.avatarPathOfAddress = [this, pathOf](const QString& address) {
        const TBasicUserData* user = m_users.FindUserByAddress(address);
        return user ? pathOf(user->nick, user->computer) : QString();
    };
    m_board.avatarPath = [this, pathOf](const QString& computer) {
        // Our own computer is answered from the local identity before the user list is asked, so
        // our board entry finds its picture even when the list has no row for us.
        if (computer == m_network.Local().computer)
            return pathOf(m_network.Local().nick, computer);
        const TBasicUserData* user = m_users.FindUser(computer);
        return user ? pathOf(user->nick, computer) : QString();
    };
    // The list row of that user redraws with the new picture or switch.
    connect(&m_avatars, &Avatars::avatarChanged, this, [this](const QString& nick, const QString& computer) {
        TBasicUserData* user = m_users.FindUser(computer);
        // The row is found by computer alone, so the nick is compared as well: a row that now
        // carries another nick is not redrawn for this picture.
        if (user && user->nick == nick)
            m_users.NotifyChanged(user);
    });
}

void ChatCore::InstallFileOffers() {
    Dispatcher& dispatcher = m_network.dispatcher();
    // The two commands are the two halves of a transfer's talk: an offer from a peer, and a peer's
    // report about a file.
    dispatcher.SetCommandHandler("/SENDFILE", [this](const Sender& sender, const QByteArray& content) {
        return m_fileOffers.HandleFileOffer(sender, content);
    });
    dispatcher.SetCommandHandler("/RECVFILE", [this](const Sender& sender, const QByteArray& content) {
        return m_fileOffers.HandleFileReport(sender, content);
    });
    m_fileOffers.displayName = [this](const Sender& sender) {
        return m_users.SenderDisplayName(sender.nick, sender.computer, sender.sourceIp);
    };
    connect(&m_fileOffers, &FileOffers::pluginEvent, this, &ChatCore::RaisePluginEvent);
    m_settings.SetGatherer(Settings::GatherStep::Outbox,
                           [this](Settings& settings) { m_outbox.Store(settings); });
    // Offered files can be fetched while the peer is on the network.
    m_network.hooks.announce = [this, announce = m_network.hooks.announce] {
        StartFileServer();
        if (announce)
            announce();
    };
    m_network.hooks.leavePages = [this, leave = m_network.hooks.leavePages] {
        if (leave)
            leave();
        m_fileServer.Stop();
    };
}

void ChatCore::StartFileServer() {
    // Stopping first makes the method repeatable: a new network start drops the old listener, then
    // takes the port, address and mode that are set now. In client-server mode the server simply
    // stays stopped.
    m_fileServer.Stop();
    if (m_network.transport().CurrentMode() == DatagramTransport::Mode::ClientServer)
        return; // that mode opens no sockets at all
    const auto port = quint16(m_settings.GetInt(SettingId::TcpPort));
    // The transport has settled the Binding by now (an address that is not ours became the any address).
    QHostAddress address(m_settings.GetSetting(SettingId::Binding));
    // An empty or unreadable address is null, and an IPv6 one such as ::1 is valid but of the
    // wrong protocol. Both fall back to all IPv4 interfaces.
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
        address = QHostAddress::AnyIPv4;
    // A taken port leaves the chat running; the person learns why nobody can fetch their files.
    if (m_fileServer.Start(address, port))
        return;
    qCWarning(lcApp) << "file server could not open TCP port" << port;
    m_pages.AppendLine(QStringLiteral("The file server could not open TCP port %1 (is another program using "
                                      "it?): files you offer cannot be fetched.")
                           .arg(port),
                       ChatPages::kMain, QString(), ChatPages::System);
}

void ChatCore::InstallBoard() {
    m_network.dispatcher().SetBoardHandler([this](const Sender& sender, const QByteArray& content) {
        return m_board.HandleBoardMessage(sender, content);
    });
    // The presence part decides when the board is sent and to whom; the board only supplies the
    // content for that target.
    m_presence.sendBoard = [this](const QByteArray& target) { m_board.SendBoardContent(target); };
    m_presence.boardRename = [this](const QString& computer, const QString& nick) {
        m_board.RenameAuthor(computer, nick);
    };
    m_commandLine.boardMessage = [this](const QString& text) { m_board.SetOwnBoardMessage(text); };
    connect(&m_pages, &ChatPages::boardClearRequested, this, [this] { m_board.ClearBoard(true); });
    // Disconnecting empties the board, own entry included: it comes back with the next start.
    m_network.hooks.leavePages = [this, leave = m_network.hooks.leavePages] {
        if (leave)
            leave();
        m_board.ClearBoard(false);
    };
    connect(&m_board, &MessageBoard::pluginEvent, this, &ChatCore::RaisePluginEvent);
}

void ChatCore::OpenDocument(const QString& target) {
    // Without a user interface the request is silently dropped, so callers need no check of their
    // own.
    if (m_uiPort)
        m_uiPort->OpenDocument(target);
}

void ChatCore::NewModeMessageClick(int mode) {
    // The latest message of that mode is offered as the preset. No value comes back when the
    // question is cancelled or when there is no user interface to ask it.
    const std::optional<QString> text =
        AskText(QLatin1String(Version::kDialogTitle), m_catalogue(kCatalogueNewModeMessage),
                m_localUser.LatestModeMessage(mode), false);
    // A blank answer changes nothing, like a cancelled one.
    if (text && !text->trimmed().isEmpty())
        m_localUser.NewModeMessage(mode, text->trimmed());
}

void ChatCore::OpenLog(const QString& caption, int kind) {
    OpenDocument(m_chatLog.LogPath(caption, kind));
}

void ChatCore::ExploraLOG1() {
    OpenDocument(m_settings.GetSetting(SettingId::LogsDir));
}

// Returns true when the action belongs to this method, even if it had no effect, and false for the
// others, so the caller can tell which ones are left to handle.
bool ChatCore::RunMainKeyAction(MainKeyAction action) {
    switch (action) {
    case MainKeyAction::NextPage:
        m_pages.ActivateNext(1);
        return true;
    case MainKeyAction::PreviousPage:
        m_pages.ActivateNext(-1);
        return true;
    case MainKeyAction::ClosePage:
        // The fixed pages come first, up to and including the board, and cannot be closed. On them
        // the key does nothing but still counts as handled.
        if (m_pages.ActivePage() > ChatPages::kBoard)
            m_pages.ClosePage(m_pages.ActivePage());
        return true;
    case MainKeyAction::ClearPage:
        m_pages.ClearPage(m_pages.ActivePage());
        return true;
    case MainKeyAction::RefreshUsers:
        m_presence.RefreshDecision();
        return true;
    case MainKeyAction::Help:
        OpenDocument(HelpFile());
        return true;
    case MainKeyAction::Options:
        OpenOptions(0);
        return true;
    case MainKeyAction::RescanNetwork:
        // Raises the same signal as the chat command, so the key takes the one route to a rescan
        // that InstallNeighbourhood has connected.
        Q_EMIT m_commandLine.networkRescanRequested();
        return true;
    case MainKeyAction::Exit:
        ExitChat();
        return true;
    default:
        return false;
    }
}

// The reply is positional: its first field stays empty and the channel list is the last of six.
// The system and processor texts were stored by the identity step and are empty before it, while
// the memory text is made anew for each reply.
QStringList ChatCore::InfoReplyFields() {
    QStringList channels;
    // The count starts behind the fixed pages, and private chats are left out so that a reply does
    // not tell others whom we talk to. With #Main, the board, #dev and a private chat open, only
    // #dev is collected; #Main is passed on separately.
    for (int i = ChatPages::kBoard + 1; i < m_pages.Count(); ++i)
        if (m_pages.Page(i).kind != TChannelData::PrivateChat)
            channels << m_pages.Page(i).caption;
    const QString list = VelkUtils::ChannelListText(m_pages.Page(ChatPages::kMain).caption, channels,
                                                    m_settings.GetBool(SettingId::ShowActiveChannels),
                                                    m_settings.GetBool(SettingId::DisableMain));
    return {QString(), m_osName, m_cpu, VelkUtils::MemoryText(), VelkUtils::VersionText(), list};
}

// The plugin events of the dispatcher, pages, presence, private messages, file offers and board
// all meet here. Plugins get the event first, then whoever listens to the signal.
void ChatCore::RaisePluginEvent(int code, const QStringList& texts) {
    m_plugins.Broadcast(code, texts);
    Q_EMIT pluginEventRaised(code, texts);
}

void ChatCore::SetPluginWindow(PluginWindowPort* window) {
    // Null puts the built-in headless window back, so plugin commands have a window to address
    // even when no real one exists.
    m_pluginCommands.SetWindow(window ? *window : m_headlessWindow);
}

// The function looks up the network when it is called, not when it is made, so the constructor can
// hand it to parts long before the network is started.
std::function<void(const QByteArray&, const QByteArray&)> ChatCore::SendToNetwork() {
    return [this](const QByteArray& targets, const QByteArray& payload) {
        m_network.SendDatagram(targets, payload);
    };
}

void ChatCore::InstallGatherers() {
    using Step = Settings::GatherStep;
    m_settings.SetGatherer(Step::LinksList, [this](Settings&) { m_renderer.StoreLinks(); });
    m_settings.SetGatherer(Step::Channels, [this](Settings&) { m_favourites.Store(); });
    m_settings.SetGatherer(Step::Filters, [this](Settings&) { m_network.filter().Store(); });
    // These two lists live in the transport and in the local user while the chat runs; the
    // settings hold only the copy made here.
    m_settings.SetGatherer(Step::BroadcastAndNicks, [this](Settings& settings) {
        settings.SetList(SettingId::BroadcastList, m_network.transport().BroadcastList());
        settings.SetList(SettingId::NickList, m_localUser.NickList());
    });
}

// Members are destroyed after this body has run, so the connections must be cut now. Another part
// whose events are connected to RaisePluginEvent has to be added to this list too.
ChatCore::~ChatCore() {
    // The plugin list goes first; a part raising an event while it goes must not reach it.
    for (QObject* source : std::initializer_list<QObject*>{&m_network.dispatcher(), &m_pages, &m_presence,
                                                           &m_privateMessages, &m_fileOffers, &m_board})
        source->disconnect(this);
}

// Later steps build on earlier ones: the log folder needs the settings, the identity step clears a
// page that must exist already, and the network announces the identity. A step that throws is
// logged and the following ones still run with what there is.
void ChatCore::FormCreate() {
    // The salts' random source seeds itself from the system; nothing to seed here.
    Guarded("folders", [this] { CreateFolders(); });
    Guarded("own avatar", [this] { m_avatars.LoadOwnPicture(); });
    Guarded("settings", [this] { LoadSettings(); });
    Guarded("smileys and archive", [this] { LoadSmileysAndArchive(); });
    Guarded("languages", [this] { LoadLanguages(); });
    Guarded("inbox and logs", [this] { SetUpInboxAndLogFolders(); });
    Guarded("workers", [this] { StartWorkers(); });
    Guarded("fixed pages", [this] { CreateFixedPages(); });
    m_closingForReal = false;
    Guarded("identity", [this] { ApplySettingsAndIdentity(); });
    EnableTimer();

    m_networkStarted = StartNetwork();
    // A failed network start skips the plugins but undoes nothing: pages, settings and the running
    // timer stay as they are, and the signal carries the text to show.
    if (!m_networkStarted) {
        Q_EMIT networkStartFailed(QStringLiteral("VelkChat could not start the UDP server\r\rThe problem "
                                                 "could be that another instance of VelkChat "
                                                 "runs on the same port\ror\rEdit this key "
                                                 "\"<Setings.Connection.Binding>\" in VELKOptions.xml and "
                                                 "write your IP"));
        return;
    }
    Guarded("plugins", [this] { LoadPlugins(); });
}

std::optional<QString> ChatCore::AskText(const QString& title, const QString& label, const QString& preset,
                                         bool secret) {
    return m_uiPort ? m_uiPort->AskText(title, label, preset, secret) : std::nullopt;
}

// Names given here replace the system's own, and an empty one keeps the system's. They are read
// once, in the identity step, so they must be set before FormCreate.
void ChatCore::SetSystemNames(const QString& computer, const QString& logon) {
    m_computerName = computer;
    m_logonName = logon;
}

void ChatCore::CreateFolders() {
    // Tools/ is the user's own: listed when present, never created.
    for (const QString& dir : {LangDir(), PluginsDir(), TempDir(), SmileDir(), SoundsDir(), AvatarsDir()})
        QDir().mkpath(dir);
    // Half-written files of a copy killed while saving; one copy runs per folder, so nobody writes them.
    for (const QString& dir : {m_programFolder, SmileDir(), AvatarsDir()})
        SafeFile::RemoveLeftovers(dir);
}

void ChatCore::LoadSettings() {
    // File and folder names are appended directly to the program folder throughout, which works
    // only because the constructor normalised it to end with a slash.
    m_settings.Load(m_programFolder + QLatin1String(Startup::kSettingsFileName));
}

QString ChatCore::StartupNotice() const {
    // An empty notice means there is nothing to tell. Otherwise the text depends on whether the
    // damaged file could be moved aside.
    if (!m_settings.LoadedDamagedFile())
        return {};
    const QString name = QLatin1String(Startup::kSettingsFileName);
    // No moved path means that the file still lies in its place, so this text names its full path
    // and warns that changes will not be saved.
    if (m_settings.MovedAsidePath().isEmpty())
        return QStringLiteral("%1 could not be read and is left as it is; the settings start from their "
                              "defaults and will not be saved over it.")
            .arg(m_settings.FilePath());
    return QStringLiteral("%1 could not be read. It was kept as %2; the settings start from their defaults.")
        .arg(name, m_settings.MovedAsidePath());
}

void ChatCore::LoadSmileysAndArchive() {
    m_smileyCatalogue.LoadSmileys();
    // The log folder is settled later in the start; its rule is applied here already.
    QString folder = m_settings.GetSetting(SettingId::LogsDir);
    // This only picks the folder. The setting is not changed and nothing is created yet;
    // EnsureFolderSetting does both later.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = m_programFolder + QStringLiteral("Logs");
    // A folder chosen by the user may lack the final slash. Without it /home/logs and the file
    // name would run together into one wrong name in /home.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // This folder is known only once the settings are loaded, which is why CreateFolders could not
    // clean it up with the others.
    SafeFile::RemoveLeftovers(folder);
    m_archive.LoadArchive(folder + QLatin1String(MessageArchive::kFileName));
}

void ChatCore::LoadLanguages() {
    m_language.LoadLanguageList();
    // Without a list the built-in texts stay: there is nothing to choose from.
    if (m_language.Count() > 0)
        m_language.ApplyLanguage();
}

// Returns the stored folder if it exists. Otherwise it falls back to a folder beside the program
// and stores that choice, so the setting itself changes: with /opt/velk/ and "Inbox" it becomes
// /opt/velk/Inbox/. A stored folder that exists is returned as written, with or without a final
// slash.
QString ChatCore::EnsureFolderSetting(int id, const QString& fallbackName) {
    QString dir = m_settings.GetSetting(id);
    if (dir.isEmpty() || !QDir(dir).exists()) {
        dir = m_programFolder + fallbackName + QLatin1Char('/');
        m_settings.SetSetting(id, dir);
    }
    QDir().mkpath(dir);
    return dir;
}

void ChatCore::SetUpInboxAndLogFolders() {
    m_inboxDir = EnsureFolderSetting(SettingId::DownloadDir, QStringLiteral("Inbox"));
    m_downloads.SetFallbackFolder(m_inboxDir);
    m_logDir = EnsureFolderSetting(SettingId::LogsDir, QStringLiteral("Logs"));
}

void ChatCore::StartWorkers() {
    // The beep player and the program launcher start with their first work; the neighbourhood's enumerator
    // starts its first pass now. The tray starts from its static icon.
    m_neighbourhood.Start();
    m_notifier.StopTrayAlert();
}

void ChatCore::CreateFixedPages() {
    m_pages.CreateFixedPages();
}

// Runs after the settings and the fixed pages and before the network start, so the first
// announcement already carries the right names. The parts load their lists from the settings
// first; the start state and the messenger follow once those are in place.
void ChatCore::ApplySettingsAndIdentity() {
    LocalIdentity& local = m_network.Local();
    local.computer = m_computerName.isEmpty() ? VelkUtils::ComputerName() : m_computerName;
    local.logon = m_logonName.isEmpty() ? VelkUtils::LogonName() : m_logonName;
    m_osName = VelkUtils::OsNameText();
    m_cpu = VelkUtils::CpuText();
    m_startTime = m_clock.Now();
    // The windows take their stored places and options before the identity is announced.
    Q_EMIT windowSettingsLoaded();
    m_network.LoadLists();
    m_renderer.LoadLinks();
    m_favourites.Load();
    m_notifier.alerts().Load();
    m_outbox.Restore(m_settings);
    m_localUser.ApplyStartState();
    m_messenger.Start();
    // #Main gets its header once the nick is known.
    m_pages.ClearPage(ChatPages::kMain);
}

void ChatCore::EnableTimer() {
    m_timer1.start();
}

bool ChatCore::StartNetwork() {
    return m_network.StartNetwork();
}

void ChatCore::LoadPlugins() {
    m_plugins.LoadPlugins();
}

// Closing the window normally only hides or minimises it, and the taskbar setting decides which.
// The real end needs m_closingForReal, which ExitChat sets; only then is everything shut down.
ChatCore::CloseAction ChatCore::FormClose(bool windowMaximized) {
    if (!m_closingForReal) {
        m_settings.SetSetting(SettingId::Maximized, windowMaximized);
        return m_settings.GetBool(SettingId::ShowInTaskbar) ? CloseAction::Minimize
                                                            : CloseAction::MinimizeAndHide;
    }
    Shutdown();
    return CloseAction::Close;
}

// Together with the deactivation below this reports whether the program is in front: the payloads
// differ only in the last digit, 0 when it is activated and 1 when it is left.
void ChatCore::ApplicationEvents1Activate() {
    m_network.SendDatagram("*", "COMD/ZZZZ0");
}

void ChatCore::ApplicationEvents1Deactivate() {
    m_network.SendDatagram("*", "COMD/ZZZZ1");
}

void ChatCore::ExitChat() {
    // The flag has to be set before the signal, because a window that closes in answer to it comes
    // back through FormClose and would otherwise only be minimised.
    m_closingForReal = true;
    Q_EMIT exitRequested();
}

void ChatCore::Shutdown() {
    if (m_shutDown)
        return;
    // Set before the work begins, so a second call, even one made from within a step below,
    // returns at once and nothing is stopped or saved twice.
    m_shutDown = true;
    // The sources of new work stop first, so no tick or scan starts while the network is being
    // taken down.
    m_timer1.stop();
    m_neighbourhood.Stop();
    m_notifier.StopWorkers();
    Guarded("network", [this] { m_network.StopNetwork(); });
    m_messenger.Stop();
    // Plugins are left as they are (nothing of theirs is called at exit); then the archive, and the
    // settings always come last.
    Guarded("save archive", [this] { m_archive.SaveArchive(); });
    // Guarded separately from the archive, so an archive that cannot be saved does not cost the
    // settings. A save that returns false is only logged, as the program is ending anyway.
    Guarded("save settings", [this] {
        if (!m_settings.SaveSettings())
            qCWarning(lcApp) << "could not write" << m_settings.FilePath();
    });
}
