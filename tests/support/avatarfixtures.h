#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// Pictures as a peer would send them, and damaged ones.
namespace AvatarFixtures {

inline QImage Picture(int width, int height, QRgb colour = qRgb(200, 90, 40)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return image;
}

inline QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

inline QByteArray Jpeg(int width = 150, int height = 150, QRgb colour = qRgb(200, 90, 40)) {
    return Encoded(Picture(width, height, colour), "jpeg");
}

// A small JPEG whose frame header claims width x height.
inline QByteArray JpegClaiming(quint16 width, quint16 height) {
    QByteArray bytes = Jpeg(16, 16);
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}

} // namespace AvatarFixtures
