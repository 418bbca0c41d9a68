#include "chat/chataddress.h"

#include "net/envelope.h"

QByteArray CountedName(const QByteArray& name) {
    return QByteArray::number(name.size()) + kSep + name;
}

std::optional<ChatAddress> ParseChatAddress(const QByteArray& content) {
    if (content.isEmpty())
        return std::nullopt;
    ChatAddress address;
    address.kind = content[0];
    if (address.kind == '0' || address.kind == '1') {
        address.rest = content.mid(1);
        return address;
    }
    if (address.kind != '2' && address.kind != '3')
        return std::nullopt;
    qsizetype i = 1;
    qsizetype length = 0;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9') {
        length = std::min<qsizetype>(length * 10 + (content[i] - '0'), content.size());
        ++i;
    }
    if (i == 1)
        return std::nullopt;
    // The separator is skipped by position, whatever it is.
    address.name = content.mid(i + 1, length);
    address.rest = content.mid(i + 1 + length);
    return address;
}

QByteArray PasswordProof(const QByteArray& name, const QByteArray& password) {
    return kSep + SealEnvelope(name, password);
}

bool CheckPasswordProof(const QByteArray& rest, const QByteArray& name, const QByteArray& password) {
    return !password.isEmpty() && OpenEnvelope(rest.mid(1), password) == name;
}
