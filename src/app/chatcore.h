#pragma once

#include "app/maintimer.h"
#include "app/uiport.h"
#include "chat/channels.h"
#include "chat/channelsmenu.h"
#include "chat/chatlog.h"
#include "chat/chatpages.h"
#include "chat/commandline.h"
#include "chat/favourites.h"
#include "chat/mainwindowkeys.h"
#include "chat/markuprenderer.h"
#include "chat/smileycatalogue.h"
#include "chat/smileycodes.h"
#include "files/downloads.h"
#include "files/fileoffers.h"
#include "files/fileserver.h"
#include "files/inbox.h"
#include "files/outbox.h"
#include "files/pictureoffer.h"
#include "lang/catalogue.h"
#include "lang/language.h"
#include "messages/messagearchive.h"
#include "messages/messageboard.h"
#include "messages/messengerbridge.h"
#include "messages/privatemessages.h"
#include "net/network.h"
#include "plugins/headlesswindow.h"
#include "plugins/plugincommands.h"
#include "plugins/pluginlist.h"
#include "presence/localuser.h"
#include "presence/presence.h"
#include "presence/unituserlist.h"
#include "services/avatars.h"
#include "services/neighbourhood.h"
#include "services/notifier.h"
#include "services/updatecheck.h"
#include "services/userinfo.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class Clock;

// The running copy: builds the core parts in their fixed order, drives the 200 ms tick and stops them in
// order. The desktop window and the terminal peer both sit on top of it and only show what it decides.
class ChatCore : public QObject, public UiPort {
    Q_OBJECT
public:
    // The program folder holds everything the program reads and writes.
    ChatCore(const QString& programFolder, const Clock& clock, QObject* parent = nullptr);
    ~ChatCore() override;

    // Creation order; a failing step is skipped and the next one runs, except the network start.
    void FormCreate();
    // Who answers the core's questions (dialogs, the terminal); nobody by default.
    void SetUiPort(UiPort* port) { m_uiPort = port; }
    std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                   bool secret) override;
    void OpenDocument(const QString& target) override;
    // Names to use instead of the system's (several peers in one process, tests); call before FormCreate.
    void SetSystemNames(const QString& computer, const QString& logon);

    // What a close request does: while running, the window only gets out of the way.
    enum class CloseAction { Minimize, MinimizeAndHide, Close };
    CloseAction FormClose(bool windowMaximized);

    // The program gained or lost the input focus: the peers learn whether the user is looking.
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();

    // The real end (menu Exit, tray, end of session, a signal). Asks the owner to close the main window.
    void ExitChat();

    bool ClosingForReal() const { return m_closingForReal; }
    // What the person must hear once after the start, empty when nothing: the settings file could not be
    // read and was moved aside (or left alone) while the settings start from their defaults.
    QString StartupNotice() const;
    bool NetworkStarted() const { return m_networkStarted; }

    Settings& settings() { return m_settings; }
    const Catalogue& catalogue() const { return m_catalogue; }
    Network& network() { return m_network; }
    UnitUserList& users() { return m_users; }
    ChatPages& pages() { return m_pages; }
    MarkupRenderer& renderer() { return m_renderer; }
    Channels& channels() { return m_channels; }
    ChatLog& chatLog() { return m_chatLog; }
    Favourites& favourites() { return m_favourites; }
    ChannelsMenu& channelsMenu() { return m_channelsMenu; }
    SmileyCatalogue& smileys() { return m_smileyCatalogue; }
    LocalUser& localUser() { return m_localUser; }
    Presence& presence() { return m_presence; }
    CommandLine& commandLine() { return m_commandLine; }
    MessageArchive& archive() { return m_archive; }
    PrivateMessages& privateMessages() { return m_privateMessages; }
    MessageBoard& board() { return m_board; }
    Inbox& inbox() { return m_inbox; }
    Outbox& outbox() { return m_outbox; }
    FileOffers& fileOffers() { return m_fileOffers; }
    PictureOffer& pictureOffer() { return m_pictureOffer; }
    Downloads& downloads() { return m_downloads; }
    Notifier& notifier() { return m_notifier; }
    Avatars& avatars() { return m_avatars; }
    UserInfo& userInfo() { return m_userInfo; }
    MessengerBridge& messenger() { return m_messenger; }
    UpdateCheck& updateCheck() { return m_updateCheck; }
    Neighbourhood& neighbourhood() { return m_neighbourhood; }
    Language& language() { return m_language; }
    PluginList& plugins() { return m_plugins; }
    // The windows plugin commands act on; nullptr: the headless stand-in (terminal peer, tests).
    void SetPluginWindow(PluginWindowPort* window);
    HeadlessWindow& headlessWindow() { return m_headlessWindow; }
    // The port offered files are fetched from, 0 while the file server is closed.
    quint16 FileServerPort() const { return m_fileServer.IsListening() ? m_fileServer.Port() : 0; }

    // Every command that opens the options window: 0 General, 1 mode messages, 2 online alerts, 3 filters.
    void OpenOptions(int selector) { Q_EMIT optionsRequested(selector); }
    // "Mesaj nou" on a mode's menu: asks for the text, starting from the mode's latest message.
    void NewModeMessageClick(int mode);
    // The log of a page of that caption and kind (this month's when logs go by month), and the log folder
    // itself.
    void OpenLog(const QString& caption, int kind = TChannelData::OpenChannel);
    void ExploraLOG1();
    // Runs a main-window key whose effect is decided here (pages, users, help, exit); false for the
    // window's own (layout, menus, the user list's focus).
    bool RunMainKeyAction(MainKeyAction action);

    // The one place plugin events go out; the plugin host listens here.
    void RaisePluginEvent(int code, const QStringList& texts);
    // The fields of the answer to an information request.
    QStringList InfoReplyFields();
    MainTimer& mainTimer() { return m_mainTimer; }
    const QDateTime& StartTime() const { return m_startTime; }

    QString ProgramFolder() const { return m_programFolder; }
    QString TempDir() const { return m_programFolder + QStringLiteral("Temp/"); }
    QString SmileDir() const { return m_programFolder + QStringLiteral("Smile/"); }
    QString SoundsDir() const { return m_programFolder + QStringLiteral("Sounds/"); }
    QString LangDir() const { return m_programFolder + QStringLiteral("Lang/"); }
    QString ToolsDir() const { return m_programFolder + QStringLiteral("Tools/"); }
    QString PluginsDir() const { return m_programFolder + QStringLiteral("Plugins/"); }
    QString AvatarsDir() const { return m_programFolder + QStringLiteral("Avatars/"); }
    QString OwnAvatarFile() const { return m_programFolder + QStringLiteral("VELKAvatar.jpg"); }
    QString HelpFile() const { return m_programFolder + QStringLiteral("VelkChat.html"); }
    QString InboxDir() const { return m_inboxDir; }
    QString LogDir() const { return m_logDir; }

