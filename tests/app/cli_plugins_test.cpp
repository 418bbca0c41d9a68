/*
 * Runs velkchat-cli as a child process with two plugins in its home, one that loads and one that
 * fails, and checks how they are listed and steered from standard input. PluginPeer prepares the
 * home, starts the program and gathers its output in out. The tests wait for the summary that ends
 * a listing before they look at the rows, so the summary has to stay last.
 */
#include "plugins/pluginsupport.h"
#include "support/waitfor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A terminal peer alone on loopback whose Plugins/ holds the ping sample, enabled.
struct PluginPeer {
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;

    explicit PluginPeer(const QStringList& options) {
        // With process id 2000 and no options, 22000 leaves the remainder 2000: UDP port 22000 and
        // TCP port 22001.
        const int port =
            20000 + static_cast<int>((QCoreApplication::applicationPid() * 11 + options.size()) % 20000);
        QFile f(dir.filePath("VELKOptions.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                        "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                        "</Setings></VelkChat>")
                    .arg(port)
                    .arg(port + 1)
                    .toUtf8());
        f.close();
        // Both libraries are installed and enabled before the start, since the tests expect
        // ping.so to be loaded without a command. broken.so is there to fail.
        InstallPlugin(dir.path(), SampleLibrary("ping"), "ping.so");
        InstallPlugin(dir.path(), FixtureLibrary("initnull"), "broken.so");
        EnableInSettingsFile(dir.path(), {"ping.so", "broken.so"});
        process.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
        process.setArguments(QStringList{"--home", dir.path()} + options);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~PluginPeer() {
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

TEST(CliPlugins, ThePeerLoadsItsPluginsListsThemAndPingAnswers) {
    PluginPeer peer({});
    ASSERT_TRUE(peer.Wait("running"));
    peer.process.write("::plugins\n");
    ASSERT_TRUE(peer.Wait("plugins 1 loaded of 2\n")) << peer.out.constData();
    // The failed plugin still has a row and counts in the total. Its file name stands where the
    // other row has the name Ping, and it comes first although it was installed second.
    EXPECT_TRUE(peer.out.contains("0\tfailed\tbroken.so\tbroken.so\t\n")) << peer.out.constData();
    EXPECT_TRUE(peer.out.contains("1\tloaded\tping.so\tPing\tVelkChat samples\n")) << peer.out.constData();
    // Our own line comes back to us like anyone's, and the plugin answers it.
    peer.process.write("!ping\n");
    ASSERT_TRUE(peer.Wait("> pong\n")) << peer.out.constData();

    // The summary awaited next answers the last of these three commands, so the file can be
    // checked afterwards without a wait; only broken.so is left to count.
    peer.process.write("::plugin off ping.so\n::plugin uninstall ping.so\n::plugins\n");
    ASSERT_TRUE(peer.Wait("plugins 0 loaded of 1\n")) << peer.out.constData();
    EXPECT_FALSE(QFile::exists(peer.dir.filePath("Plugins/ping.so")));
}

TEST(CliPlugins, JsonListsEachPluginAsAnObject) {
    PluginPeer peer({"--json"});
    ASSERT_TRUE(peer.Wait("running"));
    peer.process.write("::plugins\n");
    ASSERT_TRUE(peer.Wait("\"type\":\"plugins\"}\n")) << peer.out.constData();
    QList<QJsonObject> plugins;
    // The closing quote in the pattern keeps out the summary line, whose type is plugins.
    for (const QByteArray& line : peer.out.split('\n'))
        if (line.contains("\"type\":\"plugin\""))
            plugins << QJsonDocument::fromJson(line).object();
    // Stops the test here on a wrong count, because the checks below index both entries.
    ASSERT_EQ(plugins.size(), 2);
    EXPECT_EQ(plugins[1]["file"].toString(), QString("ping.so"));
    EXPECT_EQ(plugins[1]["name"].toString(), QString("Ping"));
    EXPECT_EQ(plugins[1]["state"].toString(), QString("loaded"));
    EXPECT_TRUE(plugins[1]["enabled"].toBool());
    EXPECT_TRUE(plugins[1]["description"].toString().contains("!ping"));
    EXPECT_EQ(plugins[0]["state"].toString(), QString("failed"));
}

} // namespace
