#pragma once

#include <QByteArray>
#include <QObject>

class ChatCore;
struct Sender;

// The terminal side of a peer: lines from standard input become commands, what happens is printed.
// Commands of the terminal itself start with "::" so they never clash with what a user types into a chat.
class CliPeer : public QObject {
    Q_OBJECT
public:
    CliPeer(ChatCore& core, bool trace, QObject* parent = nullptr);

    // One line of input, without its line break.
    void HandleLine(const QByteArray& line);

    static QByteArray HelpText();

private:
    void Print(const QByteArray& line);
    void Trace(const Sender& sender, const QByteArray& payload);

    ChatCore& m_core;
};
