#include "ui/avatarpixmaps.h"

#include "services/avatars.h"

AvatarPixmaps::AvatarPixmaps(Avatars& avatars, QObject* parent) : QObject(parent), m_avatars(avatars) {
    connect(&m_avatars, &Avatars::avatarChanged, this, [this] {
        // One user's entries would do; a change is rare enough to start again.
        m_cache.clear();
        Q_EMIT changed();
    });
}

QPixmap AvatarPixmaps::Pixmap(const QString& nick, const QString& computer, int side) {
    const QString path = m_avatars.AvatarPath(nick, computer, true);
    if (path.isEmpty())
        return {};
    const QString key = QString::number(side) + QLatin1Char('\n') + path;
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;
    if (m_cache.size() >= kMaxEntries)
        m_cache.clear();
    // A file that cannot be read is remembered as missing, so it is not read again on every paint.
    const QPixmap pixmap = QPixmap::fromImage(Avatars::Load(path, side));
    m_cache.insert(key, pixmap);
    return pixmap;
}
