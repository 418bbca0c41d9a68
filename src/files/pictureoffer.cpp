#include "files/pictureoffer.h"

#include "files/fileoffers.h"
#include "files/outbox.h"
#include "presence/tbasicuserdata.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr int kJpegQuality = 100;

// JPEG has no transparency: transparent parts are shown on white rather than on whatever colour the
// invisible pixels happen to hold.
QImage Opaque(const QImage& picture) {
    if (!picture.hasAlphaChannel())
        return picture;
    QImage flat = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < flat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            const auto blend = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha)) / 255; };
            line[x] = qRgb(blend(qRed(pixel)), blend(qGreen(pixel)), blend(qBlue(pixel)));
        }
    }
    return flat.convertToFormat(QImage::Format_RGB32);
}

} // namespace

PictureOffer::PictureOffer(FileOffers& offers, const Outbox& outbox, std::function<QString()> ownNick,
                           const QString& programDir)
    : m_offers(offers), m_outbox(outbox), m_ownNick(std::move(ownNick)), m_programDir(programDir) {}

std::optional<QString> PictureOffer::NextPath() const {
    // A receipt deletes the file but may leave its outbox entry: that name still reaches the earlier
    // recipient, who could fetch the new picture or delete it with another report.
    const std::vector<OutboxEntry> offered = m_outbox.Entries();
    return FileOffers::TemporaryPicturePath(m_programDir, [&offered](const QString& path) {
        return QFileInfo::exists(path) ||
               std::any_of(offered.begin(), offered.end(),
                           [&path](const OutboxEntry& e) { return e.path == path; });
    });
}

bool PictureOffer::WriteJpeg(const QImage& picture, const QString& path) {
    // Written beside the target and renamed at the end: a failed write leaves nothing behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(Opaque(picture))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool PictureOffer::SendScreen1Click(const QImage& picture, const TBasicUserData* user) {
    if (picture.isNull() || !user || user->isGroup)
        return false;
    QDir(m_programDir).mkpath(QStringLiteral("Temp"));
    const std::optional<QString> path = NextPath();
    if (!path || !WriteJpeg(picture, *path))
        return false;
    const QString nick = m_ownNick ? m_ownNick() : QString();
    if (m_offers.SendFileOffer({user}, QStringLiteral("Picture") + nick + QStringLiteral(".jpg"), *path))
        return true;
    QFile::remove(*path);
    return false;
}
