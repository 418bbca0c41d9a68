/*
 * Checks the program's icons, comparing what VelkIcons returns with the compiled-in resources
 * pixel by pixel. The first two tests tie the resource list and the icon folder together: what is
 * listed must load, and a PNG in the folder must be listed. The later ones mainly ask VelkIcons
 * for a picture by state, name or source string and hold it against the resource read straight
 * from its path. Both sides go through Pixels, so a difference in storage format does not count.
 */
#include "ui/velkicons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kIconFolder = QStringLiteral(VELK_SOURCE_DIR "/src/ui/resources/icons");

// The resource paths velkchat.qrc compiles in, such as "icons/mode0.png".
QStringList ListedFiles() {
    // Read from the source tree, not from the built resources, so the list does not depend on what
    // loads. A file that cannot be opened gives an empty list; a test that loops over it must
    // check for that, or it would pass without testing anything.
    QFile qrc(QStringLiteral(VELK_SOURCE_DIR "/src/ui/resources/velkchat.qrc"));
    if (!qrc.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(qrc.readAll());
    static const QRegularExpression file(QStringLiteral("<file>([^<]+)</file>"));
    QStringList files;
    for (const QRegularExpressionMatch& match : file.globalMatch(text))
        files.append(match.captured(1));
    return files;
}

// The side in pixels of a square icon, told from its file name alone: "tray-anim1.png" gives 22,
// "mode0.png" falls through to 16. An icon of another size needs its own branch here.
int IntendedSize(const QString& fileName) {
    if (fileName == QLatin1String("velkchat.png"))
        return 64;
    if (fileName.startsWith(QLatin1String("tray")))
        return 22;
    if (fileName == QLatin1String("icon2-line.png"))
        return 10;
    return 16;
}

// Premultiplied, as a pixmap holds it, so both sides compare exactly.
QImage Pixels(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Asks for a size the icon itself reports, so that scaling does not alter the pixels. A null icon
// gives a null image.
QImage Pixels(const QIcon& icon) {
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return {};
    return Pixels(icon.pixmap(icon.availableSizes().constFirst()).toImage());
}

QImage Resource(const QString& name) {
    return Pixels(QImage(QStringLiteral(":/icons/%1.png").arg(name)));
}

} // namespace

TEST(VelkIcons, EveryListedFileLoadsAtItsSize) {
    const QStringList files = ListedFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        const QImage image(QStringLiteral(":/") + path);
        const int size = IntendedSize(QFileInfo(path).fileName());
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << path.toStdString();
    }
}

// The reverse of the test above. The folder yields bare names while the list holds paths, so
// "send.png" is looked up as "icons/send.png".
TEST(VelkIcons, EveryDrawnFileIsListed) {
    const QStringList listed = ListedFiles();
    const QStringList drawn = QDir(kIconFolder).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_FALSE(drawn.isEmpty());
    for (const QString& name : drawn)
        EXPECT_TRUE(listed.contains(QStringLiteral("icons/") + name)) << name.toStdString();
}

TEST(VelkIcons, ModeFollowsImageState) {
    QSet<QByteArray> seen;
    for (int state = 0; state <= 5; ++state) {
        const QImage image = Pixels(VelkIcons::Mode(state));
        // Two null images compare equal, so without this stop a missing icon and a missing
        // resource would satisfy the next line.
        ASSERT_FALSE(image.isNull()) << state;
        EXPECT_TRUE(image == Resource(QStringLiteral("mode%1").arg(state))) << state;
        // Copies the pixel bytes, since the image is gone after this pass. A picture used twice
        // leaves fewer than six entries in the set.
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 6) << "two image states share a picture";
    for (int state : {-1, 6, 100})
        EXPECT_TRUE(VelkIcons::Mode(state).isNull()) << state;
}

