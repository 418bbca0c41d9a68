/*
 * Turns bytes into avatar images within given limits, shrinks them and writes them as JPEG.
 * DecodeJpeg takes JPEG data only and checks its markers first, while DecodeLocal takes whatever
 * format Qt recognises. Both compare the size the reader reports with the limits before asking for
 * pixels.
 */
#include "services/avatarpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace AvatarPicture {

namespace {

// Start-of-scan markers. Inside entropy-coded data a 0xFF byte is always followed by 0x00 or a restart
// marker, so every FF DA is a real scan.
int CountScans(const QByteArray& bytes) {
    int scans = 0;
    for (qsizetype i = bytes.indexOf("\xff\xda"); i >= 0; i = bytes.indexOf("\xff\xda", i + 2))
        ++scans;
    return scans;
}

} // namespace

std::optional<QImage> DecodeJpeg(const QByteArray& bytes, const Limits& limits) {
    // Start of image at the front and end of image at the back: a cut picture would decode as grey.
    if (bytes.size() < 4 || bytes.size() > limits.bytes || !bytes.startsWith("\xff\xd8\xff") ||
        !bytes.endsWith("\xff\xd9"))
        return std::nullopt;
    const int scans = CountScans(bytes);
    // A progressive JPEG may hold many scans, each adding decoding work, so a small file could
    // otherwise cost a lot of time.
    if (scans < 1 || scans > limits.scans)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        return std::nullopt;
    // Asked before read(), so a few bytes announcing a huge picture are refused before its pixels
    // are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > limits.side || size.height() > limits.side)
        return std::nullopt;
    QImage image;
    // The limits were checked against the announced size, so the decoded picture must have that
    // same size.
    if (!reader.read(&image) || image.isNull() || image.size() != size)
        return std::nullopt;
    return image;
}

std::optional<QImage> DecodeLocal(const QByteArray& bytes, const Limits& limits) {
    if (bytes.isEmpty() || bytes.size() > limits.bytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A format that can't tell its size before decoding gives an invalid one and is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > limits.side || size.height() > limits.side)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

// Only shrinks, keeping the proportions: 400 x 200 with side 100 becomes 100 x 50.
QImage FitInto(const QImage& image, int side) {
    if (image.isNull() || (image.width() <= side && image.height() <= side))
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray EncodeJpeg(const QImage& image, qsizetype maxBytes) {
    if (image.isNull())
        return {};
    // JPEG has no transparency: a transparent corner becomes white, not black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // ARGB32 keeps colours not yet multiplied by alpha; premultiplied ones would have it
        // applied twice below.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        opaque = QImage(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const int a = qAlpha(in[x]);
                // Blends over white: alpha 0 gives 255, alpha 255 keeps c, and black at alpha 128
                // gives 127.
                const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                out[x] = qRgb(mix(qRed(in[x])), mix(qGreen(in[x])), mix(qBlue(in[x])));
            }
        }
    }
    QByteArray bytes;
    // Stops at the first quality that fits maxBytes; if none does, the attempt at 20 is returned
    // as it is.
    for (const int quality : {90, 80, 65, 50, 35, 20}) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(opaque))
            return {};
        if (bytes.size() <= maxBytes)
            break;
    }
    return bytes;
}

} // namespace AvatarPicture
