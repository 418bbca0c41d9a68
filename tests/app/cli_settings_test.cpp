/*
 * Drives the terminal peer as a child process through its settings commands and checks both what
 * it answers and what reaches the settings file. The fixture writes a VELKOptions.xml into a
 * temporary folder, starts the program on that folder and gathers its merged output in one growing
 * buffer. Waits and questions search that buffer, from an offset where an older answer could match
 * by mistake. A test first waits for "running", then sends its commands one at a time. One test
 * reads JSON answers, the other the plain text lines.
 */
#include "support/waitfor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// A terminal peer alone on loopback, configured through its settings commands.
struct SettingsPeer {
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;
    // Lies between 20000 and 39999 and follows the process id, so test processes running side by
    // side seldom collide. Process id 4242 gives 55146, remainder 15146, so port 35146 for UDP and
    // 35147 for TCP. The tests also use the numbers 40 and 41 above it as new values.
    int port = 20000 + int((QCoreApplication::applicationPid() * 13) % 20000);

    // The stored TransLevel "abc" is not a number on purpose: the first row of the case table
    // expects it to be answered as 5.
    explicit SettingsPeer(const QStringList& options) {
        QFile f(dir.filePath("VELKOptions.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                        "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                        "<General><TransLevel>abc</TransLevel></General></Setings></VelkChat>")
                    .arg(port)
                    .arg(port + 1)
                    .toUtf8());
        // Flushes the text to disk before the child starts; left to the destructor of f, that
        // would happen only after start().
        f.close();
        process.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
        process.setArguments(QStringList{"--home", dir.path()} + options);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    // Closing standard input asks the peer to end by itself, and it is killed only after ten
    // seconds without an exit. This runs before the members are destroyed, so the process is
    // stopped before its temporary folder is removed.
    ~SettingsPeer() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // Nothing is ever cut from the buffer, so text that arrived earlier also matches unless the
    // caller passes an offset beyond it.
    bool Wait(const QByteArray& part, qsizetype from = 0) {
        return WaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.indexOf(part, from) >= 0;
            },
            10000);
    }
    // Types the command and returns the next object of that type it printed.
    QJsonObject Ask(const QByteArray& command, const QByteArray& type = "setting") {
        // Taken before the command is written, so that answers already in the buffer are not
        // mistaken for the new one.
        const qsizetype from = out.size();
        process.write(command + '\n');
        const QByteArray marker = "\"type\":\"" + type + "\"";
        // Output arrives in pieces, so the marker can be there before the rest of its line. The
        // second wait holds until the line break after it; a timeout in either gives an empty
        // object.
        if (!Wait(marker, from) || !Wait("\n", out.indexOf(marker, from)))
            return {};
        const qsizetype at = out.indexOf(marker, from);
        // Without an earlier line break lastIndexOf gives -1, and the line then starts at 0.
        const qsizetype begin = out.lastIndexOf('\n', at) + 1;
        return QJsonDocument::fromJson(out.mid(begin, out.indexOf('\n', at) - begin)).object();
    }
};

