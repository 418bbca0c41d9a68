#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The three fields of one pop-up message as the mailslot carries them: sender NUL recipient NUL text. The
// text is written without a NUL; a reader ends it at the datagram's end or at a NUL, whichever comes first.
class MessengerMessage {
public:
    // What a reader takes; a longer datagram is read as empty.
    static constexpr int kMaxDatagram = 65532;
    // The send window's limit in Messenger mode, in characters.
    static constexpr int kMaxTextLength = 128;

    QString sender;
    QString recipient;
    QString text;

    // The bytes as written: no character set conversion, so the texts go as UTF-8.
    QByteArray Build() const;
    // nullopt for a datagram without both separators or past kMaxDatagram.
    static std::optional<MessengerMessage> Parse(const QByteArray& bytes);
    // One field read: UTF-8 when the bytes are valid UTF-8 (other copies of this program, plain ASCII),
    // otherwise the Central European OEM code page 852 that Windows machines of this network write.
    static QString DecodeField(const QByteArray& bytes);
    // The text cut to kMaxTextLength characters, never inside a surrogate pair or a CR LF.
    static QString Limited(const QString& text);
};
