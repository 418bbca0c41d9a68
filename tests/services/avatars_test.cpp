/*
 * Exercises the avatar store on a temporary folder: how nick and computer become a file name, what
 * happens to received bytes, and how the own picture is loaded, saved and broadcast. Payloads go
 * into a list instead of a network, and changes are watched through the signal that names the
 * peer. Blocking and stopping refresh are separate switches: the first hides a stored file, the
 * second keeps incoming data from touching it.
 */
#include "app/clock.h"
#include "services/avatarpicture.h"
#include "services/avatars.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/avatarfixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace AvatarFixtures;

struct AvatarsFixture : ::testing::Test {
    QTemporaryDir folder;
    ManualClock clock;
    Settings settings{clock};
    LocalIdentity local{"Me", "MYPC", "me"};
    QList<QPair<QByteArray, QByteArray>> sent;
    // Declared last because members are built in order: it uses the settings, the identity, the
    // folder and the list its callback appends to.
    Avatars avatars{settings, local, folder.path(), [this](const QByteArray& t, const QByteArray& p) {
                        sent.append({t, p});
                    }};

    QString Root() const { return folder.path() + "/"; }
    // Creates the parent folder first, since opening a file for writing does not make directories.
    // The content is a valid 20x20 JPEG.
    void Touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Jpeg(20, 20));
    }
    // Every file below the program folder, relative to it.
    QStringList Files() const {
        QStringList files;
        QDir dir(folder.path());
        // Hidden entries are listed as well, so a stored name that kept its leading dot would show
        // up. The folder itself is visited as ".", and cleanPath turns "./VELKAvatar.jpg" into
        // "VELKAvatar.jpg".
        for (const QString& sub : {QString("."), QString("Avatars")})
            for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
                files << QDir::cleanPath(sub + "/" + name);
        return files;
    }
};

