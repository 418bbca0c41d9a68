#include "support/waitfor.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A whole program killed outright soon after a message still has the message in its archive: the archive
// is written shortly after each change, not only at exit.
TEST(CliArchive, AMessageIsOnDiskSoonAfterAndSurvivesKill9) {
    QTemporaryDir dir;
    const int port = 20000 + static_cast<int>((QCoreApplication::applicationPid() * 13 + 5) % 20000);
    QFile options(dir.filePath("VELKOptions.xml"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                          "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                          "</Setings></VelkChat>")
                      .arg(port)
                      .arg(port + 1)
                      .toUtf8());
    options.close();

    QProcess peer;
    peer.setProgram(QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli"));
    peer.setArguments({"--home", dir.path()});
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start();
    QByteArray out;
    const auto printed = [&](const QByteArray& part) {
        return WaitFor(
            [&] {
                out += peer.readAllStandardOutput();
                return out.contains(part);
            },
            10000);
    };
    ASSERT_TRUE(printed("running")) << out.constData();
    // To everybody, this peer included: it receives its own message and archives it as received.
    peer.write("/msg * kept after kill\n");
    ASSERT_TRUE(printed("pm ")) << out.constData();

    const QString archive = dir.filePath("Logs/PrivateMessages.XML");
    // Written half a second after the change; the rest is slack for a loaded machine.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(archive).contains(">kept after kill</message>"); }, 1500));
    peer.kill();
    peer.waitForFinished(5000);

    const QByteArray xml = ReadFile(archive);
    EXPECT_TRUE(xml.contains("<message type=\"in\"")) << xml.constData();
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

} // namespace
