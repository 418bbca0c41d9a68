#include "services/velkutils.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace VelkUtils {

QByteArray CutUtf8(const QByteArray& text, int maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    qsizetype end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

QString ComputerName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromUtf8(CutUtf8(QByteArray(buffer), kNameBytes));
}

QString LogonName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    QByteArray name;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        name = result->pw_name;
    return QString::fromUtf8(CutUtf8(name, kNameBytes));
}

} // namespace VelkUtils
