/*
 * Checks the avatar codec from both ends: which bytes are accepted as a JPEG, how a picture is
 * shrunk into a square, and that what the encoder writes fits the wire limit and is accepted by
 * the decoder again. Inputs come from the fixture helpers or from generators with fixed seeds, so
 * a failure repeats on the next run. Refusals show up as an empty optional from decoding and as
 * empty bytes from encoding.
 */
#include "services/avatarpicture.h"
#include "support/avatarfixtures.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace AvatarFixtures;

TEST(AvatarPicture, DecodesOnlyWholeJpegsWithinTheLimits) {
    QByteArray random(4000, Qt::Uninitialized);
    // The buffer starts uninitialised and is filled as 1000 words of four bytes, so its size has
    // to stay a multiple of four.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const QByteArray jpeg = Jpeg(150, 150);
    // The end marker is cut off here and put back after the loop, so the extra scans lie inside
    // the image and a missing end cannot be the reason for the refusal.
    QByteArray manyScans = jpeg.left(jpeg.size() - 2);
    // The explicit length of 10 matters: the segment holds zero bytes, and without it the array
    // would end after the first two.
    for (int i = 0; i < 70; ++i)
        manyScans += QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
    manyScans += "\xff\xd9";
    // The pair 1024x1024 and 1025x10 fixes the limit per side, not by area. The byte limit case
    // adds 307,200 zero bytes and still closes with an end marker.
    const struct {
        const char* name;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"150x150 jpeg", jpeg, true},
        {"1024x1024 jpeg", Jpeg(1024, 1024), true},
        {"1025x10 jpeg", Jpeg(1025, 10), false},
        {"png", Encoded(Picture(20, 20), "png"), false},
        {"random bytes", random, false},
        {"random bytes behind a jpeg start", QByteArray("\xff\xd8\xff") + random + "\xff\xd9", false},
        {"truncated jpeg", jpeg.left(jpeg.size() / 2), false},
        {"jpeg without its end marker", jpeg.left(jpeg.size() - 2), false},
        {"60000x60000 header", JpegClaiming(60000, 60000), false},
        {"60000x10 header", JpegClaiming(60000, 10), false},
        {"0x0 header", JpegClaiming(0, 0), false},
        {"too many scans", manyScans, false},
        {"past the byte limit", jpeg + QByteArray(300 << 10, '\0') + "\xff\xd9", false},
        {"empty", QByteArray(), false},
        {"end marker only", QByteArray("\xff\xd8\xff\xd9"), false},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> image = AvatarPicture::DecodeJpeg(c.bytes);
        EXPECT_EQ(image.has_value(), c.decodes) << c.name;
        if (image) {
            EXPECT_FALSE(image->isNull()) << c.name;
        }
    }
}

TEST(AvatarPicture, ProgressiveJpegsWithFewScansDecode) {
    const QByteArray progressive = Encoded(Picture(150, 100), "jpeg", true);
    const std::optional<QImage> image = AvatarPicture::DecodeJpeg(progressive);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(150, 100));
}

TEST(AvatarPicture, FitsIntoASquareKeepingProportions) {
    // Pictures only shrink. 100x400 scales by 150/400 to a width of 37.5, which is cut to 37;
    // 151x1 would get a height of 0.99, which is held at 1 so that the picture never becomes
    // empty.
    const struct {
        QSize in, out;
    } cases[] = {{{300, 150}, {150, 75}},
                 {{100, 400}, {37, 150}},
                 {{150, 150}, {150, 150}},
                 {{40, 20}, {40, 20}},
                 {{151, 1}, {150, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(AvatarPicture::FitInto(Picture(c.in.width(), c.in.height()), 150).size(), c.out)
            << c.in.width();
}

TEST(AvatarPicture, EncodesWithinTheWireLimitAndDecodesBack) {
    QImage noisy(150, 150, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            noisy.setPixel(x, y, rng.generate());
    // Noise hardly compresses, so it presses on the byte limit far harder than the plain fixture
    // picture does.
    for (const QImage& image : {Picture(150, 150), noisy}) {
        const QByteArray bytes = AvatarPicture::EncodeJpeg(image);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_LE(bytes.size(), AvatarPicture::kMaxWireBytes);
        const std::optional<QImage> back = AvatarPicture::DecodeJpeg(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), image.size());
    }
    EXPECT_TRUE(AvatarPicture::EncodeJpeg(QImage()).isEmpty());
}

TEST(AvatarPicture, TransparencyBecomesWhite) {
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const std::optional<QImage> back = AvatarPicture::DecodeJpeg(AvatarPicture::EncodeJpeg(clear));
    ASSERT_TRUE(back);
    // JPEG has no alpha, and transparent pixels are black underneath, so dropping alpha without a
    // white background would give a value near 0. The margin below 255 allows for lossy coding.
    EXPECT_GT(qGray(back->pixel(4, 4)), 240);
}

} // namespace
