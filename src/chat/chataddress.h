#pragma once

#include <QByteArray>
#include <optional>

// Separator of counted fields inside payloads (the byte 128).
inline constexpr char kSep = char(0x80);

// The chat address at the start of a payload's content: which page it concerns.
struct ChatAddress {
    char kind = '0'; // '0' #Main, '1' private chat, '2' channel, '3' password channel
    QByteArray name; // channel name for kinds 2 and 3
    QByteArray rest; // what follows the address (for kind 3: separator and proof, per command)
};

// Decimal length, one separator, the bytes.
QByteArray CountedName(const QByteArray& name);
std::optional<ChatAddress> ParseChatAddress(const QByteArray& content);
// Takes one counted field from the front of rest; nullopt when rest does not start with a length.
std::optional<QByteArray> TakeCounted(QByteArray& rest);
// The proof of a password channel: one separator, then the channel name sealed with the password.
QByteArray PasswordProof(const QByteArray& name, const QByteArray& password);
bool CheckPasswordProof(const QByteArray& rest, const QByteArray& name, const QByteArray& password);
