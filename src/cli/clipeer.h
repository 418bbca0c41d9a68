#pragma once

#include "app/uiport.h"
#include "cli/clicommands.h"
#include "cli/clioptions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ChatCore;
class ReceivedMessage;
struct Sender;
struct TBasicUserData;

// The terminal side of a peer. Each input line is typed into the input line of the active page and sent;
// every line appended to a page is printed. Commands of the terminal itself start with "::" so they never
// clash with what a user types into a chat.
class CliPeer : public QObject, public UiPort {
    Q_OBJECT
public:
    using Options = CliOptions;

    CliPeer(ChatCore& core, Options options, QObject* parent = nullptr);

    // Standard input is readable: take what is there and handle every complete line.
    void ReadInput(int fd);
    bool InputEnded() const { return m_inputEnded; }
    // One line of input, without its line break.
    void HandleLine(const QByteArray& line);
    // A question of the core: the next given answer, else the next input line (waiting for it).
    std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                   bool secret) override;
    // A terminal starts no programs: it names what the desktop would open.
    void OpenDocument(const QString& target) override;
    // No more input: exit once the lines held back by the send guard have gone out.
    void EndOfInput();

    static QByteArray HelpText();
    // One line on standard output, with every control character a peer could send made harmless.
    static void Print(const QByteArray& line);
    static QByteArray Json(const QJsonObject& object);
    // Payload bytes made printable on one line: control bytes and the 128 separator shown as \xNN.
    static QByteArray Printable(const QByteArray& bytes);
    // Page text without the square-bracket markup, for plain output.
    static QString PlainText(const QString& text);
    // Text of an HTML fragment: tags dropped, the common entities read.
    static QString HtmlToPlain(const QString& html);

private:
    void SubmitPending();
    void PrintLine(int page, int kind, const QString& text, const QString& prefix, const QString& html);
    void PrintUser(const char* event, const TBasicUserData& user);
    void PrintPrivateMessage(const ReceivedMessage& message, const QByteArray& kind);
    void PrintConfirmation(const TBasicUserData& user, const QString& line);
    void PrintBoardEntry(int index, const Sender& sender);
    void PrintBoardRemoval(const QString& computer);
    void PrintInfo(const QString& computer);
    void PrintCard(const QString& computer);
    void PrintAvatar(const QString& computer);
    void Trace(const Sender& sender, const QByteArray& payload);
    void PrintDownloadProgress(quint64 id, const QString& caption, int percent, const QString& speed,
                               const QString& remaining);
    void PrintDownloadEnd(quint64 id, int result, const QString& localPath);

    ChatCore& m_core;
    Options m_options;
    CliCommands m_commands;
    QStringList m_pending; // lines held back by the send guard, in order
    QTimer m_retry;
    bool m_exitWhenSent = false;
    // Input not yet handled; a longer line without a break is dropped.
    static constexpr qsizetype kMaxInputLine = 1 << 20;
    void Accept(const char* data, qsizetype size);
    QByteArray m_input;
    bool m_skippingLine = false; // dropping the rest of an over-long line
    int m_inputFd = -1;
    bool m_inputEnded = false;
    std::optional<QByteArray> TakeLine();
};
