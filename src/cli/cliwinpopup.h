#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class ChatCore;
class ReceivedMessage;

// The terminal's side of the pop-up messenger bridge: ::winpopup TARGET TEXT sends, and every message the
// bridge shows prints like a private message ("winpopup SENDER: TEXT", with --json an object of type
// "privateMessage" and kind "WINPOPUP").
class CliWinpopup : public QObject {
    Q_OBJECT
public:
    using Print = std::function<void(const QByteArray&)>;

    CliWinpopup(ChatCore& core, bool json, Print print, QObject* parent = nullptr);

    bool Handles(const QByteArray& word) const { return word == "winpopup"; }
    void Run(const QByteArray& rest);

    static QByteArray HelpText();

private:
    void PrintMessage(const ReceivedMessage& message);

    ChatCore& m_core;
    bool m_json;
    Print m_print;
};
