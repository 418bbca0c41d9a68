/*
 * Packs and unpacks the counted fields of payloads, and makes and checks the proof of a password
 * channel. TakeCounted cuts each field off the front of rest, so repeated calls read one field
 * after another.
 */
#include "chat/chataddress.h"

#include "net/envelope.h"
#include "net/frame.h"

QByteArray CountedName(const QByteArray& name) {
    return QByteArray::number(name.size()) + kSep + name;
}

std::optional<QByteArray> TakeCounted(QByteArray& rest) {
    qsizetype i = 0;
    qsizetype length = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        // Capping at every digit keeps a long run of digits from overflowing; a count beyond the
        // end takes what is left.
        length = std::min<qsizetype>(length * 10 + (rest[i] - '0'), rest.size());
        ++i;
    }
    if (i == 0)
        return std::nullopt;
    // The separator is skipped by position, whatever it is.
    const QByteArray field = rest.mid(i + 1, length);
    // From "3", a separator and "abcd", the field is "abc" and "d" stays in rest.
    rest = rest.mid(i + 1 + length);
    return field;
}

std::optional<ChatAddress> ParseChatAddress(const QByteArray& content) {
    if (content.isEmpty())
        return std::nullopt;
    ChatAddress address;
    address.kind = content[0];
    address.rest = content.mid(1);
    if (address.kind == '0' || address.kind == '1')
        return address;
    if (address.kind != '2' && address.kind != '3')
        return std::nullopt;
    // No channel anyone can open has a longer name.
    const std::optional<QByteArray> name = TakeCounted(address.rest);
    if (!name || name->size() > kMaxNameBytes)
        return std::nullopt;
    address.name = *name;
    return address;
}

QByteArray PasswordProof(const QByteArray& name, const QByteArray& password) {
    return kSep + SealEnvelope(name, password);
}

bool CheckPasswordProof(const QByteArray& rest, const QByteArray& name, const QByteArray& password) {
    // mid(1) drops the separator PasswordProof puts in front; an empty password never passes.
    return !password.isEmpty() && OpenEnvelope(rest.mid(1), password) == name;
}
