#include "messages/messengermessage.h"
#include "messages/netbiosdatagram.h"
#include "messages/smbmailslot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A datagram on the messenger's ports: every layer that reads stays within its input and builds back into
// bytes that read the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<NetbiosDatagram> datagram = NetbiosDatagram::Parse(input)) {
        if (datagram->userData.size() > input.size() - NetbiosDatagram::kHeaderSize ||
            datagram->sourceName.size() > NetbiosDatagram::kNameLength ||
            datagram->destinationName.size() > NetbiosDatagram::kNameLength)
            std::abort();
        const std::optional<NetbiosDatagram> again = NetbiosDatagram::Parse(datagram->Build());
        if (!again || again->userData != datagram->userData || again->type != datagram->type ||
            again->id != datagram->id || again->sourceIp != datagram->sourceIp)
            std::abort();
    }
    // The same bytes as the transaction inside a datagram and as the message inside the transaction.
    if (const std::optional<SmbMailslot> slot = SmbMailslot::Parse(input)) {
        if (slot->data.size() > input.size() || slot->mailslot.size() > input.size())
            std::abort();
        const std::optional<SmbMailslot> again = SmbMailslot::Parse(slot->Build());
        if (!again || again->data != slot->data || again->mailslot != slot->mailslot)
            std::abort();
    }
    if (const std::optional<MessengerMessage> message = MessengerMessage::Parse(input)) {
        // A byte that is no UTF-8 becomes one character of code page 852.
        if (message->sender.size() + message->recipient.size() + message->text.size() > input.size())
            std::abort();
        if (message->text.contains(QChar(0)) || message->recipient.contains(QChar(0)))
            std::abort();
    }
    return 0;
}
