#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace VelkUtils {

// Names travel in 16-byte buffers on the other peers' side: at most 15 bytes.
inline constexpr int kNameBytes = 15;

// The first maxBytes bytes of the UTF-8 text, cut before a character that would not fit whole.
QByteArray CutUtf8(const QByteArray& text, int maxBytes);

// The computer name and the logon name as the system reports them, cut to kNameBytes.
QString ComputerName();
QString LogonName();

// Texts of the information answer: operating system, processor, memory ("512MB total  133MB free") and
// version ("v1.0.0 Build 438").
QString OsNameText();
// The same from its sources: the os-release file's text and the kernel release ("6.1.0-28-amd64"). Product
// name (PRETTY_NAME, else NAME), " ", major "." minor, " ", build (the kernel's third number), " ", service
// pack (the rest of the kernel release, at most 128 characters).
QString OsNameText(const QString& osRelease, const QString& kernelRelease);
QString CpuText();
// The same from the text of /proc/cpuinfo: the brand string ("model name"), else the vendor, else the family;
// " ~", the clock in MHz rounded by RoundClock, " MHz".
QString CpuText(const QString& cpuinfo);
// A measured clock as a customary value: the MHz past the hundreds move to the nearest of 0, 20, 33, 50, 60,
// 66, 80, 90 and 100 (2096 -> 2100, 1466 -> 1466, 2410 -> 2400).
qint64 RoundClock(double mhz);
QString MemoryText();
// The same from the text of /proc/meminfo: total and available memory, each rounded up to whole MiB.
QString MemoryText(const QString& meminfo);
QString VersionText();

// A size for people: GB, MB or KB with the locale's separators and the given decimals, "n Bytes" below
// 1024, empty for 0 or less.
QString SizeText(qint64 bytes, int decimals, const QLocale& locale = QLocale());

// The channels a user is in, each line ending in CR LF: "#Main" (mainCaption) unless chat on it is off,
// then, when they may be shown, the open and password channels in page order.
QString ChannelListText(const QString& mainCaption, const QStringList& channels, bool showActiveChannels,
                        bool disableMain);

// The hardware address of the machine at an IPv4 address, "00:0c:29:3e:1a:05", from the kernel's neighbour
// table (or our own interface when the address is ours); empty when unknown.
QString RemoteMacAddress(const QString& ip);
// The same from the text of /proc/net/arp.
QString RemoteMacAddress(const QString& ip, const QString& arpTable);

} // namespace VelkUtils
