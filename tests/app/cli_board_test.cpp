/*
 * Runs velkchat-cli as a child process and checks what it prints for a board entry typed on its
 * standard input, first with --json, then as plain text. BoardPeer writes the settings into a
 * temporary home, starts the program there and gathers its output in out. The test waits for the
 * text that shows a command was carried out before it examines out or types on. The first peer's
 * scope closes before the second peer starts.
 */
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A terminal peer alone on loopback, typing a board entry on page 1.
struct BoardPeer {
    // Declared before process and so destroyed after it: the home folder outlives the program
    // using it.
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;

    explicit BoardPeer(const QStringList& options) {
        // With process id 1234 and one option, 8638 + 1 gives UDP port 28639 and TCP port 28640.
        const int port =
            20000 + static_cast<int>((QCoreApplication::applicationPid() * 7 + options.size()) % 20000);
        QFile f(dir.filePath("VELKOptions.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                        "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                        "</Setings></VelkChat>")
                    .arg(port)
                    .arg(port + 1)
                    .toUtf8());
        // Closing flushes the settings to disk before the program starts.
        f.close();
        process.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
        process.setArguments(QStringList{"--home", dir.path()} + options);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~BoardPeer() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // out keeps what earlier calls read, so a part split over two reads is still found, and one
    // already printed succeeds at once.
    bool Wait(const QByteArray& part) {
        return WaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains(part);
            },
            10000);
    }
};

TEST(CliBoard, AnEntryPrintsAsALineAndAsJsonWithItsSenderAndItsHtml) {
    {
        BoardPeer peer({"--json"});
        ASSERT_TRUE(peer.Wait("running"));
        peer.process.write("::page 1\n[b]Vand[/b] <bicicleta>\n");
        // The whole object, up to its line break.
        ASSERT_TRUE(peer.Wait("\"type\":\"board\"}\n")) << peer.out.constData();
        QJsonObject board;
        for (const QByteArray& line : peer.out.split('\n'))
            if (line.contains("\"type\":\"board\""))
                board = QJsonDocument::fromJson(line).object();
        ASSERT_FALSE(board.isEmpty()) << peer.out.constData();
        const QString computer = board["computer"].toString();
        EXPECT_FALSE(computer.isEmpty());
        EXPECT_EQ(board["event"].toString(), QString("updated"));
        EXPECT_EQ(board["text"].toString(), QString("[b]Vand[/b] <bicicleta>"));
        const QJsonObject sender = board["sender"].toObject();
        EXPECT_EQ(sender["computer"].toString(), computer);
        EXPECT_EQ(sender["nick"].toString(), board["nick"].toString());
        EXPECT_EQ(sender["sourceIp"].toString(), QString("127.0.0.1"));
        const QString html = board["html"].toString();
        EXPECT_TRUE(html.startsWith("<html><font face=\"Tahoma\"  charst=\"238\"  size=\"8\" color=\""))
            << html.toStdString();
        EXPECT_TRUE(html.contains("<a href=\"#copymsg:" + computer + "\">"));
        EXPECT_FALSE(html.contains("#delmsg:")); // the own entry
        // Angle brackets are escaped in html only; the text field above keeps the entry as typed.
        EXPECT_TRUE(html.contains("&lt;bicicleta&gt;"));
        EXPECT_FALSE(html.contains("<bicicleta>"));
        EXPECT_TRUE(html.endsWith("</html>"));
    }
    {
        BoardPeer peer({});
        ASSERT_TRUE(peer.Wait("running"));
        peer.process.write("::page 1\nnote\n");
        ASSERT_TRUE(peer.Wait("[board] ")) << peer.out.constData();
        peer.process.write("::board\n");
        ASSERT_TRUE(peer.Wait("Mesaje [1]")) << peer.out.constData();
        // Checked without another wait, so the entry has to be printed no later than the caption.
        EXPECT_TRUE(peer.out.contains(": note (from ")) << peer.out.constData();
        // A line holding just a blank, typed while page 1 is still selected, removes the entry.
        peer.process.write(" \n");
        ASSERT_TRUE(peer.Wait("[board] removed ")) << peer.out.constData();
    }
}

} // namespace
