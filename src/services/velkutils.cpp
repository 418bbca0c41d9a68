#include "services/velkutils.h"

#include "app/version.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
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

namespace {

// A small system file read whole; these are never large.
QByteArray ReadSystemFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

} // namespace

QString OsNameText() {
    utsname names{};
    const QString kernel = ::uname(&names) == 0 ? QString::fromUtf8(names.release) : QString();
    return OsNameText(QString::fromUtf8(ReadSystemFile("/etc/os-release")), kernel);
}

QString OsNameText(const QString& osRelease, const QString& kernelRelease) {
    const auto value = [&osRelease](const char* key) {
        const QRegularExpression line(QStringLiteral("^%1=\"?([^\"\n]*)\"?$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        return line.match(osRelease).captured(1).trimmed();
    };
    QString product = value("PRETTY_NAME");
    if (product.isEmpty())
        product = value("NAME");
    // "6.1.0-28-amd64": 6, 1 and 0 are the version numbers, "28-amd64" what the distribution added.
    static const QRegularExpression release(
        QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?[-.+_~]?(.*)$"));
    const QRegularExpressionMatch m = release.match(kernelRelease.trimmed());
    const auto number = [&m](int n) { return m.captured(n).isEmpty() ? QStringLiteral("0") : m.captured(n); };
    return product + QLatin1Char(' ') + number(1) + QLatin1Char('.') + number(2) + QLatin1Char(' ') +
           number(3) + QLatin1Char(' ') + m.captured(4).left(128);
}

QString CpuText() {
    const QString info = QString::fromUtf8(ReadSystemFile("/proc/cpuinfo"));
    static const QRegularExpression model(QStringLiteral("^model name\\s*:\\s*(.*)$"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression vendor(QStringLiteral("^vendor_id\\s*:\\s*(.*)$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression mhz(QStringLiteral("^cpu MHz\\s*:\\s*([0-9.]+)"),
                                        QRegularExpression::MultilineOption);
    QString name = model.match(info).captured(1).trimmed();
    if (name.isEmpty())
        name = vendor.match(info).captured(1).trimmed();
    const double clock = mhz.match(info).captured(1).toDouble();
    return name + QStringLiteral(" ~") + QString::number(qRound64(clock)) + QStringLiteral(" MHz");
}

QString MemoryText() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return {};
    const double unit = double(info.mem_unit) / (1024.0 * 1024.0);
    const auto total = qint64(std::ceil(double(info.totalram) * unit));
    const auto free = qint64(std::ceil(double(info.freeram) * unit));
    return QString::number(total) + QStringLiteral("MB total  ") + QString::number(free) +
           QStringLiteral("MB free");
}

QString VersionText() {
    return QLatin1String(Version::kVersion) + QStringLiteral(" Build ") + QLatin1String(Version::kBuild);
}

} // namespace VelkUtils
