#pragma once

#include "lang/catalogue.h"
#include "messages/privatemessagelog.h"
#include "messages/receivedmessage.h"
#include "messages/recipientrow.h"
#include "messages/sendwindowrequest.h"
#include "net/sender.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class ChatPages;
class Clock;
class MarkupRenderer;
class Settings;
class UnitUserList;
struct TBasicUserData;

// Private messages: sending them (the /msg command and the send window's button), receiving them with their
// confirmation, and the decisions the send and receive windows show.
class PrivateMessages : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    // Where a received message is shown (Setings/Messages/PrivateMessagePlace).
    enum Place { Window = 1, Balloon = 2, MainLine = 4 };
    static constexpr int kPluginReceived = 40505;
    static constexpr int kPluginSending = 40506;

    PrivateMessages(Settings& settings, const Catalogue& catalogue, const Clock& clock, UnitUserList& users,
                    ChatPages& pages, MarkupRenderer& renderer, Send send, QObject* parent = nullptr);

    // kind "MESG" or "MSEG" + text to targets ("*" or addresses separated by CR); anything else, no targets
    // or no text sends nothing. Plugins hear of it first.
    void SendPrivateMessage(const QString& targets, const QByteArray& kind, const QString& text);
    // "/msg": argument is the line after "/msg ", trimmed; input the whole line as typed (for the unknown-
    // command message; "/msg " + argument when empty).
    void MsgCommand(const QString& argument, const QString& input = {});
    // The dispatcher's handlers for MESG / MSEG (text after the kind) and COMD/OK; they return the
    // notification event.
    int HandlePrivateMessage(const Sender& sender, const QByteArray& kind, const QByteArray& text);
    int HandleDeliveryConfirmation(const Sender& sender);
    // A receive window's content; kind 2 comes from the Messenger bridge (no logon, no source IP).
    void ShowReceivedMessage(const Sender& sender, const QString& text, const QDateTime& time, int kind);
    ReceivedMessage BuildReceivedMessage(const Sender& sender, const QString& text, const QDateTime& time,
                                         int kind);
    // A shown message's caption and document again, after the window texts changed language.
    void Retranslate(ReceivedMessage& message) const;

    // The entries to the send window. altHeld: the Alt key was down when the command ran. Both return the
    // decision and also announce it (sendWindowRequested).
    SendWindowRequest OpenPrivateMessageWindow(const QString& nick, const QString& computer,
                                               const QString& initialText, RecipientSelection selection,
                                               const QString& address, bool altHeld = false);
    // For the focused node of the user list (a user or a group); nothing for no node.
    SendWindowRequest OpenPrivateMessageForNode(const TBasicUserData* node, const QString& initialText);
    // "Mesaj la selectie" and "Mesaj la toti" (the latter only with at least one user listed).
    SendWindowRequest MesageSelClick(bool altHeld = false);
    SendWindowRequest MesageAllClick(bool altHeld = false);
    // A click on the sender's avatar in a receive window asks the sender for its information.
    void AvatarImageClick(const ReceivedMessage& message);
    // The chat button of a receive window: the private chat with the sender, made the active page.
    void ChatClick(const ReceivedMessage& message);

    // The send window's recipient rows: one per user of every group in list order, ticked as selection
    // says. focused is the focused node of the user list (FocusedUser, FocusedGroup).
    std::vector<RecipientRow> FillRecipients(RecipientSelection selection, const QString& computer,
                                             const QString& address,
                                             const TBasicUserData* focused = nullptr) const;
    // A row's info tip: four lines, nick, computer, logon and address.
    QString RecipientTip(const RecipientRow& row) const;
    // The send button in mode 1: sends text to the ticked rows; true when the window closes (something was
    // sent), false when nothing was ticked or the text is empty.
    bool ButtonSendClick(const std::vector<RecipientRow>& rows, const QString& text);

    // The windows' own translatable texts (the language loader replaces them).
    Catalogue& receiveWindowTexts() { return m_receiveTexts; }
    Catalogue& sendWindowTexts() { return m_sendTexts; }
    PrivateMessageLog& log() { return m_log; }

    // Archive records; the archive connects here.
    std::function<void(const QString& direction, const QString& nick, const QString& text,
                       const QString& address, const QString& computer)>
        addArchiveRecord;
    // Whether a send window in mode 1 is open (the desktop answers; none without windows).
    std::function<bool()> sendWindowOpen;

Q_SIGNALS:
    void pluginEvent(int code, const QStringList& texts);
    // A receive window is wanted.
    void messageReceived(const ReceivedMessage& message);
    // The private-message balloon: any balloon up goes, this one shows with a warning icon (whatever
    // enableBaloons says) until the tick hides it after Setings/Messages/BaloonTime seconds.
    void balloonRequested(const QString& title, const QString& text);
    void sendWindowRequested(const SendWindowRequest& request);
    // Every accepted message, wherever it is shown (the terminal prints them all); kind "MESG" or "MSEG".
    void accepted(const ReceivedMessage& message, const QByteArray& kind);
    // A confirmation from a listed user and the line it showed.
    void confirmed(const TBasicUserData& user, const QString& line);

private:
    void AddArchiveRecord(const QString& direction, const QString& nick, const QString& text,
                          const QString& address, const QString& computer);
    void ShowSentLine(const QString& names, const QString& text);
    void ShowUnknownCommand(const QString& input);
    bool Ignored(const Sender& sender) const;
    SendWindowRequest Announce(SendWindowRequest request);
    // The /msg line that reaches the recipients a window would open with.
    QString EquivalentInputLine(RecipientSelection selection, const QString& nick, const QString& computer,
                                const QString& address, const TBasicUserData* focused,
                                const QString& initialText) const;

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    UnitUserList& m_users;
    ChatPages& m_pages;
    MarkupRenderer& m_renderer;
    Send m_send;
    Catalogue m_receiveTexts{Catalogue::Which::ReceivedMessageWindow};
    Catalogue m_sendTexts{Catalogue::Which::SendMessageWindow};
    PrivateMessageLog m_log;
};
