#include "net/frame.h"

#include "services/velkutils.h"

#include <QStringList>
#include <algorithm>

QByteArray CountedField(const QByteArray& text) {
    return QByteArray::number(text.size()) + '%' + text + '%';
}

QByteArray BuildFrame(const Frame& frame) {
    return CountedField(frame.nick) + CountedField(frame.computer) + CountedField(frame.logon) +
           frame.payload;
}

namespace {

// One counted field from the front of rest. The digit count comes from the value, so lengths with leading
// zeros shift the field; that is how every peer reads it.
QByteArray TakeCountedField(QByteArray& rest) {
    qsizetype n = 0;
    qsizetype i = 0;
    qsizetype significant = 0; // digits after the leading zeros: the digit count of the value
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        if (significant > 0 || rest[i] != '0')
            ++significant;
        // Anything longer than the text reads the rest; clamping keeps the arithmetic small.
        n = std::min<qsizetype>(n * 10 + (rest[i] - '0'), rest.size() + 1);
        ++i;
    }
    const qsizetype digits = significant == 0 ? 1 : significant;
    const QByteArray field = rest.mid(digits + 1, n);
    rest = n + digits + 2 >= rest.size() ? QByteArray() : rest.mid(n + digits + 2);
    return field;
}

} // namespace

Frame ParseFrame(const QByteArray& text) {
    Frame frame;
    QByteArray rest = text;
    frame.nick = TakeCountedField(rest);
    frame.computer = TakeCountedField(rest);
    frame.logon = TakeCountedField(rest);
    frame.payload = rest;
    return frame;
}

QString CleanName(const QString& name) {
    QString clean = name;
    for (QChar& c : clean) {
        switch (c.unicode()) {
        case ',':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '<':
        case '>':
        case '*':
        case ':':
        case '"':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    static const QStringList kTags = {
        QStringLiteral("[B]"),     QStringLiteral("[I]"),   QStringLiteral("[U]"), QStringLiteral("[URL]"),
        QStringLiteral("[QUOTE]"), QStringLiteral("[IMG]"), QStringLiteral("[HR]")};
    for (const QString& tag : kTags)
        clean.remove(tag, Qt::CaseInsensitive);
    return clean;
}

QString ReceivedName(const QByteArray& bytes) {
    QString name = QString::fromUtf8(VelkUtils::CutUtf8(bytes, kMaxNameBytes));
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    return CleanName(name);
}
