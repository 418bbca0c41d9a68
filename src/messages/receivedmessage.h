#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

class Catalogue;
class MarkupRenderer;
class Settings;

// Everything a receive window shows, decided by the core: the window only lays it out.
class ReceivedMessage {
public:
    // Alert: an online alert's window, shown like a private message from the user it watches.
    enum Kind { Private = 1, Messenger = 2, Alert = 3 };
    // Receive windows open at once: past it a new message closes the oldest window first, so a flood of
    // messages cannot pile up windows.
    static constexpr int kMaxOpenWindows = 64;
    static constexpr int kStackStep = 20;

    QString nick;
    QString computer;
    QString logon;    // empty for Messenger messages
    QString sourceIp; // empty for Messenger messages
    QString replyAddress;
    QString text;
    QDateTime time;
    int kind = Private;

    QString caption;    // window caption
    QString html;       // the viewer's document
    int background = 0; // the viewer's background colour (font slot 9)
    bool animated = true;
    bool startMinimised = false;
    bool alwaysOnTop = false;
    bool showReplyButtons = true; // quote, reply, chat and the avatar: private messages only

    // The text as its lines (CR LF, CR or LF each end one).
    QStringList Lines() const;
    // What the quote button starts a reply with.
    QString QuoteText() const;

    // Kind 1 "Mesaj Privat de la %s" with nick {computer}, kind 2 "Mesaj Messenger de la  %s" with the nick.
    static QString Caption(const Catalogue& windowTexts, int kind, const QString& nick,
                           const QString& computer);
    // The document: the receive time in font slot 1, a rule, then the text in font slot 4, both through the
    // markup renderer.
    static QString Body(Settings& settings, MarkupRenderer& renderer, const Catalogue& windowTexts,
                        const QString& text, const QDateTime& time);
    // Where a window goes: the stored place moved right and down by kStackStep for every open receive
    // window (this one included), back to the work area's left or top edge where it would pass it.
    static QRect Place(const QRect& stored, int openWindows, const QRect& workArea);
    // The stored place and size of the receive window.
    static QRect StoredPlace(Settings& settings);
    // The current mode's second option: a new window starts minimised.
    static bool StartsMinimised(Settings& settings);
};
