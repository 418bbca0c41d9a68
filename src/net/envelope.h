#pragma once

#include <QByteArray>
#include <QtGlobal>

// The two layers every datagram passes: a byte scrambler with a running 16-bit key, then a sealed envelope
// (Blowfish CFB-8 under a key derived per datagram from two random salts and a shared key text), which turns
// the bytes into printable ASCII. All functions work on raw bytes; nothing is converted or kept between
// calls.

// Every peer must use the same value in both directions, or nobody understands anybody.
inline constexpr quint16 kScrambleInitialValue = 0xC35A;

// Output byte = input XOR high byte of k; k then absorbs the scrambled byte in both directions.
QByteArray Scramble(const QByteArray& text, quint16 initialValue = kScrambleInitialValue);
QByteArray Unscramble(const QByteArray& text, quint16 initialValue = kScrambleInitialValue);

// SHA-1 of the bytes as 40 upper-case hexadecimal digits.
QByteArray Sha1Hex(const QByteArray& text);

// The first n digits of Sha1Hex of a random number below 987654321 written in decimal (n is clamped to
// 0..40).
QByteArray RandomSalt(int n);

// salt 1 (8 hex digits) + Base64 of the ciphertext + salt 2 (8 hex digits), with two fresh salts.
QByteArray SealEnvelope(const QByteArray& plaintext, const QByteArray& keyText);
// The same with given salts, so an envelope can be rebuilt exactly.
QByteArray SealEnvelopeWithSalts(const QByteArray& plaintext, const QByteArray& keyText,
                                 const QByteArray& salt1, const QByteArray& salt2);

// Never fails: a wrong key, damaged or foreign text gives garbage of about the plaintext's length.
QByteArray OpenEnvelope(const QByteArray& envelope, const QByteArray& keyText);

// The envelope's cipher without salts (the key is the SHA-1 of the key text alone), as Base64: for values
// kept in the settings rather than sent.
QByteArray CipherText(const QByteArray& plaintext, const QByteArray& keyText);
QByteArray DecipherText(const QByteArray& base64, const QByteArray& keyText);

namespace EnvelopeInternal {

// One Blowfish block (8 bytes) under a key of 1 to 56 bytes; empty when the sizes are wrong.
QByteArray BlowfishEncryptBlock(const QByteArray& key, const QByteArray& block);

// Whole groups of four only; a trailing partial group is ignored, "=" in the last two places of a group
// shortens it, and characters outside the alphabet count as 0.
QByteArray DecodeBase64Lax(const QByteArray& text);

} // namespace EnvelopeInternal
