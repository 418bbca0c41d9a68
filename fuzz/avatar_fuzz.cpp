#include "app/clock.h"
#include "services/avatarpicture.h"
#include "services/avatars.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Whatever follows "COMD/INFO#": a picture is decoded only within the limits, and what decodes is no larger
// than they allow. The input's first two lines are also taken as a sender's nick and computer: the file of
// their picture is one visible name inside Avatars/.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The JPEG reader is a plugin: it needs an application object to be found.
    static int argc = 1;
    static char programName[] = "avatar_fuzz";
    static char* argv[] = {programName, nullptr};
    static QCoreApplication app(argc, argv);

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AvatarPicture::Limits limits;
    if (const std::optional<QImage> image = AvatarPicture::DecodeJpeg(input, limits)) {
        if (image->isNull() || image->width() > limits.side || image->height() > limits.side ||
            input.size() > limits.bytes)
            std::abort();
    }
    static ManualClock clock;
    static Settings settings(clock);
    static LocalIdentity local{QStringLiteral("me"), QStringLiteral("PC"), QStringLiteral("me")};
    static Avatars avatars(settings, local, QStringLiteral("/nonexistent/velk/"), {});
    const QList<QByteArray> lines = input.left(512).split('\n');
    const QString nick = QString::fromUtf8(lines.value(0));
    const QString computer = QString::fromUtf8(lines.value(1));
    const QString file = avatars.PeerFile(nick, computer);
    const QString name = file.mid(avatars.Folder().size());
    if (!file.startsWith(avatars.Folder()) || name.isEmpty() || name.startsWith(u'.') ||
        name.contains(u'/') || name == QStringLiteral("..") || !name.endsWith(QStringLiteral(".jpg")))
        std::abort();
    return 0;
}
