#pragma once

#include <QByteArray>
#include <optional>

// The two board payloads, as they follow the kind "BORD".
//   "/SEND" + digit + text: the sender's own entry (digit 1 announces the change, others update silently).
//   "/TRSF" + counted nick, computer, date text, then the text: an entry relayed by any peer.
// A counted field is the decimal byte length, "#", the bytes, "#".
namespace BoardPayload {

struct Send {
    char digit = '1';
    QByteArray text;
};

struct Transfer {
    QByteArray nick;
    QByteArray computer;
    QByteArray date; // the author's date-time text, unparsed
    QByteArray text;
};

// No value when the content is not a board entry of that command: another command, no digit, a length
// that is missing, lies about what follows or does not fit a datagram, or a missing separator.
std::optional<Send> ParseSend(const QByteArray& content);
std::optional<Transfer> ParseTransfer(const QByteArray& content);

QByteArray BuildSend(const QByteArray& text); // digit 1, the only one this program sends
QByteArray BuildTransfer(const Transfer& entry);

// One counted field read from the start of data at pos: length digits, the separator, that many bytes.
// On success pos is just past the field. Exposed for the tests of the odd inputs.
std::optional<QByteArray> TakeCountedField(const QByteArray& data, qsizetype& pos);

} // namespace BoardPayload
