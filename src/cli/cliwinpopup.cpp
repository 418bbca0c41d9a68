/*
 * Turns a command line typed in the terminal into a target and a text for the core's messenger,
 * and prints the messages of kind Messenger that the core receives. Sending runs from Run straight
 * to the messenger; receiving arrives through the signal connected in the constructor and leaves
 * through the print callback, as one compact JSON object or one plain line. A line that can't be
 * split into both parts sends nothing and puts the usage on standard error.
 */
#include "cli/cliwinpopup.h"

#include "app/chatcore.h"
#include "cli/clipeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

CliWinpopup::CliWinpopup(ChatCore& core, bool json, Print print, QObject* parent)
    : QObject(parent), m_core(core), m_json(json), m_print(std::move(print)) {
    // The bridge shows its messages through the receive windows' path: kind 2 are its own.
    connect(&m_core.privateMessages(), &PrivateMessages::messageReceived, this,
            [this](const ReceivedMessage& m) {
                if (m.kind == ReceivedMessage::Messenger)
                    PrintMessage(m);
            });
}

QByteArray CliWinpopup::HelpText() {
    return "  ::winpopup TARGET TEXT  send TEXT (at most 128 characters) as a pop-up message of Windows\n"
           "                       networks: TARGET is a computer (of the user list, an address or a host\n"
           "                       name), a workgroup, or * for everybody (\"NAME WITH BLANKS\" in double\n"
           "                       quotes); received ones print as \"winpopup SENDER: TEXT\"\n";
}

void CliWinpopup::Run(const QByteArray& rest) {
    const QString line = QString::fromUtf8(rest).trimmed();
    QString target;
    QString text;
    if (line.startsWith(u'"')) {
        const qsizetype close = line.indexOf(u'"', 1);
        // With "FRONT DESK" hello the closing quote is at 11, so the ten characters from 1 become
        // the target and hello the text. A missing closing quote leaves both parts empty, which
        // ends in the usage line below.
        if (close > 0) {
            target = line.mid(1, close - 1);
            text = line.mid(close + 1).trimmed();
        }
    } else {
        const qsizetype blank = line.indexOf(u' ');
        if (blank > 0) {
            target = line.left(blank);
            text = line.mid(blank + 1).trimmed();
        }
    }
    // Trimming is for this test alone: blanks inside the quotes still reach Send as part of the
    // target.
    if (target.trimmed().isEmpty() || text.isEmpty()) {
        std::fputs("winpopup: ::winpopup TARGET TEXT\n", stderr);
        return;
    }
    m_core.messenger().Send(target, text);
}

void CliWinpopup::PrintMessage(const ReceivedMessage& message) {
    // JSON carries the text as received together with the HTML form; the plain line passes it
    // through PlainText first.
    if (m_json) {
        m_print(QJsonDocument(QJsonObject{{"type", "privateMessage"},
                                          {"kind", "WINPOPUP"},
                                          {"nick", message.nick},
                                          {"computer", message.computer},
                                          {"logon", message.logon},
                                          {"ip", message.sourceIp},
                                          {"replyAddress", message.replyAddress},
                                          {"text", message.text},
                                          {"caption", message.caption},
                                          {"html", message.html}})
                    .toJson(QJsonDocument::Compact));
        return;
    }
    m_print(
        (QStringLiteral("winpopup ") + message.nick + QStringLiteral(": ") + CliPeer::PlainText(message.text))
            .toUtf8());
}
