// A hostile peer for the whole-program tests: sends one kind of datagram many times to one peer on loopback,
// paced by pings so that none is lost in the receiver's socket buffer, and never faster than the receiver
// handles them. Builds its datagrams with the program's own envelope and frame.
#include "app/clock.h"
#include "chat/chataddress.h"
#include "net/envelope.h"
#include "net/frame.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cstdio>

namespace {

const char* const kHelp =
    R"(Sends --count datagrams of one --kind to the peer at --to:--port from --from (all loopback):
  quotes    a #Main line of 3000 quotations (about 48 KB)
  pictures  a #Main line of about 100 bytes naming --picture in ever new spellings
  invites   an invitation into a channel with a 1000-character name
  line      the #Main line --text
After every --window datagrams it waits for the peer to answer a ping, so it sends only as fast as the peer
takes them. Exit code 0 when every ping was answered.
--make-picture PATH writes a 1024 x 1024 PNG (4 MiB decoded) and ends.)";

QByteArray Payload(const QString& kind, int n, const QString& picture, const QString& text) {
    const QByteArray number = QByteArray::number(n);
    if (kind == "quotes")
        return "TEXT0" + number + " " + QByteArray("[QUOTE]x[/QUOTE]").repeated(3000);
    if (kind == "pictures") {
        // Every spelling names the same file: query, fragment, doubled slashes, "." steps.
        const QByteArray path = picture.toUtf8();
        const QByteArray slashes = QByteArray(path).replace("/", "//");
        const QByteArray dots = QByteArray(path).replace("/", "/./");
        QByteArray line = "TEXT0";
        for (int i = 0; line.size() < 100; ++i) {
            const QByteArray tag = number + "x" + QByteArray::number(i);
            switch (i % 4) {
            case 0:
                line += "[IMG]" + path + "?" + tag + "[/IMG]";
                break;
            case 1:
                line += "[IMG]" + path + "#" + tag + "[/IMG]";
                break;
            case 2:
                line += "[IMG]" + slashes + "?" + tag + "[/IMG]";
                break;
            default:
                line += "[IMG]" + dots + "?" + tag + "[/IMG]";
                break;
            }
        }
        return line;
    }
    if (kind == "invites") {
        const QByteArray channel = "#flood" + number + "-" + QByteArray(1000, 'c');
        return "COMD/INVITE" + CountedName(channel) + CountedName(QByteArray());
    }
    return "TEXT0" + text.toUtf8();
}

bool MakePicture(const QString& path) {
    QImage picture(1024, 1024, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x / 4, y / 4, 128));
    return picture.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kHelp));
    parser.addHelpOption();
    const QCommandLineOption to("to", "Address of the peer.", "IP", "127.0.0.2");
    const QCommandLineOption from("from", "Own loopback address.", "IP", "127.0.0.3");
    const QCommandLineOption port("port", "UDP port of the peer.", "PORT", "7550");
    const QCommandLineOption kind("kind", "quotes, pictures, invites or line.", "KIND", "line");
    const QCommandLineOption count("count", "Datagrams to send.", "N", "1");
    const QCommandLineOption window("window", "Datagrams between pings.", "N", "2");
    const QCommandLineOption picture("picture", "Picture file the lines name.", "PATH");
    const QCommandLineOption text("text", "Text of a plain line.", "TEXT", "salut");
    const QCommandLineOption makePicture("make-picture", "Write a test picture and end.", "PATH");
    parser.addOptions({to, from, port, kind, count, window, picture, text, makePicture});
    parser.process(app);
    if (parser.isSet(makePicture))
        return MakePicture(parser.value(makePicture)) ? 0 : 1;

    SystemClock clock;
    Settings settings(clock);
    settings.LoadXml("<VelkChat/>");
    const QByteArray key = settings.GetSetting(SettingId::BroadcastKey).toUtf8();
    const QHostAddress peer(parser.value(to));
    const quint16 udpPort = quint16(parser.value(port).toUInt());
    QUdpSocket socket;
    // The peer answers to the sender's address on its own port, where it may listen on the any address too.
    if (!socket.bind(QHostAddress(parser.value(from)), udpPort,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        std::fprintf(stderr, "velkflood: cannot bind %s:%u\n", qPrintable(parser.value(from)), udpPort);
        return 2;
    }
    const auto send = [&](const QByteArray& payload) {
        const QByteArray frame = BuildFrame({"flood", "FLOODPC", "flood", payload});
        return socket.writeDatagram(SealEnvelope(Scramble(frame), key), peer, udpPort) >= 0;
    };
    int pings = 0;
    const auto pinged = [&] {
        const QByteArray token = QByteArray::number(++pings);
        for (int attempt = 0; attempt < 3; ++attempt) {
            send("COMD/SENDPING" + token);
            QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
                while (socket.hasPendingDatagrams()) {
                    const QByteArray raw = socket.receiveDatagram().data();
                    const Frame frame = ParseFrame(Unscramble(OpenEnvelope(raw, key)));
                    if (frame.payload == "COMD/SENDPONG" + token)
                        return true;
                }
            }
        }
        return false;
    };

    const int total = parser.value(count).toInt();
    const int every = std::max(1, parser.value(window).toInt());
    for (int n = 0; n < total; ++n) {
        if (!send(Payload(parser.value(kind), n, parser.value(picture), parser.value(text)))) {
            std::fprintf(stderr, "velkflood: send failed: %s\n", qPrintable(socket.errorString()));
            return 1;
        }
        if ((n + 1) % every == 0 || n + 1 == total) {
            if (!pinged()) {
                std::fprintf(stderr, "velkflood: no answer after %d datagrams\n", n + 1);
                return 1;
            }
        }
    }
    return 0;
}
