/*
 * Turns icon names into QIcon objects through one cache shared by the whole process: the public
 * calls check their arguments and build a name, and Load finds or reads the picture. The pictures
 * for chat text go round Load and keep a second cache of QImage objects. Neither cache has a lock,
 * so calls belong on the GUI thread.
 */
#include "ui/velkicons.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>

#include <array>

namespace {

QHash<QString, QIcon>& IconCache() {
    static QHash<QString, QIcon> cache;
    // The initialiser of a local static runs once, so the clean-up is registered with the first
    // icon, not with each call.
    [[maybe_unused]] static const bool cleanupRegistered = [] {
        // Pixmaps must go before the application object does.
        qAddPostRoutine([] { IconCache().clear(); });
        return true;
    }();
    return cache;
}

QIcon Load(const QString& name) {
    QHash<QString, QIcon>& cache = IconCache();
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QPixmap pixmap(QStringLiteral(":/icons/%1.png").arg(name));
    QIcon icon = pixmap.isNull() ? QIcon() : QIcon(pixmap);
    // A missing file is stored as a null icon, so it is looked up once.
    cache.insert(name, icon);
    return icon;
}

} // namespace

QIcon VelkIcons::Mode(int imageState) {
    if (imageState < 0 || imageState > 5)
        return {};
    return Load(QStringLiteral("mode%1").arg(imageState));
}

QIcon VelkIcons::Overlay(bool filtered, int ignoreState) {
    if (filtered)
        return Load(QStringLiteral("overlay-filter"));
    if (ignoreState == 0 || ignoreState == 1)
        return Load(QStringLiteral("overlay-ignore%1").arg(ignoreState));
    return {};
}

QIcon VelkIcons::Named(const char* name) {
    if (name == nullptr || *name == '\0')
        return {};
    return Load(QString::fromLatin1(name));
}

namespace {
// Set 0 keeps the plain names ("tray", "tray-anim1"); set k the names "trayk", "trayk-anim1".
QString TraySetName(int iconSet) {
    return iconSet >= 1 && iconSet <= 4 ? QStringLiteral("tray%1").arg(iconSet) : QStringLiteral("tray");
}
} // namespace

QList<QIcon> VelkIcons::TrayFrames(int iconSet) {
    QList<QIcon> frames;
    // Set 2 gives "tray2-anim1" to "tray2-anim4"; a missing frame stays in the list as a null
    // icon.
    for (int i = 1; i <= 4; ++i)
        frames.append(Load(TraySetName(iconSet) + QStringLiteral("-anim%1").arg(i)));
    return frames;
}

QIcon VelkIcons::TrayIcon(int iconSet) {
    return Load(TraySetName(iconSet));
}

QImage VelkIcons::BuiltInPicture(const QString& src) {
    // Only these fixed names map to pictures: the source comes from chat text and must never name a file.
    static const std::array<const char*, 5> files = {"icon1-delete", "icon2-line", "icon3-copy",
                                                     "icon4-paste", "icon5-block"};
    static QHash<QString, QImage> images;
    // The length test comes first because at(5) needs a sixth character.
    if (src.size() != 6 || !src.startsWith(QLatin1String("#ICON")))
        return {};
    const char16_t digit = src.at(5).unicode();
    if (digit < u'1' || digit > u'5')
        return {};
    const int number = digit - u'0';
    auto found = images.constFind(src);
    if (found != images.constEnd())
        return *found;
    // "#ICON3" gives number 3, so files[2], "icon3-copy".
    const QImage image(QStringLiteral(":/icons/%1.png").arg(QLatin1String(files[number - 1])));
    images.insert(src, image);
    return image;
}
