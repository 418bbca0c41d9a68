/*
 * Collects facts about the machine and formats them, together with sizes and channel lists, as
 * short texts. The operating system, processor, memory and hardware address functions come in
 * pairs: one overload reads the system's source, the other only parses the text it is given. A
 * source that cannot be read arrives as empty text, and the parsers then fall back to empty or
 * zero parts instead of failing. Nothing but compiled patterns is kept between calls, so the
 * functions can be called in any order.
 */
#include "services/velkutils.h"

#include "app/version.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace VelkUtils {

QByteArray CutUtf8(const QByteArray& text, int maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte that would be dropped; it exists because the text is longer than
    // maxBytes. For "aé" (3 bytes) and a limit of 2, text[2] is a continuation byte, so end drops
    // to 1 and "a" remains.
    qsizetype end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

QString ComputerName() {
    // The zeroed buffer and the byte held back keep the name terminated even when gethostname cuts
    // it without writing a terminator.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromUtf8(CutUtf8(QByteArray(buffer), kNameBytes));
}

QString LogonName() {
    // getpwuid_r places the strings of entry in this buffer, so the name is copied out before the
    // buffer goes. An unknown user gives return value 0 with a null result, which is why both are
    // tested.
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
    // Files under /proc report a size of 0, so the read is bounded by a fixed 1 MiB and not by the
    // file's size.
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
        // The multiline anchors tie the key to the start of a line, so NAME does not match inside
        // PRETTY_NAME. The quotes around the value are optional, and a missing key gives an empty
        // text.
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
    // Groups that did not take part are empty and count as "0": "6.1" gives 6, 1 and 0. The same
    // happens to all three when the kernel release is unknown.
    const auto number = [&m](int n) { return m.captured(n).isEmpty() ? QStringLiteral("0") : m.captured(n); };
    return product + QLatin1Char(' ') + number(1) + QLatin1Char('.') + number(2) + QLatin1Char(' ') +
           number(3) + QLatin1Char(' ') + m.captured(4).left(128);
}

QString CpuText() {
    return CpuText(QString::fromUtf8(ReadSystemFile("/proc/cpuinfo")));
}

namespace {

// The value of the first "key : value" line of a /proc text.
QString ProcValue(const QString& text, const char* key) {
    // match() stops at the first hit, so in /proc/cpuinfo the first processor listed speaks for
    // all of them.
    const QRegularExpression line(
        QStringLiteral("^%1\\s*:\\s*(.*)$").arg(QRegularExpression::escape(QLatin1String(key))),
        QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}

} // namespace

QString CpuText(const QString& cpuinfo) {
    QString name = ProcValue(cpuinfo, "model name");
    if (name.isEmpty())
        name = ProcValue(cpuinfo, "vendor_id");
    if (name.isEmpty())
        name = ProcValue(cpuinfo, "cpu family");
    bool ok = false;
    // Without a readable clock ok stays false and the text ends in " ~0 MHz".
    const double clock = ProcValue(cpuinfo, "cpu MHz").toDouble(&ok);
    return name + QStringLiteral(" ~") + QString::number(ok ? RoundClock(clock) : 0) + QStringLiteral(" MHz");
}

qint64 RoundClock(double mhz) {
    // The negated test also catches NaN, which compares false with everything; the upper bound
    // keeps infinity and huge values away from llround.
    if (!(mhz > 0) || mhz > 1e9)
        return 0;
    const auto whole = qint64(std::llround(mhz));
    const qint64 hundreds = whole - whole % 100;
    const qint64 rest = whole % 100;
    static constexpr int kSteps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
    // The strict comparison lets the lower step win a tie: 2095 has rest 95, equally far from 90
    // and 100, and becomes 2090.
    qint64 best = 0;
    for (const int step : kSteps)
        if (std::llabs(rest - step) < std::llabs(rest - best))
            best = step;
    return hundreds + best;
}

QString MemoryText() {
    return MemoryText(QString::fromUtf8(ReadSystemFile("/proc/meminfo")));
}

QString MemoryText(const QString& meminfo) {
    // Takes the number before the unit and rounds up, so 1025 kB becomes 2. A missing key gives
    // nullopt, not 0, so that MemFree steps in only when MemAvailable is absent or unreadable, not
    // when it is really 0.
    const auto mib = [&meminfo](const char* key) -> std::optional<qint64> {
        bool ok = false;
        const qint64 kib = ProcValue(meminfo, key).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
        if (!ok || kib < 0)
            return std::nullopt;
        return (kib + 1023) / 1024;
    };
    const std::optional<qint64> total = mib("MemTotal");
    std::optional<qint64> free = mib("MemAvailable");
    if (!free)
        free = mib("MemFree");
    return QString::number(total.value_or(0)) + QStringLiteral("MB total  ") +
           QString::number(free.value_or(0)) + QStringLiteral("MB free");
}

QString SizeText(qint64 bytes, int decimals, const QLocale& locale) {
    static constexpr struct {
        qint64 unit;
        const char* suffix;
    } kUnits[] = {{qint64(1) << 30, " GB"}, {qint64(1) << 20, " MB"}, {1024, " KB"}};
    // The units run from large to small and the first that fits at least once is used: 1536 bytes
    // fail GB and MB, then give 1.5 KB with one decimal.
    for (const auto& u : kUnits)
        if (bytes / u.unit >= 1)
            return locale.toString(double(bytes) / double(u.unit), 'f', decimals) + QLatin1String(u.suffix);
    return bytes > 0 ? QString::number(bytes) + QStringLiteral(" Bytes") : QString();
}

QString ChannelListText(const QString& mainCaption, const QStringList& channels, bool showActiveChannels,
                        bool disableMain) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // The two switches are independent; with the main channel off and the others hidden the text
    // is empty.
    if (!disableMain)
        text += mainCaption + crlf;
    if (showActiveChannels)
        for (const QString& channel : channels)
            text += channel + crlf;
    return text;
}

QString RemoteMacAddress(const QString& ip) {
    const QHostAddress address(ip.trimmed());
    // The neighbour table read below holds IPv4 entries only; text that is no address also ends
    // here.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    // Our own address is not in the neighbour table; its adapter is one of ours.
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            if (entry.ip() == address) {
                const QString mac = nic.hardwareAddress().toLower();
                // The loopback interface has an all-zero hardware address, which counts as
                // unknown.
                return mac == QStringLiteral("00:00:00:00:00:00") ? QString() : mac;
            }
    return RemoteMacAddress(ip, QString::fromUtf8(ReadSystemFile("/proc/net/arp")));
}

QString RemoteMacAddress(const QString& ip, const QString& arpTable) {
    static const QRegularExpression mac(QStringLiteral("^[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}$"));
    const QString wanted = ip.trimmed();
    if (wanted.isEmpty())
        return {};
    // "IP address  HW type  Flags  HW address  Mask  Device"; flags 0x0 is an entry still being resolved.
    for (const QStringView line : QStringView(arpTable).split(QLatin1Char('\n'))) {
        const QList<QStringView> columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The heading line drops out here too, since its first column is "IP".
        if (columns.size() < 4 || columns[0] != wanted)
            continue;
        bool ok = false;
        // Base 0 accepts the 0x prefix, so "0x2" reads as 2. A line that fails the checks below
        // does not end the search, as another device may hold a usable entry for the same address.
        const int flags = columns[2].toString().toInt(&ok, 0);
        const QString hw = columns[3].toString().toLower();
        if (ok && flags != 0 && mac.match(hw).hasMatch() && hw != QStringLiteral("00:00:00:00:00:00"))
            return hw;
    }
    return {};
}

QString VersionText() {
    return QLatin1String(Version::kVersion) + QStringLiteral(" Build ") + QLatin1String(Version::kBuild);
}

} // namespace VelkUtils
