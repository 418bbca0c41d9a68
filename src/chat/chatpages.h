#pragma once

#include "chat/chataddress.h"
#include "chat/chatmenustate.h"
#include "chat/tchanneldata.h"
#include "net/dispatcher.h"

#include <QObject>
#include <deque>
#include <functional>
#include <vector>

class Catalogue;
class Clock;
class MarkupRenderer;
class Settings;

// The page list: #Main, the board, then channels and private chats in the order they were opened. Every
// line for the user goes through here.
class ChatPages : public QObject {
    Q_OBJECT
public:
    // Line kinds of AppendLine. Invitation marks the program's own invitation HTML in lineAppended: the
    // only HTML whose form buttons a view may offer.
    enum LineKind { Invitation = -2, Raw = -1, System = 0, Own = 1, Received = 2, Notice = 3, Extra = 4 };
    static constexpr int kMain = 0;
    static constexpr int kBoard = 1;
    // Peers can open private pages at will; past this many pages they cannot open more.
    static constexpr int kMaxPages = 256;
    // Lines a page keeps when the settings say to keep them all (or more than this).
    static constexpr int kMaxPageLines = 5000;

    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;

    static constexpr auto kHomePage = "https://velkchat.example/";

    ChatPages(Settings& settings, const Catalogue& catalogue, const Clock& clock, MarkupRenderer& renderer,
              Send send, QObject* parent = nullptr);

    // #Main and the board, the two pages that always exist.
    void CreateFixedPages();

    int AddPage(const QString& caption, const QString& key, const QString& password, int kind);
    int Count() const { return int(m_pages.size()); }
    Settings& settings() { return m_settings; }
    const TChannelData& Page(int index) const { return m_pages.at(size_t(index)); }
    TChannelData& Page(int index) { return m_pages.at(size_t(index)); }
    int IndexOfKey(const QString& key) const; // exact, -1 when none
    int ActivePage() const { return m_active; }
    void Activate(int index);
    // The next (+1) or previous (-1) page, wrapping round.
    void ActivateNext(int step);
    // The context menu of the active page; htmlView when it opened over a page view.
    ChatMenuState MenuState(bool htmlView, bool hasSelection) const;
    // A rule line on the active page (not on the board).
    void AddRuleLine();
    // Captions of the pages whose logs the log menu offers: every page but the board.
    QStringList LogMenuCaptions() const;

    // The page a chat address names; -1 when this peer has no such page.
    Dispatcher::PageRef Resolve(const ChatAddress& address, const QString& replyAddress) const;

    // Builds one line (font, time stamp, prefix, rendered text, delimiter) and appends it to the page.
    void AppendLine(const QString& text, int pageIndex, const QString& prefix, int kind);
    // Appends HTML as it is: private-chat headers, invitations, plugins. Not on the board.
    void AppendHtml(const QString& html, int pageIndex);
    // The same with the kind lineAppended reports (Invitation for the program's own invitations).
    void AppendHtml(const QString& html, int pageIndex, int kind);
    // The font opening of a line kind and the rendered text, without time stamp or delimiter.
    QString FontLine(const QString& text, int kind);
    QString TimeStamp(int kind) const;
    // Empties a page; #Main gets its header back.
    void ClearPage(int pageIndex);
    // The page's whole document as a view would hold it.
    QString Document(int pageIndex) const;
    // The same in its parts: the header and the lines, oldest first.
    QString Header(int pageIndex) const;
    QStringList Lines(int pageIndex) const;
    // The kind each line was appended with, parallel to Lines (a view rebuilt from them offers form buttons
    // for the program's own invitations only).
    QList<int> LineKinds(int pageIndex) const;
    int LineCount(int pageIndex) const;
    // The own nick, shown bold in lines and used in the #Main header.
    std::function<QString()> ownNick;
    // The avatar file of a user (blocked or missing: empty), by nick and computer or by reply address.
    std::function<QString(const QString& nick, const QString& computer)> avatarPath;
    std::function<QString(const QString& replyAddress)> avatarPathOfAddress;
    // The image element that goes before a name in chat when avatars are shown there; empty otherwise.
    QString AvatarImage(const QString& path) const;
    // A name part with the avatar of that file: picture, blank and name when keepName (or when chat shows
    // names beside pictures), else the picture alone; the name as it is without a picture.
    QString WithAvatar(const QString& path, const QString& namePart, bool keepName) const;
    // A received chat line ("TEXT" content after the kind) on its page; returns the notification event.
    int ShowChatLine(const Sender& sender, const QByteArray& content, const QString& displayName, bool self);
    // A system event's line: shown on the page and/or as a balloon by the event's two switches.
    void SystemMessage(int pageIndex, int event, const QString& text);
    void SystemBalloon(const QString& text);

    // The private chat with a peer, opened when missing; announce sends the join to the peer. -1 when the
    // page list is full.
    int OpenPrivateChat(const QString& caption, const QString& address, bool activate, bool announce);
    // Leaves a channel or private chat (never #Main or the board); #Main becomes the active page.
    void ClosePage(int index);
    // Every page after the board, in order: the network is stopping.
    void CloseAllPages();

Q_SIGNALS:
    void pageAdded(int index, const TChannelData& page);
    void pageRemoved(int index);
    // A channel or private page is about to close (its log gets the closing entry).
    void pageClosing(int index);
    void pageChanged(int index);
    void activePageChanged(int index);
    // One line went onto a page: its HTML fragment, and the kind, text and prefix it was built from.
    void lineAppended(int pageIndex, int kind, const QString& text, const QString& prefix,
                      const QString& html);
    // The oldest line of the page went (line limit); views drop their first line after the header.
    void oldestLineRemoved(int pageIndex);
    // The page's document was replaced (cleared): views reload it from Document().
    void pageReset(int pageIndex);
    // The clear command on the board page.
    void boardClearRequested();
    // What the chat log writes for a line.
    void logLine(int pageIndex, const QString& html);
    void balloon(const QString& title, const QString& text);
    void pluginEvent(int code, const QStringList& texts);

private:
    struct PageDocument {
        QString header;
        struct Line {
            QString html;
            int kind = Raw;
        };
        std::deque<Line> lines;
    };
    struct Font {
        QString opening; // "<font  face=... charst=... "
        QString size;
        QString colour;
    };
    Font FontOf(int kind) const;
    QString MainHeader();
    QString PrivateChatHeader(const QString& caption) const;
    // The same with the partner's avatar file (empty: none) before the name.
    QString PrivateChatHeader(const QString& caption, const QString& avatar) const;
    void KeepLineLimit(int pageIndex);
    // Plugins hear of a chat line once it is on its page.
    void RaiseChatLine(const Sender& sender, int index, const QString& text);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    MarkupRenderer& m_renderer;
    Send m_send;
    std::vector<TChannelData> m_pages;
    std::vector<PageDocument> m_documents; // parallel to m_pages
    int m_active = 0;
};
