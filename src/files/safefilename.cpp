/*
 * Turns text received from a peer into one local file name, and finds an unused variant of a path.
 * Plain works on whole code points: it replaces unwanted ones, strips the ends, cuts to kMaxBytes
 * and last of all falls back, in that order. FreeName is separate and does not look at the disk
 * itself; it learns which paths are taken through the callback exists.
 */
#include "files/safefilename.h"

#include <QList>

namespace SafeFileName {

namespace {

// An extension longer than this is not worth keeping when the name must be cut.
constexpr int kMaxKeptExtensionBytes = 32;

int Utf8Bytes(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

bool Replaced(char32_t cp) {
    if (cp == '/' || cp == '\\' || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return true;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // bidirectional overrides would disguise the extension
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

int Utf8Size(const QString& text) {
    int bytes = 0;
    for (const char32_t cp : text.toUcs4())
        bytes += Utf8Bytes(cp);
    return bytes;
}

// The longest start of text within maxBytes, never splitting a character.
QString CutToBytes(const QString& text, int maxBytes) {
    const QList<uint> points = text.toUcs4();
    int bytes = 0;
    qsizetype count = 0;
    for (const uint cp : points) {
        // Counted before the test, so a character that would cross the limit is left out whole:
        // "aé" cut to 2 bytes gives "a", as é needs 2 more.
        bytes += Utf8Bytes(cp);
        if (bytes > maxBytes)
            break;
        ++count;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), count);
}

// Dots and blanks may alternate, as in ". .x", so one loop removes both; trimming alone would stop
// at the first dot.
QString StripLeading(QString text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u'.' || text[start].isSpace()))
        ++start;
    return text.mid(start);
}

} // namespace

QString Plain(const QString& received, const QString& fallback) {
    QString name;
    name.reserve(received.size());
    for (const char32_t cp : received.toUcs4()) {
        if (Replaced(cp))
            name += u'_';
        else
            name += QString::fromUcs4(&cp, 1);
    }
    name = StripLeading(name.trimmed());
    if (Utf8Size(name) > kMaxBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        const int extensionBytes = Utf8Size(extension);
        // The extension's bytes come off the budget first: 300 letters and ".txt" leave 200 - 4 =
        // 196 for the base. Blanks bared by the cut are trimmed.
        if (!extension.isEmpty() && extensionBytes <= kMaxKeptExtensionBytes)
            name = CutToBytes(name.left(dot), kMaxBytes - extensionBytes).trimmed() + extension;
        else
            name = CutToBytes(name, kMaxBytes).trimmed();
    }
    return name.isEmpty() ? fallback : name;
}

QString Plain(const QByteArray& received, const QString& fallback) {
    return Plain(QString::fromUtf8(received), fallback);
}

std::optional<QString> FreeName(const QString& path, const std::function<bool(const QString&)>& exists) {
    if (!exists(path))
        return path;
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that starts the name begins no extension.
    const qsizetype split = dot > nameStart ? dot : path.size();
    // For "/d/a.txt" base is "/d/a" and the first candidate "/d/a(2).txt". In "/a.b/file" the dot
    // lies before the name, so the suffix goes at the very end.
    const QString base = path.left(split);
    const QString extension = path.mid(split);
    for (int n = 2; n < kMaxFreeNameTries + 2; ++n) {
        const QString candidate = base + u'(' + QString::number(n) + u')' + extension;
        if (!exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace SafeFileName
