#pragma once

#include "net/messagefilter.h"
#include "net/sender.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class Catalogue;
class Settings;

// Routes every received payload by its kind and, for commands, by the command word; applies the message
// filters and the ignore list, and reports the notification event that the handler produced.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    // A handler gets the sender and the content after the kind (or after the command word) and returns the
    // notification event it raised (0 for none).
    using Handler = std::function<int(const Sender&, const QByteArray& content)>;
    using KindHandler = std::function<int(const Sender&, const QByteArray& kind, const QByteArray& content)>;

    // The page a chat line is for, as the page list resolves the chat address at the start of the content.
    enum class PageKind { None, Main, Board, PrivateChat, Channel };
    struct PageRef {
        int index = -1;
        PageKind kind = PageKind::None;
    };
    using PageResolver = std::function<PageRef(const Sender&, const QByteArray& content)>;
    using DisplayName = std::function<QString(const Sender&)>;

    // The command words in the order they are tried; the first prefix that matches wins.
    static const QList<QByteArray>& CommandWords();

    Dispatcher(Settings& settings, const Catalogue& catalogue, const MessageFilter& filter,
               const LocalIdentity& local, QObject* parent = nullptr);

    void SetCommandHandler(const QByteArray& word, Handler handler);
    void SetTextHandler(Handler handler) { m_text = std::move(handler); }
    void SetPrivateMessageHandler(KindHandler handler) { m_privateMessage = std::move(handler); }
    void SetBoardHandler(Handler handler) { m_board = std::move(handler); }
    void SetPageResolver(PageResolver resolver) { m_resolvePage = std::move(resolver); }
    void SetDisplayName(DisplayName displayName) { m_displayName = std::move(displayName); }

    void DispatchPayload(const Sender& sender, const QByteArray& payload);

    bool IsSelf(const Sender& sender) const;

Q_SIGNALS:
    // Every payload from a sender with a name and a computer, before routing (tracing, tests).
    void dispatched(const Sender& sender, const QByteArray& payload);
    // A notification event for sounds, the tray, bringing the window forward and online alerts.
    void notification(int event, const Sender& sender);
    // An event for the plugins, with its texts.
    void pluginEvent(int code, const QStringList& texts);
    // A system line for a page, and a system balloon.
    void systemLine(int pageIndex, const QString& text);
    void systemBalloon(const QString& title, const QString& text);

private:
    int DispatchCommand(const Sender& sender, const QByteArray& content);
    int DispatchText(const Sender& sender, const QByteArray& content);
    int DispatchPrivateMessage(const Sender& sender, const QByteArray& kind, const QByteArray& content);
    int DispatchBoard(const Sender& sender, const QByteArray& content);
    // Shows the blocked-message report and returns its notification event.
    int ReportBlocked(const Sender& sender, int pageIndex, int catalogueEntry);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const MessageFilter& m_filter;
    const LocalIdentity& m_local;
    std::vector<Handler> m_commands; // parallel to CommandWords()
    Handler m_text;
    KindHandler m_privateMessage;
    Handler m_board;
    PageResolver m_resolvePage;
    DisplayName m_displayName;
};
