#pragma once

#include <QByteArray>
#include <QString>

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
QString MemoryText();
QString VersionText();

} // namespace VelkUtils
