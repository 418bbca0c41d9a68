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
