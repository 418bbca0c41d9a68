/*
 * Checks how a picture becomes a file offer: PictureOffer writes it as a JPEG into the Temp folder
 * under a free name, FileOffers sends the offer and the outbox gains an entry. The fixture builds
 * this chain over one peer's settings and records the payloads. After a call the tests compare
 * three places that must agree: the recorded payloads, the outbox entries and the files in Temp. A
 * name counts as free when neither the disk nor the outbox holds it, so the tests that reuse names
 * clear both.
 */
#include "files/pictureoffer.h"

#include "files/fileoffercodec.h"
#include "files/fileoffers.h"
#include "files/outbox.h"
#include "presence/tbasicuserdata.h"
#include "support/files.h"
#include "support/peernetwork.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The markers of a JPEG up to the start of its scan, walking the segments; empty when the bytes do not start
// like a JPEG or a segment runs past the end.
std::vector<quint8> JpegMarkers(const QByteArray& bytes) {
    // The cast matters where char is signed: a raw 0xFF byte would read as -1 and never equal
    // 0xFF.
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    // The size is tested first, so the two reads after it stay inside the array.
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return {};
    std::vector<quint8> markers{0xD8};
    qsizetype pos = 2;
    // Four bytes are needed for a step: 0xFF, the marker and the two bytes of the segment's
    // length.
    while (pos + 4 <= bytes.size() && at(pos) == 0xFF) {
        const quint8 marker = at(pos + 1);
        markers.push_back(marker);
        // Compressed data without length fields follows the start of scan, so the walk has to end
        // here. This is the one way out that returns markers.
        if (marker == 0xDA)
            return markers;
        // The length is big-endian and counts its own two bytes but not the marker's two. A
        // segment at 2 with length bytes 00 10 therefore ends at 2 + 2 + 16 = 20, where the next
        // marker must stand.
        pos += 2 + (at(pos + 2) << 8 | at(pos + 3));
    }
    return {};
}

bool Has(const std::vector<quint8>& markers, quint8 marker) {
    return std::find(markers.begin(), markers.end(), marker) != markers.end();
}

// A core's settings and pages under file offers whose datagrams are recorded instead of sent.
struct Pictures : ::testing::Test {
    // Members are built in the order they are declared: the network comes first because core, dir
    // and the clock are taken from it, and offers must exist before pictures.
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    QString dir = net[0].folder.path();
    QString temp = QDir(dir).filePath("Temp");
    Inbox inbox;
    Outbox outbox;
    // The payloads in sending order; the address each was meant for is dropped.
    QList<QByteArray> sent;
    QString nick = "Ana";
    FileOffers offers{core.settings(),
                      core.catalogue(),
                      net[0].clock,
                      core.pages(),
                      inbox,
                      outbox,
                      [this](const QByteArray&, const QByteArray& payload) { sent << payload; },
                      dir};
    // The nick is handed over as a function, so a call sees the value the member has at that
    // moment.
    PictureOffer pictures{offers, outbox, [this] { return nick; }, dir};
    TBasicUserData bob = User("Bob", "10.0.0.2");

    // The reply address is the ip with an R in front, so an expectation that confuses the two
    // fails.
    static TBasicUserData User(const QString& name, const QString& ip) {
        TBasicUserData user;
        user.nick = user.displayName = name;
        user.computer = "PC-" + name;
        user.ip = ip;
        user.replyAddress = "R" + ip;
        return user;
    }
    // One flat colour, so that the JPEG's loss barely changes the pixel compared later.
    static QImage Picture(int width = 40, int height = 30) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        return image;
    }
    // Hidden and system files are listed too, so a leftover whose name starts with a dot is
    // noticed. A folder that does not exist gives an empty list.
    QStringList TempFiles() const {
        return QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

TEST_F(Pictures, EachPictureTakesTheNextFreeTemporaryName) {
    const QString first = QDir(dir).filePath("Temp/tmpVCTYR");
    // Asking for the path reserves nothing: the first picture sent below still gets this same
    // name.
    EXPECT_EQ(pictures.NextPath().value_or("").toStdString(), first.toStdString());
    for (const char* expected : {"tmpVCTYR", "tmpVCTYR(2)", "tmpVCTYR(3)"}) {
        SCOPED_TRACE(expected);
        // Emptied each round, so that a size of 1 means one payload for this picture.
        sent.clear();
        ASSERT_TRUE(pictures.SendScreen1Click(Picture(), &bob));
        const QString path = QDir(temp).filePath(expected);
        EXPECT_TRUE(QFileInfo(path).isFile());
        ASSERT_EQ(sent.size(), 1);
        const auto offer = FileOfferCodec::ParseOfferPayload(sent[0]);
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->kind, '2');
        EXPECT_EQ(offer->name, QByteArray("PictureAna.jpg"));
        EXPECT_EQ(offer->path, path.toUtf8());
        // The offered size is that of the finished file on disk, not of the image in memory.
        EXPECT_EQ(offer->size, QFileInfo(path).size());
        const OutboxEntry entry = outbox.Entries().back();
        EXPECT_EQ(entry, (OutboxEntry{"PictureAna.jpg", path, 2, "Bob", "10.0.0.2", "R10.0.0.2"}));
    }
    // A freed name early in the row is taken again.
    ASSERT_TRUE(QFile::remove(QDir(temp).filePath("tmpVCTYR(2)")));
    // Index 1 is the second entry, the one for tmpVCTYR(2). Removing the file alone would not free
    // the name.
    outbox.Cancel(1);
    EXPECT_EQ(pictures.NextPath(), QDir(temp).filePath("tmpVCTYR(2)"));
}

