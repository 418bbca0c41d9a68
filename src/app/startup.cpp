#include "app/startup.h"

#include <QDir>
#include <QFile>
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
    if (QFile::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFile::exists(path);
    const QByteArray root = "<VelkChat></VelkChat>";
    return file.write(root) == root.size();
}

QString ReadPortPair(const QString& programFolder) {
    pugi::xml_document doc;
    const QByteArray path = QFile::encodeName(programFolder + QLatin1String(kSettingsFileName));
    doc.load_file(path.constData());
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
