// Feeds arbitrary bytes to the settings document as its file, then reads, writes and saves keys of every
// kind.
#include "app/clock.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// A memory-backed folder when there is one: every save is flushed to disk.
QString SaveFolder() {
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/velk-settings-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/velk-settings-fuzz-XXXXXX"));
    return dir.path();
}

QByteArray Reserialised(const Clock& clock, const QByteArray& xml) {
    Settings settings(clock);
    if (!settings.LoadXml(xml))
        std::abort(); // the document's own output must always load
    return settings.ToXml();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ManualClock clock;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first bytes double as a user name, so names with quotes, slashes and NULs meet the path code.
    const QString name = QString::fromUtf8(bytes.left(24));

    Settings settings(clock);
    settings.SetModeMessageProvider([] { return QStringLiteral("away"); });
    const QString path = SaveFolder() + QStringLiteral("/VELKOptions.xml");
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    settings.Load(path);
    // A file that could not be read was moved aside to a name of its own: gone again, or they pile up.
    if (!settings.MovedAsidePath().isEmpty())
        QFile::remove(settings.MovedAsidePath());

    settings.GetSetting(1000);
    settings.GetInt(2400);
    settings.GetBool(1103);
    settings.GetList(1602);
    settings.GetSetting(1007);
    settings.GetSetting(1008);
    settings.GetSetting(1011);
    settings.GetSetting(3000, name);
    settings.GetBool(1005, name);
    settings.GetSetting(1002, QStringLiteral("3"));
    settings.SetSetting(1007, QStringLiteral("one\ntwo\r\nthree"));
    settings.SetSetting(1006, true, name);
    settings.SetSetting(3000, name, name);
    settings.SetList(2402, {name, QStringLiteral("10.0.0.255")});
    settings.SetSetting(1100, 3);
    if (settings.GetSetting(3000, name) != (name.isEmpty() ? settings.GetSetting(1111) : name) &&
        !name.contains(QChar(0)) && !name.contains(QLatin1Char('\n')))
        std::abort(); // a value set under a name must read back under that name
    if (settings.GetSetting(1007) != QStringLiteral("one\r\ntwo\r\nthree"))
        std::abort();

    settings.SaveSettings();

    // From the second write on, loading and writing again changes nothing.
    const QByteArray once = Reserialised(clock, settings.ToXml());
    if (Reserialised(clock, once) != once)
        std::abort();
    return 0;
}