// A receipt deletes the picture but leaves its outbox entry (unless set otherwise). Taking the free name
// again would hand the next picture to the earlier recipient, and let that one's report delete it.
TEST_F(Pictures, ANameTheOutboxStillOffersIsNotTakenAgain) {
    ASSERT_TRUE(pictures.SendScreen1Click(Picture(), &bob));
    const QString first = outbox.Entries().back().path;
    const QByteArray report = FileOfferCodec::BuildReport({'1', '2', "PictureAna.jpg", first.toUtf8()});
    // The handler takes the report without its leading command, which BuildReport puts in front.
    offers.HandleFileReport(Sender{"Bob", "PC-Bob", "", "10.0.0.2", "R10.0.0.2"},
                            report.mid(QByteArray("COMD/RECVFILE").size()));
    ASSERT_FALSE(QFileInfo::exists(first));
    // The file is gone and the entry is still there, so from here on only the outbox can keep the
    // name taken.
    ASSERT_EQ(outbox.Count(), 1);

    const TBasicUserData cy = User("Cy", "10.0.0.3");
    ASSERT_TRUE(pictures.SendScreen1Click(Picture(), &cy));
    const QString second = outbox.Entries().back().path;
    EXPECT_EQ(second.toStdString(), QDir(temp).filePath("tmpVCTYR(2)").toStdString());
    EXPECT_TRUE(outbox.IsOfferedTo(second, cy.ip));
    EXPECT_FALSE(outbox.IsOfferedTo(second, bob.ip));

    // Once the old entry is withdrawn its name is free again.
    outbox.Cancel(0);
    // Index 0 was Bob's entry, the older one. Cy's picture still holds tmpVCTYR(2), so the gap
    // before it is what comes back.
    EXPECT_EQ(pictures.NextPath().value_or("").toStdString(), first.toStdString());
}

TEST_F(Pictures, ThePictureIsABaselineJpegOfItsOwnSize) {
    QImage transparent(17, 9, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QImage gray(64, 48, QImage::Format_Grayscale8);
    gray.fill(120);
    // A width of 33 is no multiple of 8, so the last pixel of each row sits in a byte of its own.
    QImage mono(33, 21, QImage::Format_Mono);
    mono.fill(1);
    QImage wide = Picture(3000, 2);
    wide.setDevicePixelRatio(2); // a picture from a high-density screen keeps its pixels
    struct Case {
        const char* name;
        QImage picture;
        QRgb corner; // the decoded top-left pixel, near enough
    };
    const Case cases[] = {
        {"colour", Picture(), qRgb(200, 40, 90)},
        {"transparent shows white", transparent, qRgb(255, 255, 255)},
        {"grayscale", gray, qRgb(120, 120, 120)},
        {"one bit", mono, mono.pixel(0, 0)},
        {"high density", wide, qRgb(200, 40, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries and files both go, or the next case would be written to tmpVCTYR(2) while the
        // test reads tmpVCTYR.
        outbox.CancelAll();
        for (const QString& file : TempFiles())
            QFile::remove(QDir(temp).filePath(file));
        ASSERT_TRUE(pictures.SendScreen1Click(c.picture, &bob));
        const QByteArray bytes = ReadAll(QDir(temp).filePath("tmpVCTYR"));
        const std::vector<quint8> markers = JpegMarkers(bytes);
        ASSERT_FALSE(markers.empty()) << bytes.left(16).toHex().toStdString();
        // 0xC0 starts a baseline frame and 0xC2 a progressive one.
        EXPECT_TRUE(Has(markers, 0xC0)) << "baseline";
        EXPECT_FALSE(Has(markers, 0xC2)) << "not progressive";
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(bytes, "JPEG"));
        // For the high density case this means 3000 x 2 pixels, not the 1500 x 1 that its ratio of
        // 2 would suggest.
        EXPECT_EQ(decoded.size(), c.picture.size());
        const QRgb corner = decoded.pixel(0, 0);
        // JPEG is lossy, so each channel may be off by up to 3.
        EXPECT_NEAR(qRed(corner), qRed(c.corner), 3);
        EXPECT_NEAR(qGreen(corner), qGreen(c.corner), 3);
        EXPECT_NEAR(qBlue(corner), qBlue(c.corner), 3);
        EXPECT_EQ(TempFiles(), QStringList{"tmpVCTYR"}) << "nothing else left in Temp";
    }
}

TEST_F(Pictures, NothingIsOfferedWithoutAPictureOrAUser) {
    TBasicUserData group = User("Friends", "");
    group.isGroup = true;
    struct Case {
        const char* name;
        QImage picture;
        const TBasicUserData* user;
    };
    const Case cases[] = {
        {"no picture", QImage(), &bob},
        {"a group", Picture(), &group},
        {"nobody", Picture(), nullptr},
        // Wider than a JPEG can be: the write fails.
        {"a picture that cannot be written", QImage(70000, 1, QImage::Format_RGB32), &bob},
    };
    // Nothing is cleaned up between the cases: whatever one of them left behind would also fail
    // those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pictures.SendScreen1Click(c.picture, c.user));
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(outbox.Count(), 0);
        // A write that fails must take its partial file with it.
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(", ").toStdString();
    }
}

TEST_F(Pictures, AnUnwritableTempFolderOffersNothing) {
    // Temp is a file here: no folder can be made and no picture written.
    ASSERT_TRUE(QDir(temp).removeRecursively());
    WriteAll(temp, "not a folder");
    EXPECT_FALSE(pictures.SendScreen1Click(Picture(), &bob));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(outbox.Count(), 0);
    // The unchanged content shows that the file in the way was neither replaced nor written to.
    EXPECT_EQ(ReadAll(temp), QByteArray("not a folder"));
}

} // namespace
