/*
 * Turns INI bytes into an UpdateDescription in one pass over the lines. Parse remembers whether it
 * is inside the version section, strips quotes from each value, and checks the build and digest
 * with ReadInteger and IsHexDigest. Bad input leaves defaults in place and is not reported as an
 * error.
 */
#include "services/updatedescription.h"

#include <QStringDecoder>
#include <QStringList>
#include <limits>

namespace {

QString Unquoted(QString value) {
    value = value.trimmed();
    // Removes one matching pair only: '1.2' in quotes becomes 1.2, while a lone or mismatched
    // quote stays. The size check keeps a single quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

bool IsHexDigest(const QString& text) {
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        // ASCII only: other scripts' digits count as digits to QChar.
        if (c.unicode() > 0x7F || (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')))
            return false;
    return true;
}

} // namespace

int UpdateDescription::ReadInteger(const QString& text, int fallback) {
    QString number = text.trimmed();
    bool negative = false;
    // The sign comes before the base prefix: "-$1F" is read as hex 1F and returns -31.
    if (number.startsWith(u'-') || number.startsWith(u'+')) {
        negative = number.startsWith(u'-');
        number.remove(0, 1);
    }
    int base = 10;
    if (number.startsWith(u'$')) {
        base = 16;
        number.remove(0, 1);
    } else if (number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        number.remove(0, 2);
    }
    // Only digits: no blanks or signs inside.
    for (const QChar c : number)
        if (!(base == 10 ? c.isDigit() : c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f')) ||
            c.unicode() > 0x7F)
            return fallback;
    bool ok = false;
    // Read as 64 bits so the range can be checked after negation: "-2147483648" is accepted,
    // "2147483648" gives the fallback.
    const qlonglong value = number.toLongLong(&ok, base);
    if (!ok || number.isEmpty())
        return fallback;
    const qlonglong signedValue = negative ? -value : value;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return fallback;
    return int(signedValue);
}

UpdateDescription UpdateDescription::Parse(const QByteArray& ini) {
    UpdateDescription description;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(ini);
    bool inSection = false;
    bool haveVersion = false, haveBuild = false, haveSha = false;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        // Also removes the carriage return of a CRLF line end.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // "[ Version ]" matches. Another header, or one with no closing bracket, ends the
            // section.
            const qsizetype close = line.indexOf(u']');
            inSection =
                close > 0 && line.mid(1, close - 1).trimmed().compare(u"version", Qt::CaseInsensitive) == 0;
            description.hasSection = description.hasSection || inSection;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QString value = Unquoted(line.mid(equals + 1).toString());
        if (!haveVersion && key.compare(u"new", Qt::CaseInsensitive) == 0) {
            haveVersion = true;
            description.version = value;
        } else if (!haveBuild && key.compare(u"Build", Qt::CaseInsensitive) == 0) {
            haveBuild = true;
            description.build = ReadInteger(value, 0);
        } else if (!haveSha && key.compare(u"SHA256", Qt::CaseInsensitive) == 0) {
            // Set even when the value is unusable: after "SHA256=abc" a later valid digest is
            // ignored and sha256 stays empty.
            haveSha = true;
            if (IsHexDigest(value))
                description.sha256 = value.toLower().toLatin1();
        }
    }
    return description;
}
