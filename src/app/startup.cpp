#include "app/startup.h"

#include "app/safefile.h"
#include "settings/settings.h"

#include <QDir>
#include <pugixml.hpp>

namespace Startup {

QString NormaliseProgramFolder(const QString& folder) {
    QString path = QDir(folder).absolutePath();
    QDir().mkpath(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool BootstrapSettingsFile(const QString& programFolder) {
    const QString path = programFolder + QLatin1String(kSettingsFileName);
    // Whatever is there (even a link or a pipe) is the settings loader's to judge.
    if (SafeFile::Exists(path))
        return true;
    return SafeFile::CreateNew(path, "<VelkChat></VelkChat>") || SafeFile::Exists(path);
}

QString ReadPortPair(const QString& programFolder) {
    pugi::xml_document doc;
    // A pipe or a device in the file's place must not hang the start; the ports then take their defaults.
    const SafeFile::ReadResult read =
        SafeFile::ReadRegular(programFolder + QLatin1String(kSettingsFileName), Settings::kMaxFileSize);
    if (read.status == SafeFile::ReadStatus::Ok)
        doc.load_buffer(read.data.constData(), static_cast<size_t>(read.data.size()));
    const pugi::xml_node connection = doc.document_element().child("Setings").child("Connection");
    const pugi::xml_node udp = connection.child("UDPPort");
    const pugi::xml_node tcp = connection.child("TCPPort");
    const QString udpText = udp ? QString::fromUtf8(udp.text().get()) : QStringLiteral("7550");
    const QString tcpText = tcp ? QString::fromUtf8(tcp.text().get()) : QStringLiteral("7551");
    // The texts are only a name here; a runaway value must not overflow the lock name.
    return udpText.trimmed().left(32) + QLatin1Char('_') + tcpText.trimmed().left(32);
}

QString InstanceLockName(const QString& portPair) {
    return QLatin1String(kLockPrefix) + portPair;
}

} // namespace Startup