TEST(VelkIcons, OverlayPrefersFilterOverIgnoreState) {
    struct Case {
        bool filtered;
        int ignoreState;
        const char* expected; // nullptr: no overlay
    };
    // With the filter set, ignore states -1, 0 and 1 all give the filter overlay. Without it only
    // 0 and 1 have a picture.
    const Case cases[] = {
        {false, -1, nullptr},        {false, 0, "overlay-ignore0"}, {false, 1, "overlay-ignore1"},
        {false, 2, nullptr},         {true, -1, "overlay-filter"},  {true, 0, "overlay-filter"},
        {true, 1, "overlay-filter"},
    };
    for (const Case& c : cases) {
        const QIcon icon = VelkIcons::Overlay(c.filtered, c.ignoreState);
        if (c.expected == nullptr)
            EXPECT_TRUE(icon.isNull()) << c.filtered << " " << c.ignoreState;
        else
            EXPECT_TRUE(Pixels(icon) == Resource(QLatin1String(c.expected)))
                << c.filtered << " " << c.ignoreState;
    }
}

TEST(VelkIcons, OverlaysLeaveTheModeIconVisible) {
    for (const char* name : {"overlay-filter", "overlay-ignore0", "overlay-ignore1"}) {
        const QImage image = Resource(QLatin1String(name));
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                clear += qAlpha(image.pixel(x, y)) == 0;
        // A 16 by 16 overlay needs at least 129 of its 256 pixels fully transparent. A null image
        // fails too, since 0 is not greater than 0.
        EXPECT_GT(clear, image.width() * image.height() / 2) << name;
    }
}

TEST(VelkIcons, NamedLoadsByFileName) {
    EXPECT_TRUE(Pixels(VelkIcons::Named("send")) == Resource(QStringLiteral("send")));
    EXPECT_TRUE(Pixels(VelkIcons::Named("page-private-gone")) ==
                Resource(QStringLiteral("page-private-gone")));
    EXPECT_TRUE(VelkIcons::Named("no-such-icon").isNull());
    EXPECT_TRUE(VelkIcons::Named("").isNull());
    EXPECT_TRUE(VelkIcons::Named(nullptr).isNull());
}

TEST(VelkIcons, TrayFramesInOrder) {
    const QList<QIcon> frames = VelkIcons::TrayFrames();
    // Ends the test on a wrong count, because the loop below indexes four frames.
    ASSERT_EQ(frames.size(), 4);
    // The resources count from 1 and the list from 0, so frame 0 is tray-anim1. The last frame is
    // compared with the first, as (3 + 1) % 4 is 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Pixels(frames[i]) == Resource(QStringLiteral("tray-anim%1").arg(i + 1))) << i;
        EXPECT_TRUE(Pixels(frames[i]) != Pixels(frames[(i + 1) % 4])) << "frame " << i << " does not move";
    }
}

TEST(VelkIcons, BuiltInPictures) {
    const struct {
        const char* src;
        const char* file;
        int size;
    } pictures[] = {
        {"#ICON1", "icon1-delete", 16}, {"#ICON2", "icon2-line", 10},  {"#ICON3", "icon3-copy", 16},
        {"#ICON4", "icon4-paste", 16},  {"#ICON5", "icon5-block", 16},
    };
    for (const auto& picture : pictures) {
        const QImage image = VelkIcons::BuiltInPicture(QLatin1String(picture.src));
        ASSERT_FALSE(image.isNull()) << picture.src;
        EXPECT_EQ(image.size(), QSize(picture.size, picture.size)) << picture.src;
        EXPECT_TRUE(Pixels(image) == Resource(QLatin1String(picture.file))) << picture.src;
    }
    // Only "#ICON" followed by a single digit from 1 to 5 names a picture. Other letter case, a
    // leading blank, a second digit or a real resource path must give a null image.
    for (const char* src : {"", "#ICON", "#ICON0", "#ICON6", "#ICON12", "#icon1", "ICON1", " #ICON1",
                            "smile.png", ":/icons/icon1-delete.png", ":/icons/velkchat.png"})
        EXPECT_TRUE(VelkIcons::BuiltInPicture(QLatin1String(src)).isNull()) << src;
    // A digit from another script is no picture number.
    EXPECT_TRUE(VelkIcons::BuiltInPicture(QStringLiteral("#ICON") + QChar(0x0663)).isNull());
}