TEST_F(AvatarsFixture, PathRule) {
    Touch(Root() + "Avatars/Ana_PC7.jpg");
    Touch(Root() + "VELKAvatar.jpg");
    // The block list is keyed by nick and computer joined with an underscore, the same form as the
    // file name without its extension.
    settings.SetSetting(SettingId::AvatarBlockList, true, "Blocked_PC9");
    Touch(Root() + "Avatars/Blocked_PC9.jpg");
    // The own file is used only when both nick and computer match the local identity; "Me" on
    // OTHER gets an ordinary name. For "../../x" the slashes become underscores and the leading
    // dots go, which gives "_.._x" and then "_.._x_PC.jpg".
    const struct {
        const char* nick;
        const char* computer;
        bool check;
        QString path;
    } cases[] = {
        {"", "", false, ""},
        {"", "", true, ""},
        {"Ana", "PC7", false, Root() + "Avatars/Ana_PC7.jpg"},
        {"Ana", "PC7", true, Root() + "Avatars/Ana_PC7.jpg"},
        {"Bob", "PC8", false, Root() + "Avatars/Bob_PC8.jpg"},
        {"Bob", "PC8", true, ""}, // no file
        {"Blocked", "PC9", false, Root() + "Avatars/Blocked_PC9.jpg"},
        {"Blocked", "PC9", true, ""},
        {"Me", "MYPC", true, Root() + "VELKAvatar.jpg"},
        {"Me", "OTHER", false, Root() + "Avatars/Me_OTHER.jpg"},
        {"Other", "MYPC", false, Root() + "Avatars/Other_MYPC.jpg"},
        {"", "PC1", false, Root() + "Avatars/_PC1.jpg"},
        // Names from the network stay one plain, visible file inside Avatars/.
        {"../../x", "PC", false, Root() + "Avatars/_.._x_PC.jpg"},
        {".hidden", "PC", false, Root() + "Avatars/hidden_PC.jpg"},
        {"a/b\\c", "P\nC", false, Root() + "Avatars/a_b_c_P_C.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(avatars.AvatarPath(c.nick, c.computer, c.check), c.path) << c.nick << " " << c.check;
}

TEST_F(AvatarsFixture, ReceivedPicturesAreStoredAndEmptyOnesRemoveThem) {
    QSignalSpy changed(&avatars, &Avatars::avatarChanged);
    const QByteArray jpeg = Jpeg();
    EXPECT_EQ(avatars.Receive("Ana", "PC7", jpeg), Avatars::Received::Saved);
    QFile file(Root() + "Avatars/Ana_PC7.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are stored exactly as received, not decoded and encoded again.
    EXPECT_EQ(file.readAll(), jpeg);
    file.close();
    EXPECT_EQ(changed.count(), 1);
    // Blanks and control characters only count as empty.
    EXPECT_EQ(avatars.Receive("Ana", "PC7", " \r\n\t\x01"), Avatars::Received::Deleted);
    EXPECT_FALSE(QFile::exists(file.fileName()));
    EXPECT_EQ(changed.count(), 2);
    // With no file left there is nothing to delete, so the same kind of payload now counts as
    // ignored. A sender with neither nick nor computer is ignored too, even with a valid picture.
    EXPECT_EQ(avatars.Receive("Ana", "PC7", ""), Avatars::Received::Ignored);
    EXPECT_EQ(avatars.Receive("", "", jpeg), Avatars::Received::Ignored);
    EXPECT_EQ(Files(), QStringList());
}

TEST_F(AvatarsFixture, WithRefreshStoppedNothingChanges) {
    ASSERT_EQ(avatars.Receive("Ana", "PC7", Jpeg(150, 150, qRgb(255, 0, 0))), Avatars::Received::Saved);
    // The spy starts after the first picture is saved, so its single count belongs to the switch
    // below; the two ignored pictures must add nothing.
    QSignalSpy changed(&avatars, &Avatars::avatarChanged);
    avatars.SetRefreshAllowed("Ana", "PC7", false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(avatars.Receive("Ana", "PC7", Jpeg(150, 150, qRgb(0, 0, 255))), Avatars::Received::Ignored);
    EXPECT_EQ(avatars.Receive("Ana", "PC7", ""), Avatars::Received::Ignored);
    const QImage kept = Avatars::Load(avatars.AvatarPath("Ana", "PC7", true));
    ASSERT_FALSE(kept.isNull());
    EXPECT_GT(qRed(kept.pixel(75, 75)), 200);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AvatarsFixture, BlockingHidesButKeepsTheFile) {
    ASSERT_EQ(avatars.Receive("Ana", "PC7", Jpeg()), Avatars::Received::Saved);
    QSignalSpy changed(&avatars, &Avatars::avatarChanged);
    avatars.SetBlocked("Ana", "PC7", true);
    EXPECT_EQ(avatars.AvatarPath("Ana", "PC7", true), QString());
    EXPECT_TRUE(QFile::exists(avatars.AvatarPath("Ana", "PC7", false)));
    avatars.SetBlocked("Ana", "PC7", false);
    EXPECT_FALSE(avatars.AvatarPath("Ana", "PC7", true).isEmpty());
    // One signal for blocking and one for unblocking, since both change what is shown although the
    // file stays the same.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toString(), "Ana");
    EXPECT_EQ(changed[0][1].toString(), "PC7");
}

TEST_F(AvatarsFixture, HostilePicturesAreNeverWritten) {
    ASSERT_EQ(avatars.Receive("Ana", "PC7", Jpeg()), Avatars::Received::Saved);
    // Keeps the stored bytes for a later comparison; the file is closed when the lambda returns.
    const QByteArray before = [&] {
        QFile f(Root() + "Avatars/Ana_PC7.jpg");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QByteArray jpeg = Jpeg();
    const QByteArray hostile[] = {
        Encoded(Picture(20, 20), "png"),
        QByteArray(5000, 'x'),
        jpeg.left(jpeg.size() / 2),
        JpegClaiming(60000, 60000),
        jpeg + QByteArray(300 << 10, '\0') + "\xff\xd9",
    };
    // Each input goes once to a peer that has a picture and once to one that has none: a refusal
    // may neither replace a file nor create one.
    for (const QByteArray& bytes : hostile) {
        EXPECT_EQ(avatars.Receive("Ana", "PC7", bytes), Avatars::Received::Refused);
        EXPECT_EQ(avatars.Receive("New", "PC8", bytes), Avatars::Received::Refused);
    }
    QFile f(Root() + "Avatars/Ana_PC7.jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The full listing would also reveal a partly written or temporary file left in either folder.
    EXPECT_EQ(Files(), QStringList{"Avatars/Ana_PC7.jpg"});
}

TEST_F(AvatarsFixture, NamesFromTheNetworkNeverLeaveTheFolder) {
    // The computer name is ".." each time, so both halves of the file name have to be cleaned.
    // Such names are not refused: the picture is saved under a harmless one.
    for (const char* nick : {"../../evil", "..", ".", "/etc/passwd", ".bashrc", "a\\..\\b",
                             "\xe2\x80\xae"
                             "gpj.exe"})
        EXPECT_EQ(avatars.Receive(nick, "..", Jpeg(10, 10)), Avatars::Received::Saved) << nick;
    // "Avatars/" is 8 characters long, so mid(8) is the bare file name, which must not begin with
    // a dot.
    for (const QString& file : Files())
        EXPECT_TRUE(file.startsWith("Avatars/") && !file.mid(8).startsWith('.')) << file.toStdString();
    // A separator that survived in a name could have made a further directory; only the one folder
    // may exist.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Avatars"});
}

TEST_F(AvatarsFixture, OwnPictureIsLoadedScaledAndSent) {
    Touch(Root() + "VELKAvatar.jpg");
    {
        // The inner block closes the file, so its data is written out before LoadOwnPicture reads
        // it.
        QFile f(Root() + "VELKAvatar.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Jpeg(300, 200));
    }
    avatars.LoadOwnPicture();
    // 300x200 is halved to fit a side of 150, which gives 150x100.
    EXPECT_EQ(avatars.OwnPicture().size(), QSize(150, 100));
    avatars.BroadcastOwn();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, "*");
    ASSERT_TRUE(sent[0].second.startsWith("COMD/INFO#\xff\xd8"));
    // Skips the 10 characters of "COMD/INFO#"; the picture follows directly, without a length or
    // separator.
    const std::optional<QImage> onWire = AvatarPicture::DecodeJpeg(sent[0].second.mid(10));
    ASSERT_TRUE(onWire);
    EXPECT_EQ(onWire->size(), QSize(150, 100));

    // "X" then OK: the file goes and the broadcast carries nothing.
    avatars.SetOwnPicture(QImage());
    EXPECT_FALSE(QFile::exists(Root() + "VELKAvatar.jpg"));
    avatars.BroadcastOwn();
    EXPECT_EQ(sent.last().second, "COMD/INFO#");

    // Setting a picture also writes the file, and one smaller than the limit is not enlarged:
    // 40x30 stays 40x30.
    EXPECT_TRUE(avatars.SetOwnPicture(Picture(40, 30)));
    EXPECT_EQ(Avatars::Load(Root() + "VELKAvatar.jpg").size(), QSize(40, 30));
}

TEST_F(AvatarsFixture, ACorruptOwnFileMeansNoPicture) {
    QFile f(Root() + "VELKAvatar.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the text to disk; otherwise the load could meet an empty file instead of a
    // corrupt one.
    f.close();
    avatars.LoadOwnPicture();
    EXPECT_TRUE(avatars.OwnPicture().isNull());
    // With no picture the payload is empty, so a broadcast would carry the bare prefix, as it does
    // after the picture is removed.
    EXPECT_TRUE(avatars.OwnPayload().isEmpty());
}

} // namespace