Q_SIGNALS:
    // ExitChat ran: the owner closes the main window, which runs FormClose.
    void exitRequested();
    void pluginEventRaised(int code, const QStringList& texts);
    // The network could not start: the owner shows the error and ends the program.
    void networkStartFailed(const QString& message);
    // The settings are read: the windows apply their geometry, layout and options.
    void windowSettingsLoaded();
    void optionsRequested(int selector);

private:
    void CreateFolders();
    void LoadSettings();
    void LoadSmileysAndArchive();
    void LoadLanguages();
    void SetUpInboxAndLogFolders();
    void StartWorkers();
    void CreateFixedPages();
    void ApplySettingsAndIdentity();
    void EnableTimer();
    bool StartNetwork();
    void LoadPlugins();

    void InstallGatherers();
    void InstallBoard();
    void InstallFileOffers();
    void InstallNotifications();
    void InstallAvatars();
    void InstallNeighbourhood();
    void InstallLanguage();
    void StartFileServer();
    // How the parts built here send: through the network's one send operation.
    std::function<void(const QByteArray&, const QByteArray&)> SendToNetwork();
    void Shutdown();
    QString EnsureFolderSetting(int id, const QString& fallbackName);

    QString m_programFolder;
    const Clock& m_clock;
    Settings m_settings;
    Catalogue m_catalogue;
    MainTimer m_mainTimer;
    Network m_network;
    UnitUserList m_users;
    SmileyCodes m_smileys;
    SmileyCatalogue m_smileyCatalogue;
    MarkupRenderer m_renderer;
    ChatPages m_pages;
    ChatLog m_chatLog;
    Channels m_channels;
    Favourites m_favourites;
    ChannelsMenu m_channelsMenu;
    LocalUser m_localUser;
    Presence m_presence;
    CommandLine m_commandLine;
    MessageArchive m_archive;
    PrivateMessages m_privateMessages;
    MessageBoard m_board;
    Inbox m_inbox;
    Outbox m_outbox;
    FileOffers m_fileOffers;
    PictureOffer m_pictureOffer;
    Downloads m_downloads;
    Notifier m_notifier;
    Avatars m_avatars;
    UserInfo m_userInfo;
    MessengerBridge m_messenger;
    UpdateCheck m_updateCheck;
    Neighbourhood m_neighbourhood;
    Language m_language;
    // After the outbox: its threads ask the outbox until they are stopped.
    FileServer m_fileServer;
    QTimer m_timer1;
    QDateTime m_startTime;
    QString m_osName;
    QString m_cpu;
    QString m_computerName;
    QString m_logonName;
    QString m_inboxDir;
    QString m_logDir;
    bool m_closingForReal = false;
    bool m_networkStarted = false;
    bool m_shutDown = false;
    UiPort* m_uiPort = nullptr;
    HeadlessWindow m_headlessWindow;
    PluginCommands m_pluginCommands;
    // Last: gone first, so no plugin command finds a part already destroyed.
    PluginList m_plugins;
};