TEST(CliSettings, SetAndGetCheckKindAndRangeAndTheChangesReachTheFile) {
    SettingsPeer peer({"--json"});
    ASSERT_TRUE(peer.Wait("running")) << peer.out.constData();
    const QString udp = QString::number(peer.port + 40);
    struct Case {
        QByteArray command;
        // Compared for refused commands too, so an error answer must still name the full path.
        const char* key;  // expected path
        QJsonValue value; // expected value, or null when an error is expected
        bool resetNeeded;
    };
    // The rows run in order against one peer and build on each other: 1106 is set to 7, and the
    // following row reads 7 back by its dotted path.
    const Case cases[] = {
        // A bad stored value is shown as the page would show it.
        {"::get #1106", "Setings/General/TransLevel", "5", false},
        {"::set 1106 7", "Setings/General/TransLevel", "7", false},
        {"::get Setings.General.TransLevel", "Setings/General/TransLevel", "7", false},
        {"::set 1106 12", "Setings/General/TransLevel", QJsonValue(), false},
        {"::set Setings/General/Magnet no", "Setings/General/Magnet", QJsonValue(), false},
        {"::set Setings/General/Magnet false", "Setings/General/Magnet", "False", false},
        {"::set 2404 10.0.0.1", "Setings/Connection/MulticastGroup", QJsonValue(), false},
        {"::set 2404 239.1.2.3", "Setings/Connection/MulticastGroup", "239.1.2.3", false},
        {"::set 2402 [\"127.0.0.1\",\"127.0.0.5\"]", "Setings/Connection/BroadcastList",
         QJsonArray{"127.0.0.1", "127.0.0.5"}, false},
        {"::set 2402 [\"nobody\"]", "Setings/Connection/BroadcastList", QJsonValue(), false},
        {"::set 2402 []", "Setings/Connection/BroadcastList", QJsonArray{"255.255.255.255"}, false},
        {"::set #2302 x", "Setings/Channels/ChannelsPasswords", QJsonValue(), false},
        {"::set 1002[0] la masa", "Setings/Modes/Available/Msg[@number=\"0\"]", "la masa", false},
        {"::set WindowsSettings/MainWnd/Width 640", "WindowsSettings/MainWnd/Width", "640", false},
        {"::set WindowsSettings/MainWnd/Width wide", "WindowsSettings/MainWnd/Width", QJsonValue(), false},
        {"::set #2500[tool.so] True", "Setings/Plugins/Plugin[@name=\"tool.so\"]", "True", false},
        {"::get Setings/Nothing", "Setings/Nothing", QJsonValue(), false},
        // A connection key: stored at once, taken by the next reset.
        {"::set 2400 " + udp.toUtf8(), "Setings/Connection/UDPPort", udp, true},
        {"::get #2400", "Setings/Connection/UDPPort", udp, true},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = peer.Ask(c.command);
        ASSERT_FALSE(answer.isEmpty()) << c.command.constData() << "\n" << peer.out.constData();
        EXPECT_EQ(answer["key"].toString().toStdString(), c.key) << c.command.constData();
        // Refused rows need only a non-empty error; their resetNeeded column is not compared.
        if (c.value.isNull()) {
            EXPECT_FALSE(answer["error"].toString().isEmpty()) << c.command.constData();
            continue;
        }
        EXPECT_EQ(answer["value"], c.value) << c.command.constData();
        EXPECT_EQ(answer["resetNeeded"].toBool(), c.resetNeeded) << c.command.constData();
    }
    const QJsonObject reset = peer.Ask("::reset", "reset");
    EXPECT_TRUE(reset["started"].toBool()) << peer.out.constData();
    // The same key answered true in the last row of the table; after the reset the new port no
    // longer counts as waiting.
    EXPECT_FALSE(peer.Ask("::get #2400")["resetNeeded"].toBool());
    // A bare number still fetches an inbox entry.
    peer.process.write("::get 5\n");
    ASSERT_TRUE(peer.Wait("get: no inbox entry 5")) << peer.out.constData();

    // Saved at once, before the exit's own save.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(peer.dir.filePath("VELKOptions.xml").toUtf8().constData()));
    const pugi::xml_node root = doc.child("VelkChat");
    // The refused 12 was sent after the accepted 7, so finding 7 also shows that a refused value
    // does not replace the stored one.
    EXPECT_STREQ(root.select_node("Setings/General/TransLevel").node().text().get(), "7");
    EXPECT_STREQ(root.select_node("Setings/Connection/UDPPort").node().text().get(),
                 udp.toUtf8().constData());
    EXPECT_STREQ(root.select_node("Setings/Modes/Available/Msg[@number='0']").node().text().get(), "la masa");
    EXPECT_STREQ(root.select_node("WindowsSettings/MainWnd/Width").node().text().get(), "640");
}

// The waits here search the whole buffer, so each expected text has to be one that no earlier
// command prints.
TEST(CliSettings, PlainOutputNamesTheKeyAndAsksForTheReset) {
    SettingsPeer peer({});
    ASSERT_TRUE(peer.Wait("running"));
    peer.process.write("::set #2401 " + QByteArray::number(peer.port + 41) + "\n");
    ASSERT_TRUE(peer.Wait("setting Setings/Connection/TCPPort = " + QByteArray::number(peer.port + 41)))
        << peer.out.constData();
    ASSERT_TRUE(peer.Wait("reset needed: ::reset reopens the connection"));
    peer.process.write("::set 1107 99\n");
    ASSERT_TRUE(peer.Wait("setting Setings/General/RefreshTime: out of range 1 to 20"))
        << peer.out.constData();
    peer.process.write("::get #1600\n");
    ASSERT_TRUE(peer.Wait("setting Setings/Filters/UsersList = []")) << peer.out.constData();
}

} // namespace
