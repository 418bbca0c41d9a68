#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Names that arrive from the network (an offered file name, a sender's nick used as a sub-folder) become
// plain local file names here before they touch a path.
namespace SafeFileName {

// Longest result in UTF-8 bytes; leaves room below the usual 255 for a "(n)" of a free name.
inline constexpr int kMaxBytes = 200;
// Most "(n)" suffixes a free name tries before giving up.
inline constexpr int kMaxFreeNameTries = 10000;

// One plain name: separators and control or invisible format characters become "_", blanks around it and
// leading dots go (never hidden, never "." or ".."), a long name is cut at a character boundary keeping a
// short extension, and a name with nothing left is fallback. The result is never empty when fallback is not.
QString Plain(const QString& received, const QString& fallback = QStringLiteral("file"));
// The same from the bytes of a datagram, read as UTF-8.
QString Plain(const QByteArray& received, const QString& fallback = QStringLiteral("file"));

// path when nothing is there, else base + "(n)" + extension for the smallest n from 2 up that exists()
// denies; the extension is the last "." part of the file name. No value when all tries are taken.
std::optional<QString> FreeName(const QString& path, const std::function<bool(const QString&)>& exists);

} // namespace SafeFileName
