#include "cli/clipeer.h"

#include "app/chatcore.h"

#include <cstdio>

namespace {

// Payload bytes made printable on one line: control bytes and the 128 separator shown as \xNN.
QByteArray Printable(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || u == 0x80 || c == '\\')
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

CliPeer::CliPeer(ChatCore& core, bool trace, QObject* parent) : QObject(parent), m_core(core) {
    if (trace)
        connect(&m_core.network().dispatcher(), &Dispatcher::dispatched, this,
                [this](const Sender& sender, const QByteArray& payload) { Trace(sender, payload); });
}

QByteArray CliPeer::HelpText() {
    return "Terminal commands (a line that starts with \"::\"):\n"
           "  ::raw PAYLOAD        send PAYLOAD (kind and content, e.g. COMD/PING) to everybody\n"
           "  ::rawto TARGET PAYLOAD  send PAYLOAD to one reply address (IP or multicast identity)\n"
           "  ::whoami             print this peer's nick, computer, logon and multicast identity\n"
           "  ::quit               leave the network and exit (as does the end of input)\n";
}

void CliPeer::Print(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CliPeer::Trace(const Sender& sender, const QByteArray& payload) {
    Print("recv " + sender.sourceIp.toUtf8() + ' ' + sender.replyAddress.toUtf8() + ' ' +
          Printable(sender.nick.toUtf8()) + '/' + Printable(sender.computer.toUtf8()) + '/' +
          Printable(sender.logon.toUtf8()) + ' ' + Printable(payload));
}

void CliPeer::HandleLine(const QByteArray& line) {
    if (!line.startsWith("::"))
        return; // chat lines and slash commands join with the chat
    const QByteArray command = line.mid(2).trimmed();
    const qsizetype blank = command.indexOf(' ');
    const QByteArray word = blank < 0 ? command : command.left(blank);
    const QByteArray rest = blank < 0 ? QByteArray() : command.mid(blank + 1);
    Network& network = m_core.network();
    if (word == "raw" && !rest.isEmpty()) {
        network.SendDatagram("*", rest);
    } else if (word == "rawto" && rest.contains(' ')) {
        const qsizetype at = rest.indexOf(' ');
        network.SendDatagram(rest.left(at), rest.mid(at + 1));
    } else if (word == "whoami") {
        const LocalIdentity& local = network.Local();
        Print("me " + local.nick.toUtf8() + '/' + local.computer.toUtf8() + '/' + local.logon.toUtf8() + ' ' +
              network.transport().MulticastIdentity());
    } else if (word == "quit") {
        m_core.ExitChat();
    } else {
        std::fputs(HelpText().constData(), stderr);
    }
}
