#pragma once

#include "chat/chataddress.h"
#include "chat/tchanneldata.h"
#include "net/dispatcher.h"

#include <QObject>
#include <functional>
#include <vector>

class Catalogue;
class Settings;

// The page list: #Main, the board, then channels and private chats in the order they were opened. Every
// line for the user goes through here.
class ChatPages : public QObject {
    Q_OBJECT
public:
    // Line kinds of AppendLine.
    enum LineKind { Raw = -1, System = 0, Own = 1, Received = 2, Notice = 3, Extra = 4 };
    static constexpr int kMain = 0;
    static constexpr int kBoard = 1;

    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;

    ChatPages(Settings& settings, const Catalogue& catalogue, Send send, QObject* parent = nullptr);

    // #Main and the board, the two pages that always exist.
    void CreateFixedPages();

    int AddPage(const QString& caption, const QString& key, const QString& password, int kind);
    int Count() const { return int(m_pages.size()); }
    const TChannelData& Page(int index) const { return m_pages.at(size_t(index)); }
    TChannelData& Page(int index) { return m_pages.at(size_t(index)); }
    int IndexOfKey(const QString& key) const; // exact, -1 when none
    int ActivePage() const { return m_active; }
    void Activate(int index);

    // The page a chat address names; -1 when this peer has no such page.
    Dispatcher::PageRef Resolve(const ChatAddress& address, const QString& replyAddress) const;

    void AppendLine(const QString& text, int pageIndex, const QString& prefix, int kind);
    // A received chat line ("TEXT" content after the kind) on its page; returns the notification event.
    int ShowChatLine(const Sender& sender, const QByteArray& content, const QString& displayName, bool self);
    // A system event's line: shown on the page and/or as a balloon by the event's two switches.
    void SystemMessage(int pageIndex, int event, const QString& text);
    void SystemBalloon(const QString& text);

    // The private chat with a peer, opened when missing; announce sends the join to the peer.
    int OpenPrivateChat(const QString& caption, const QString& address, bool activate, bool announce);
    // Leaves a channel or private chat (never #Main or the board).
    void ClosePage(int index);
    // Every page after the board, in order: the network is stopping.
    void CloseAllPages();

Q_SIGNALS:
    void pageAdded(int index, const TChannelData& page);
    void pageRemoved(int index);
    void pageChanged(int index);
    void activePageChanged(int index);
    void lineAppended(int pageIndex, int kind, const QString& text, const QString& prefix);
    void balloon(const QString& title, const QString& text);
    void pluginEvent(int code, const QStringList& texts);

private:
    Settings& m_settings;
    const Catalogue& m_catalogue;
    Send m_send;
    std::vector<TChannelData> m_pages;
    int m_active = 0;
};
