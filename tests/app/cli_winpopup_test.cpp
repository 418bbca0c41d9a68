/*
 * Sends messages with the ::winpopup command of a terminal peer and checks how the same peer
 * prints them when they return over loopback. The fixture writes a settings file with its own
 * ports, starts the program on it and collects the output in a buffer that is searched from its
 * start. One test covers the plain lines, the other the JSON object of a received message.
 */
#include "support/waitfor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A terminal peer alone on loopback: what it sends to everybody or to its own address comes back to it.
struct WinpopupPeer {
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;

    explicit WinpopupPeer(const QStringList& options) {
        // The option count keeps the two tests of one process apart, as each takes three ports in
        // a row. With process id 1000 the peer without options gets 31000 to 31002, and the one
        // with --json 31003 to 31005.
        const int port =
            20000 + static_cast<int>((QCoreApplication::applicationPid() * 11 + 3 * options.size()) % 20000);
        QFile f(dir.filePath("VELKOptions.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                        "<MessengerPort>%3</MessengerPort><NetbiosPort>0</NetbiosPort>"
                        "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                        "</Setings></VelkChat>")
                    .arg(port)
                    .arg(port + 1)
                    .arg(port + 2)
                    .toUtf8());
        // The settings must be on disk before the child starts and reads them.
        f.close();
        process.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
        process.setArguments(QStringList{"--home", dir.path()} + options);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    // The end of input lets the peer finish by itself; kill is the fallback after ten seconds, so
    // no child outlives its folder.
    ~WinpopupPeer() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    bool Wait(const QByteArray& part) {
        return WaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains(part);
            },
            10000);
    }
};

TEST(CliWinpopup, SentMessagesComeBackAndPrintLikePrivateMessages) {
    WinpopupPeer peer({});
    ASSERT_TRUE(peer.Wait("running"));
    // Each printed text begins with the colon after the sender and ends with the line break, so
    // leftover markup on either side would keep it from matching.
    const struct {
        const char* name;
        QByteArray line;
        QByteArray printed;
    } cases[] = {
        {"to everybody, markup left out", "::winpopup * [b]to all[/b]\n", ": to all\n"},
        {"to an address in quotes", "::winpopup \"127.0.0.1\" by address\n", ": by address\n"},
        {"no control character reaches the terminal", "::winpopup * bell\x07here\n", ": bell?here\n"},
    };
    for (const auto& c : cases) {
        peer.process.write(c.line);
        ASSERT_TRUE(peer.Wait(c.printed)) << c.name << "\n" << peer.out.constData();
    }
    // Every line of them starts with the sender "nick {computer}".
    for (const QByteArray& line : peer.out.split('\n'))
        if (line.startsWith("winpopup ")) {
            EXPECT_TRUE(line.contains(" {") && line.contains("}: ")) << line.constData();
        }
    // A target without a text is answered with the usage line.
    peer.process.write("::winpopup onlyatarget\n");
    ASSERT_TRUE(peer.Wait("winpopup: ::winpopup TARGET TEXT"));
}

TEST(CliWinpopup, WithJsonAReceivedMessageIsAPrivateMessageOfKindWinpopup) {
    WinpopupPeer peer({"--json"});
    ASSERT_TRUE(peer.Wait("running"));
    peer.process.write("::winpopup * <i>hello</i>\n");
    // Waiting for the closing brace and the line break makes sure the whole object has arrived
    // before it is parsed.
    ASSERT_TRUE(peer.Wait("\"type\":\"privateMessage\"}\n")) << peer.out.constData();
    QJsonObject message;
    for (const QByteArray& line : peer.out.split('\n'))
        if (line.contains("\"kind\":\"WINPOPUP\""))
            message = QJsonDocument::fromJson(line).object();
    // The text field keeps the tags as typed, while the html field below must carry them escaped.
    EXPECT_EQ(message["text"].toString(), "<i>hello</i>");
    EXPECT_EQ(message["nick"].toString(), message["computer"].toString());
    EXPECT_EQ(message["replyAddress"].toString(), message["nick"].toString());
    EXPECT_EQ(message["logon"].toString(), "");
    // The two spaces before the name belong to the expected caption.
    EXPECT_EQ(message["caption"].toString(), "Mesaj Messenger de la  " + message["nick"].toString());
    EXPECT_TRUE(message["html"].toString().contains("&lt;i&gt;hello&lt;/i&gt;"));
}

} // namespace
