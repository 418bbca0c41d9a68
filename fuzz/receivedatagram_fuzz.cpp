// The whole receive path on bytes from the wire, in both modes: open, unscramble, parse the identity, filter
// duplicates and dispatch with every handler installed as a no-op.
#include "app/clock.h"
#include "lang/catalogue.h"
#include "net/envelope.h"
#include "net/network.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <cstdint>

namespace {

struct Harness {
    ManualClock clock;
    Settings settings{clock};
    Catalogue catalogue;
    Network network{settings, catalogue, "0123456789ABC"};

    Harness() {
        network.Local() = {"me", "MYPC", "mylogon"};
        network.filter().Words = {"bad"};
        network.filter().Users = {"evil"};
        Dispatcher& d = network.dispatcher();
        for (const QByteArray& word : Dispatcher::CommandWords())
            d.SetCommandHandler(word, [](const Sender&, const QByteArray& c) { return int(c.size() % 18); });
        d.SetTextHandler([](const Sender&, const QByteArray&) { return 1; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    QByteArray raw(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const bool multicast = control & 1;
    const QByteArray key = multicast ? "sorbelina" : "KLUDpine";
    // Half the inputs are frames sealed properly, so the fuzzer reaches the parser and the dispatcher.
    if (control & 2) {
        QByteArray inner = Scramble(raw);
        if (multicast)
            inner.prepend("FEDCBA9876543");
        raw = SealEnvelopeWithSalts(inner, (control & 4) ? key + "0123456789ABC" : key, "00000000", "11111111");
        if (multicast && (control & 4))
            raw.prepend("VCMCAST");
    }
    const auto mode = multicast ? DatagramTransport::Mode::Multicast : DatagramTransport::Mode::Broadcast;
    const DatagramTransport::Opened opened =
        DatagramTransport::OpenWire(mode, raw, QStringLiteral("127.0.0.9"), key, "0123456789ABC");
    harness.network.link().ReceiveOpened(raw, QStringLiteral("127.0.0.9"), opened.scrambledFrame,
                                         opened.replyAddress);
    return 0;
}
