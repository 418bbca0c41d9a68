#pragma once

#include "chat/inputediting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class Catalogue;
class Channels;
class Favourites;
class UnitUserList;
class ChatPages;
class Clock;
class LocalUser;
class MarkupRenderer;
class Network;
class Presence;
class Settings;

// What happens to the text of the input line when it is sent: a command when it starts with "/", otherwise a
// chat line for the active page.
class CommandLine : public QObject {
    Q_OBJECT
public:
    CommandLine(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                ChatPages& pages, LocalUser& local, Presence& presence, MarkupRenderer& renderer,
                Channels& channels, UnitUserList& users, Favourites& favourites, QObject* parent = nullptr);

    using Input = InputEditing::Input;
    static constexpr int kMaxLength = 1500;
    static constexpr int kQuickMessages = 12;

    struct KeyResult {
        bool consumed = false;          // the box must not handle the key itself
        bool uncheckFormatting = false; // bold, italic and underline buttons go off
        QString messageBox;             // a confirmation to show (quick message stored or cleared)
    };

    // A key went down in the input box (text and caret as they are); edits the input in place.
    KeyResult Memo1KeyDown(int key, Qt::KeyboardModifiers modifiers, Input& input);
    // A character is about to be typed; true when it is swallowed (the line feed of Ctrl+Enter while
    // Ctrl+Enter sends).
    bool Memo1KeyPress(QChar character) const;

    // The input as typed, sent with Enter. Returns false when the line was held back by the send guard, so
    // the input keeps its text.
    bool Submit(const QString& input);
    // A line for a page that need not be the active one (plugins): a command when it starts with "/", else a
    // chat line through the send guard. Not remembered in the history. False when held back or no page.
    bool SubmitOnPage(int page, const QString& line);
    // History and nick completion of the input line.
    InputEditing& editing() { return m_editing; }

    // Quick messages 0 to 11.
    QStringList QuickMessages() const;
    void InsertQuickMessage(int number, Input& input) const;
    // Stores the input in the slot (empty clears it) and returns the confirmation text.
    QString StoreQuickMessage(int number, const QString& input);
    // A menu text inserted at the caret, caret after it; the result stays within the length limit.
    static void IntroduceMenuText(const QString& text, Input& input);
    // The captions of the command menu.
    static QStringList CommandMenuTexts();

    // The display name of the user focused in the user list, empty for none or a group (Alt+Enter).
    std::function<QString()> focusedUser;
    // A line sent on the board page becomes the own board entry (the board owns the rule).
    std::function<void(const QString&)> boardMessage;

Q_SIGNALS:
    // "/msg": the private messages take the argument (the rest of the line, trimmed) and the whole line.
    void msgCommand(const QString& argument, const QString& input);
    // "/help": the help file.
    void helpRequested();
    // "/who_net", "/refresh_net": the network neighbourhood is scanned again.
    void networkRescanRequested();

private:
    KeyResult KeyDown(int key, Qt::KeyboardModifiers modifiers, Input& input);
    void RunCommand(const QString& input);
    // The page a line and its command act on: the active page unless SubmitOnPage named one.
    int TargetPage() const;
    // The same where the board cannot take the line.
    int LinePageOffBoard();
    // Enter in every form: inverted line breaks, history, the /msg prefixes, commands and chat lines.
    KeyResult EnterKey(Qt::KeyboardModifiers modifiers, Input& input);
    bool InvertedSend() const;
    bool SendPlainLine(const QString& input);
    void SendActionLine(const QString& input);
    QString OwnAvatarPath() const;
    // The text and payload of a line for a channel page (kind 2 or 3).
    QByteArray ChannelPayload(int pageIndex, const QByteArray& text) const;
    void ShowHelp();
    bool SendGuardAllows();
    void ModeCommand(int mode, const QString& input, int wordLength);
    void UnknownCommand(const QString& input);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    Network& m_network;
    ChatPages& m_pages;
    LocalUser& m_local;
    Presence& m_presence;
    MarkupRenderer& m_renderer;
    Channels& m_channels;
    UnitUserList& m_users;
    Favourites& m_favourites;
    std::array<QDateTime, 3> m_lastSends; // oldest first
    InputEditing m_editing;
    int m_targetPage = -1;
};
