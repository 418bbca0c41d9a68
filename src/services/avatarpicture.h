#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// Avatar pictures as bytes: received ones are checked before anything is decoded, so a hostile picture can
// neither allocate much nor keep the one thread busy.
namespace AvatarPicture {

struct Limits {
    // A 150 x 150 avatar is a few KiB; datagrams cannot carry much more than 64 KiB anyway.
    qsizetype bytes = qsizetype(256) << 10;
    // Larger pictures are refused from their header, before a pixel is decoded.
    int side = 1024;
    // Each progressive scan is a pass over the whole picture; a few dozen are plenty.
    int scans = 64;
};

// The side a stored own picture fits in.
inline constexpr int kOwnSide = 150;
// Most bytes the own picture may take on the wire (sealed it roughly doubles).
inline constexpr qsizetype kMaxWireBytes = qsizetype(24) << 10;

// The picture when the bytes are one whole JPEG within the limits; nothing for anything else (other formats,
// truncated data, too large a header, too many scans).
std::optional<QImage> DecodeJpeg(const QByteArray& bytes, const Limits& limits = {});
// A picture the user chose from a file (any format Qt reads), refused past limits.side from its header.
std::optional<QImage> DecodeLocal(const QByteArray& bytes, const Limits& limits);
// The picture scaled down, proportions kept, to fit a side x side square; smaller ones stay as they are.
QImage FitInto(const QImage& image, int side);
// JPEG bytes of the picture, at the best quality that stays within maxBytes; empty for a null picture.
QByteArray EncodeJpeg(const QImage& image, qsizetype maxBytes = kMaxWireBytes);

} // namespace AvatarPicture
