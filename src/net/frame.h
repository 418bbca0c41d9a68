#pragma once

#include <QByteArray>
#include <QString>

// The frame inside every datagram: three counted identity fields, then the payload.
// A counted field is the decimal byte length, "%", the bytes, "%".
struct Frame {
    QByteArray nick;
    QByteArray computer;
    QByteArray logon;
    QByteArray payload; // kind (four letters) and its content
};

QByteArray CountedField(const QByteArray& text);
QByteArray BuildFrame(const Frame& frame);

// Reads the three counted fields from the start of the text exactly as peers write them; what follows is the
// payload. Never fails: malformed input yields empty or nonsensical fields, which the dispatcher drops.
Frame ParseFrame(const QByteArray& text);

// Makes a received nick (and channel names) safe to show and to use as a key.
QString CleanName(const QString& name);

// Names a peer sends (nick, computer, logon, a new nick, a channel name) are at most this many bytes. Real
// ones are far shorter: a typed nick has 20 characters, a computer or logon name 15 bytes (64 for a Linux
// host name), a channel name 31 characters; every listed user keeps its names for as long as it is listed.
inline constexpr int kMaxNameBytes = 128;
// A mode message: typed in a one-line dialog, kept per user and shown in join and mode lines.
inline constexpr int kMaxModeMessageBytes = 1024;

// A name field as received: cut to kMaxNameBytes at a character boundary, control characters (line breaks
// among them) made "_", then CleanName, so a name never carries markup, a line break or a quote.
QString ReceivedName(const QByteArray& bytes);
