#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// The file offer and its two reports, as they follow "COMD".
//   "/SENDFILE" K, length of P, "#", P, "#", length of N, "#", N, S   (an offer; S is the size in bytes)
//   "/RECVFILE" status, K, length of N, "$", N, P                     (0: not taken, 1: received)
// K is the kind digit, P the path on the offering machine, N the offered name. Lengths are decimal byte
// counts. P and N travel as bytes and come back unchanged: the offering peer knows its file by them.
namespace FileOfferCodec {

struct Offer {
    char kind = '1';
    QByteArray path;
    QByteArray name;
    qint64 size = 0;
    bool operator==(const Offer&) const = default;
};

struct Report {
    char status = '1'; // any digit reads; only 0 and 1 mean something
    char kind = '1';
    QByteArray name;
    QByteArray path;
    bool operator==(const Report&) const = default;
};

// The content after the command word, as the dispatcher hands it over. No value when a digit is missing, a
// length is missing, lies about what follows or is written with leading zeros, a separator is missing, or
// the size is empty, not all digits or past the largest 64-bit number.
std::optional<Offer> ParseOffer(const QByteArray& content);
std::optional<Report> ParseReport(const QByteArray& content);
// The same from the whole payload ("COMD/SENDFILE..." / "COMD/RECVFILE...").
std::optional<Offer> ParseOfferPayload(const QByteArray& payload);
std::optional<Report> ParseReportPayload(const QByteArray& payload);

// Whole payloads. kind and status must be digits, size not negative.
QByteArray BuildOffer(const Offer& offer);
QByteArray BuildReport(const Report& report);

// One length-counted field from pos: the longest run of digits is the length; as many characters as the
// length has digits are skipped, then the separator, then the field. On success pos is past the field.
std::optional<QByteArray> TakeCountedField(const QByteArray& data, qsizetype& pos, char separator);

} // namespace FileOfferCodec
