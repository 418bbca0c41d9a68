#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class ChatPages;
class UiPort;

// Open channels ("#name") and password channels ("@name"): a channel exists wherever a peer has a page with
// its name; joining and leaving are announced to everybody.
class Channels : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    static constexpr int kMaxNameLength = 30;

    Channels(ChatPages& pages, UiPort& ui, Send send, QObject* parent = nullptr);

    // The page name for a typed name: cut to 30 characters, the prefix added when missing, cleaned. Empty
    // when nothing but the prefix is left.
    static QString ChannelName(const QString& typed, QChar prefix);

    // The page index, or -1 when nothing was joined.
    int JoinChannel(const QString& name, bool activate);
    // Without a password the person is asked; cancelling or an empty answer joins nothing.
    int JoinPasswordChannel(const QString& name, std::optional<QString> password, bool activate);

private:
    ChatPages& m_pages;
    UiPort& m_ui;
    Send m_send;
};
