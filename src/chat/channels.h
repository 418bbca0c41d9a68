#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Catalogue;
class ChatPages;
class UiPort;
struct Sender;

// Open channels ("#name") and password channels ("@name"): a channel exists wherever a peer has a page with
// its name; joining and leaving are announced to everybody.
class Channels : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    static constexpr int kMaxNameLength = 30;

    Channels(ChatPages& pages, const Catalogue& catalogue, UiPort& ui, Send send, QObject* parent = nullptr);

    // The page name for a typed name: cut to 30 characters, the prefix added when missing, cleaned. Empty
    // when nothing but the prefix is left.
    static QString ChannelName(const QString& typed, QChar prefix);

    // The page index, or -1 when nothing was joined.
    int JoinChannel(const QString& name, bool activate);
    // Without a password the person is asked; cancelling or an empty answer joins nothing.
    int JoinPasswordChannel(const QString& name, std::optional<QString> password, bool activate);

    // Invites a user (by reply address) into a channel page.
    void InviteToChannel(const QString& replyAddress, int pageIndex);
    // "COMD/INVITE": the question on #Main with its Yes and No, unless we are in the channel already.
    int OnInvite(const Sender& sender, const QByteArray& content);
    // The answer chosen on an invitation: "1" + payload joins, "0" + payload does nothing.
    void InvitationAnswer(const QString& value);

private:
    ChatPages& m_pages;
    const Catalogue& m_catalogue;
    UiPort& m_ui;
    Send m_send;
};
