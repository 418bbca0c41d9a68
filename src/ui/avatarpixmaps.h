#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>

class Avatars;

// The avatars the windows draw, read once per user and size and dropped when that user's picture or
// switches change. What may be shown is the core's answer (AvatarPath with the check).
class AvatarPixmaps : public QObject {
    Q_OBJECT
public:
    // Past this many pictures the cache starts again: a list never shows more users than it holds.
    static constexpr int kMaxEntries = 4096;

    explicit AvatarPixmaps(Avatars& avatars, QObject* parent = nullptr);

    // The user's picture scaled to fit side (0: as stored); null when there is none to show.
    QPixmap Pixmap(const QString& nick, const QString& computer, int side);
    void Clear() { m_cache.clear(); }

Q_SIGNALS:
    // Something drawn from here may look different now.
    void changed();

private:
    Avatars& m_avatars;
    QHash<QString, QPixmap> m_cache;
};
