#pragma once

#include <QString>
#include <functional>
#include <optional>

class FileOffers;
class Outbox;
class QImage;
struct TBasicUserData;

// A picture (the clipboard's) offered to one user: written as a JPEG under a fresh name in the program's
// Temp folder and offered as a temporary picture, which its recipient's report later deletes.
class PictureOffer {
public:
    PictureOffer(FileOffers& offers, const Outbox& outbox, std::function<QString()> ownNick,
                 const QString& programDir);

    // Offers picture to user. Nothing for a null picture or when user is no user entry (a group, none);
    // a picture that cannot be written is not offered and leaves no file. True when offered.
    bool SendScreen1Click(const QImage& picture, const TBasicUserData* user);

    // The next temporary picture's path, skipping names a file or an outbox entry still holds; none when
    // every name is taken.
    std::optional<QString> NextPath() const;

    // Writes picture to path as a baseline JPEG of the highest quality: the whole file or nothing.
    static bool WriteJpeg(const QImage& picture, const QString& path);

private:
    FileOffers& m_offers;
    const Outbox& m_outbox;
    std::function<QString()> m_ownNick;
    QString m_programDir;
};
