#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <unistd.h>

namespace {

const QString kCli = QStringLiteral(VELK_PROGRAM_DIR "/velkchat-cli");

// A terminal peer started on a program folder, its standard input kept open.
std::unique_ptr<QProcess> StartPeer(const QString& home) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(kCli);
    p->setArguments({"--home", home});
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start();
    return p;
}

bool WaitRunning(QProcess& p) {
    QByteArray out;
    return WaitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("running");
        },
        10000);
}

bool WaitExited(QProcess& p) {
    return p.state() == QProcess::NotRunning || p.waitForFinished(10000);
}

void SetPorts(const QString& home, int udp, int tcp) {
    QDir().mkpath(home);
    QFile f(home + "/VELKOptions.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Loopback only: tests never send onto the real network.
    f.write(QString("<VelkChat><Setings><Connection><UDPPort>%1</UDPPort><TCPPort>%2</TCPPort>"
                    "<Binding>127.0.0.1</Binding><BroadcastList>127.0.0.1</BroadcastList></Connection>"
                    "</Setings></VelkChat>")
                .arg(udp)
                .arg(tcp)
                .toUtf8());
}

// Ports nobody else on this machine is likely to use, different per test run.
int BasePort() {
    return 20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
}

TEST(CliProcess, OneCopyPerPortPairAndTheLockDiesWithItsHolder) {
    QTemporaryDir dir;
    const int port = BasePort();
    SetPorts(dir.filePath("a"), port, port + 1);
    SetPorts(dir.filePath("b"), port, port + 1);
    SetPorts(dir.filePath("c"), port + 10, port + 11);

    auto first = StartPeer(dir.filePath("a"));
    ASSERT_TRUE(WaitRunning(*first)) << first->readAllStandardError().constData();

    // Same ports in another folder: refused at once.
    auto second = StartPeer(dir.filePath("b"));
    ASSERT_TRUE(WaitExited(*second));
    EXPECT_EQ(second->exitCode(), 3);

    // Other ports: runs beside the first.
    auto third = StartPeer(dir.filePath("c"));
    ASSERT_TRUE(WaitRunning(*third));

    // kill -9 skips every cleanup; the next copy must still start.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(WaitExited(*first));
    auto again = StartPeer(dir.filePath("b"));
    EXPECT_TRUE(WaitRunning(*again));

    for (QProcess* p : {third.get(), again.get()}) {
        p->closeWriteChannel();
        EXPECT_TRUE(WaitExited(*p));
    }
}

TEST(CliProcess, EndOfInputAndSignalsRunTheShutdownAndWriteTheSettings) {
    QTemporaryDir dir;
    const int port = BasePort() + 100;
    struct Case {
        const char* name;
        int signal; // 0 = close standard input
    };
    for (const Case c : {Case{"eof", 0}, Case{"term", SIGTERM}, Case{"int", SIGINT}}) {
        const QString home = dir.filePath(c.name);
        SetPorts(home, port, port + 1);
        auto p = StartPeer(home);
        ASSERT_TRUE(WaitRunning(*p)) << c.name;
        if (c.signal)
            ::kill(static_cast<pid_t>(p->processId()), c.signal);
        else
            p->closeWriteChannel();
        ASSERT_TRUE(WaitExited(*p)) << c.name;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(p->exitCode(), 0) << c.name;

        QFile f(home + "/VELKOptions.xml");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // The folder settings chosen at start reached the disk with the final save.
        EXPECT_TRUE(saved.contains("<Dir>" + QDir(home).absolutePath().toUtf8() + "/Inbox/</Dir>"))
            << saved.constData();
        EXPECT_TRUE(QDir(home + "/Inbox").exists());
        EXPECT_FALSE(QDir(home + "/Tools").exists());
    }
}

TEST(CliProcess, AnOverlongInputLineIsDroppedWholeAndTheNextLineIsKept) {
    QTemporaryDir dir;
    const int port = BasePort() + 200;
    const QString home = dir.filePath("long");
    SetPorts(home, port, port + 1);
    auto p = StartPeer(home);
    ASSERT_TRUE(WaitRunning(*p));
    // Two megabytes without a break, its tail marked, then a short line.
    p->write(QByteArray(2 * 1024 * 1024, 'x') + "TAIL\nafter\n");
    QByteArray out;
    ASSERT_TRUE(WaitFor(
        [&] {
            out += p->readAllStandardOutput();
            return out.contains("after");
        },
        10000))
        << out.right(500).constData();
    p->closeWriteChannel();
    ASSERT_TRUE(WaitExited(*p));
    out += p->readAllStandardOutput();
    EXPECT_FALSE(out.contains("TAIL")) << out.right(500).constData();
    EXPECT_FALSE(out.contains("xxxx"));
}

// ::close leaves a channel as its tab's close button does; #Main and the board never close.
TEST(CliProcess, CloseLeavesTheActiveOrTheNamedPageButNeverTheFixedOnes) {
    QTemporaryDir dir;
    const int port = BasePort() + 300;
    const QString home = dir.filePath("close");
    SetPorts(home, port, port + 1);
    auto p = StartPeer(home);
    ASSERT_TRUE(WaitRunning(*p));
    QByteArray out;
    // Each step lists the pages after it; the text after the marker is the listing of that step.
    const auto pagesAfter = [&](const QByteArray& input, const QByteArray& marker) {
        p->write(input + "::pages\n" + marker + "\n");
        EXPECT_TRUE(WaitFor(
            [&] {
                out += p->readAllStandardOutput();
                return out.contains(marker + "\n") || out.contains(marker + "\r");
            },
            10000))
            << out.constData();
        const QByteArray before = out.left(out.lastIndexOf(marker));
        const qsizetype from = before.lastIndexOf("\n0 ");
        return before.mid(from);
    };
    EXPECT_TRUE(pagesAfter("/join games\n/join chess\n", "step-one").contains("#chess"));
    const QByteArray afterActive = pagesAfter("::close\n", "step-two");
    EXPECT_FALSE(afterActive.contains("#chess")) << afterActive.constData();
    EXPECT_TRUE(afterActive.contains("#games")) << afterActive.constData();
    const QByteArray afterFixed = pagesAfter("::close 0\n::close 1\n::close 2\n", "step-three");
    EXPECT_FALSE(afterFixed.contains("#games")) << afterFixed.constData();
    EXPECT_TRUE(afterFixed.contains("#Main")) << afterFixed.constData();
    p->closeWriteChannel();
    ASSERT_TRUE(WaitExited(*p));
}

// One stray byte once cost every setting: the file read as empty and the defaults were saved over it.
TEST(CliProcess, ADamagedSettingsFileIsKeptToldOfAndReplacedByAValidOne) {
    // With its settings unreadable the peer runs on the defaults, which broadcast to 255.255.255.255: it
    // gets a network namespace of its own, where nothing leaves the machine.
    if (::geteuid() != 0 || QProcess::execute("unshare", {"--net", "true"}) != 0)
        GTEST_SKIP() << "needs root and unshare to give the peer a network namespace of its own";
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    const QByteArray original = "<VelkChat><Setings><General><Magnet>False</Magnet></General><<Logs>"
                                "<LogSize>7</LogSize></Logs></Setings></VelkChat>";
    {
        QFile f(home + "/VELKOptions.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }

    QProcess p;
    p.setProgram("unshare");
    p.setArguments({"--net", "--", kCli, "--home", home});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    QByteArray out;
    ASSERT_TRUE(WaitFor(
        [&] {
            out += p.readAllStandardOutput();
            return out.contains("running");
        },
        10000))
        << out.constData();
    p.closeWriteChannel();
    ASSERT_TRUE(WaitExited(p));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();

    const QStringList moved = QDir(home).entryList({"VELKOptions.xml.damaged-*"}, QDir::Files);
    ASSERT_EQ(moved.size(), 1) << out.constData();
    QFile kept(home + "/" + moved[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    EXPECT_EQ(out.count("could not be read"), 1) << out.constData();
    EXPECT_TRUE(out.contains(moved[0].toUtf8())) << out.constData();

    QFile written(home + "/VELKOptions.xml");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()))) << xml.constData();
    EXPECT_STREQ(doc.document_element().name(), "VelkChat");
    EXPECT_TRUE(xml.contains("<LogSize>1024</LogSize>") || !xml.contains("<LogSize>")) << "defaults";
}

// An empty value would have made the current folder the program folder.
TEST(CliProcess, AnEmptyHomeIsRefused) {
    for (const QString& home : {QString(), QStringLiteral(" ")}) {
        QProcess p;
        p.start(kCli, {"--home", home});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << home.toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("--home needs a folder"));
    }
}

TEST(CliProcess, HelpExplainsTheOptions) {
    QProcess p;
    p.start(kCli, {"--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains("--home")) << out.constData();
}

} // namespace
