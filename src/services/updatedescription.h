#pragma once

#include <QByteArray>
#include <QString>

// What the update endpoint publishes in its INI file, section [version]: the latest version's name
// ("new"), its build number ("Build") and the SHA-256 of the installer ("SHA256", 64 hex digits). Sections
// and keys match without regard to case; the first of several wins.
class UpdateDescription {
public:
    static constexpr char kNoVersion[] = "~~~err~~~";

    QString version = QLatin1String(kNoVersion);
    int build = 0;
    QByteArray sha256; // lower-case hex; empty when missing or not 64 hex digits
    bool hasSection = false;

    // Any bytes: what cannot be read keeps its default.
    static UpdateDescription Parse(const QByteArray& ini);
    // An INI integer: decimal with an optional sign, or hex after "$" or "0x"; the default when it is none
    // or does not fit.
    static int ReadInteger(const QString& text, int fallback);
};
