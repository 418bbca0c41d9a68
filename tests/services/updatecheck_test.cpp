/*
 * Drives the update check from parsing a description to a kept or deleted installer, with a local
 * HTTP server standing in for the update site. The first test calls the parser directly; the
 * others share a fixture that records the questions, status texts and refusals the check emits. A
 * click fetches the description, a newer build with a usable checksum leads to a question, and the
 * answer passed back starts the installer download, whose hash decides whether the file stays.
 * Replies arrive asynchronously, so tests wait for the check to go idle, or for a question or
 * status, before they assert an outcome.
 */
#include "app/clock.h"
#include "app/uiport.h"
#include "services/updatecheck.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "support/tinyhttpserver.h"
#include "support/waitfor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Values are looked up per key over all sections named version, and the first hit wins: in the
// two-section row the build is 440 from the first section, while the name "a" comes from the
// second, because the first has none. A missing name gives "~~~err~~~" and an unusable build gives
// 0. A leading $ means hexadecimal, so $1B7 is 256 + 176 + 7 = 439.
TEST(UpdateDescription, TheVersionSectionGivesNameBuildAndChecksum) {
    // 64 hex digits, the length of a SHA-256 in hex. The rows cut it to 63 to test the length, or
    // replace the last digit to test the alphabet. The upper-case row still expects this
    // lower-case form, so parsing normalises the case.
    const QByteArray sha(64, 'a');
    const struct {
        const char* name;
        QByteArray ini;
        QString version;
        int build;
        QByteArray sha256;
        // Tells a description without the section from one whose section merely lacks usable
        // values; both can yield the same name, build and checksum.
        bool section;
    } cases[] = {
        {"plain", "[version]\r\nnew=v1.0.1\r\nBuild=439\r\nSHA256=" + sha + "\r\n", "v1.0.1", 439, sha, true},
        {"any case, blanks and quotes",
         "[ VERSION ]\n  NEW = \"v 2\" \n build = 500\nsha256='" + sha.toUpper() + "'", "v 2", 500, sha,
         true},
        {"other sections around it",
         "[x]\nnew=no\nBuild=1\n[version]\nnew=yes\n[y]\nBuild=2\n",
         "yes",
         0,
         {},
         true},
        {"the first of two wins",
         "[version]\nBuild=440\nBuild=441\n[Version]\nBuild=442\nnew=a\nnew=b",
         "a",
         440,
         {},
         true},
        {"no version section", "[other]\nnew=v9\nBuild=999\n", "~~~err~~~", 0, {}, false},
        {"empty", "", "~~~err~~~", 0, {}, false},
        {"comments and junk lines",
         "; [version]\n[version]\n#Build=5\njunk\n=7\nBuild=6",
         "~~~err~~~",
         6,
         {},
         true},
        {"a build that is no number", "[version]\nBuild=43x9", "~~~err~~~", 0, {}, true},
        {"a build past int", "[version]\nBuild=99999999999", "~~~err~~~", 0, {}, true},
        {"a hex build", "[version]\nBuild=$1B7", "~~~err~~~", 439, {}, true},
        {"a negative build", "[version]\nBuild=-3", "~~~err~~~", -3, {}, true},
        {"a short checksum", "[version]\nSHA256=" + sha.left(63), "~~~err~~~", 0, {}, true},
        {"a checksum that is no hex", "[version]\nSHA256=" + sha.left(63) + "g", "~~~err~~~", 0, {}, true},
        // U+0669, a digit in another script: no hex digit.
        {"a checksum with a non-Latin digit", "[version]\nSHA256=" + sha.left(63) + "\xd9\xa9", "~~~err~~~", 0, {},
         true},
        {"an empty name", "[version]\nnew=", "", 0, {}, true},
    };
    for (const auto& c : cases) {
        const UpdateDescription d = UpdateDescription::Parse(c.ini);
        EXPECT_EQ(d.version, c.version) << c.name;
        EXPECT_EQ(d.build, c.build) << c.name;
        // A rejected checksum comes out empty, the same as an absent one, so callers need only one
        // test for "no usable checksum".
        EXPECT_EQ(d.sha256, c.sha256) << c.name;
        EXPECT_EQ(d.hasSection, c.section) << c.name;
    }
}

// Stands in for the desktop so that no window or file manager opens during a test. Text prompts
// count as dismissed, and targets to open are only noted down.
class RecordingUi : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void OpenDocument(const QString& target) override { opened << target; }
    QStringList opened;
};

// An update check against a server of the test's own on 127.0.0.1.
struct Update : ::testing::Test {
    // Declaration order matters from here to the check: members are built top to bottom, settings
    // need the clock, the path needs the folder, and the check needs settings, path and ui.
    // Destruction runs backwards, so the check goes before the things it was given.
    ManualClock clock;
    Settings settings{clock};
    QTemporaryDir folder;
    // The trailing slash is needed because tests append file names directly. The directory itself
    // does not exist yet; only its parent does.
    QString temp = folder.filePath("Temp/");
    RecordingUi ui;
    TinyHttpServer server;
    UpdateCheck check{settings, temp, ui};
    QList<QPair<UpdateCheck::Question, QString>> questions;
    QStringList statuses;
    QStringList refusals;
    // 4096 + 13 = 4109 bytes. The download tests derive their sizes and percentages from this
    // length.
    const QByteArray installer = QByteArray(4096, 'i') + "installer end";

    void SetUp() override {
        // Must come before the first click, which reads the address from the settings.
        settings.SetSetting(SettingId::UpdateAddress, server.Address());
        // These lambdas run directly inside the emitting call, so whatever a click or an answer
        // emits at once is in the lists when that call returns.
        QObject::connect(&check, &UpdateCheck::questionAsked,
                         [this](UpdateCheck::Question q, const QString& text) {
                             questions.append({q, text});
                         });
        QObject::connect(&check, &UpdateCheck::statusChanged,
                         [this](const QString& text, QRgb) { statuses << text; });
        QObject::connect(&check, &UpdateCheck::refused, [this](const QString& text) { refusals << text; });
        // The default route sends the whole installer; the -1 means no byte count at which the
        // server holds back. Tests that need a stalled download replace this route.
        server.Set("/cgi-bin/download.pl?file=VELKUpdate", {200, installer, -1});
    }
    // A null checksum leaves the SHA256 line out altogether, while a malformed one is written as
    // given. That lets a test choose between absent and unusable.
    QByteArray Ini(int build, const QByteArray& sha) const {
        return "[version]\r\nnew=v1.0." + QByteArray::number(build) +
               "\r\nBuild=" + QByteArray::number(build) +
               (sha.isNull() ? QByteArray() : "\r\nSHA256=" + sha) + "\r\n";
    }
    QByteArray GoodSha() const {
        return QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    }
    bool Idle() {
        return WaitFor([this] { return !check.Running(); });
    }
    // Hidden files count too, so a partial download under a dotted name would show up. A directory
    // that was never created gives an empty list.
    QStringList TempFiles() const { return QDir(temp).entryList(QDir::Files | QDir::Hidden); }
};

// The expected colours place the running build at 438: 439 is newer, 438 equal, 437 older. The 999
// in a foreign section is ignored, which leaves build 0 and so counts as older. HTTP errors and a
// body one byte over the limit are all reported as a failed connection.
TEST_F(Update, TheBuildDecidesTheStatusColourAndTheOffer) {
    const struct {
        const char* name;
        TinyHttpServer::Route route;
        QString status;
        QRgb colour;
        bool offered;
    } cases[] = {
        {"newer", {200, "", -1}, "Latest version - v1.0.439", UpdateCheck::kYellow, true},
        {"equal", {200, "", -1}, "Latest version - v1.0.438", UpdateCheck::kWhite, false},
        {"older", {200, "", -1}, "Latest version - v1.0.437", UpdateCheck::kGrey, false},
        {"no version section",
         {200, "[other]\nBuild=999\n", -1},
         "Latest version - ~~~err~~~",
         UpdateCheck::kGrey,
         false},
        {"not found",
         {404, "", -1},
         "Failed to connect probably a internet problem",
         UpdateCheck::kYellow,
         false},
        {"a server error",
         {500, "", -1},
         "Failed to connect probably a internet problem",
         UpdateCheck::kYellow,
         false},
        {"larger than a description can be",
         {200, QByteArray(UpdateCheck::kMaxDescription + 1, 'x'), -1},
         "Failed to connect probably a internet problem",
         UpdateCheck::kYellow,
         false},
    };
    const int builds[] = {439, 438, 437};
    int k = 0;
    // Copied by value because the first three rows get their body filled in here. They carry a
    // valid checksum, since a newer build without one would be refused instead of offered.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (k < 3)
            c.route.body = Ini(builds[k], GoodSha());
        ++k;
        server.Set("/Files/Update.ini", c.route);
        questions.clear();
        statuses.clear();
        check.UpdateClick();
        // value(0) gives an empty string when nothing was recorded, so a missing status fails the
        // comparison rather than indexing past the end.
        EXPECT_EQ(statuses.value(0), "Connecting to " + server.Address());
        EXPECT_TRUE(check.Running());
        ASSERT_TRUE(Idle());
        EXPECT_EQ(check.StatusText(), c.status);
        EXPECT_EQ(check.StatusColour(), c.colour);
        // Fatal on a mismatch, because the next lines index the first question.
        ASSERT_EQ(questions.size(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(questions[0].first, UpdateCheck::Question::DownloadNew);
            EXPECT_EQ(questions[0].second,
                      "Would you like to download the new version ?\rLatest version - v1.0.439");
            check.Answer(UpdateCheck::Question::DownloadNew, false);
        }
    }
    // Nothing was fetched but the descriptions, and nothing is left in Temp/.
    EXPECT_FALSE(server.Requests().contains("/cgi-bin/download.pl?file=VELKUpdate"));
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(Update, ADescriptionLeftFromEarlierIsDeletedFirst) {
    QDir().mkpath(temp);
    QFile old(temp + "update.ini");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Build 999 would be offered if this stale file were read in place of the server's reply.
    old.write(Ini(999, GoodSha()));
    old.close();
    server.Set("/Files/Update.ini", {200, Ini(437, {}), -1});
    check.UpdateClick();
    // Checked before waiting: the deletion has to happen within the click, not when the new
    // description arrives.
    EXPECT_FALSE(QFile::exists(temp + "update.ini"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(check.StatusText(), "Latest version - v1.0.437");
}

TEST_F(Update, AVerifiedInstallerIsKeptAndShownNeverRun) {
    server.Set("/Files/Update.ini", {200, Ini(439, GoodSha()), -1});
    check.UpdateClick();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(questions.size(), 1);
    check.Answer(UpdateCheck::Question::DownloadNew, true);
    EXPECT_TRUE(check.Running());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(check.StatusText(), "Downloaded latest version - v1.0.439");
    // Looked up in the recorded history because the final status has already replaced the progress
    // line. At the end both sizes are the full 4109 bytes.
    EXPECT_TRUE(statuses.contains("Downloading file : [ " + VelkUtils::SizeText(installer.size(), 2) + " / " +
                                  VelkUtils::SizeText(installer.size(), 2) + " ][ 100% ] "))
        << statuses.join(" | ").toStdString();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1].first, UpdateCheck::Question::ShowDownloaded);
    EXPECT_EQ(questions[1].second,
              "Downloaded latest version - v1.0.439\rWould you like to see the downloaded file ?");
    QFile file(check.InstallerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    // Kept as data: nobody may run it by accident.
    EXPECT_FALSE(file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // An exact list, so it also proves that the description file was removed after use.
    EXPECT_EQ(TempFiles(), QStringList{"VELK-Installer.exe"});
    EXPECT_TRUE(ui.opened.isEmpty());
    check.Answer(UpdateCheck::Question::ShowDownloaded, true);
    // The folder is what gets opened, not the installer, so a yes here cannot start the program.
    EXPECT_EQ(ui.opened, QStringList{temp});
    // An answer given twice does nothing more.
    check.Answer(UpdateCheck::Question::ShowDownloaded, true);
    EXPECT_EQ(ui.opened.size(), 1);
}

// An absent or malformed checksum stops the update before any question or download. A well-formed
// one that does not match can only be found out after downloading, so that row goes through the
// offer, then loses the file. In both situations exactly one refusal is emitted.
TEST_F(Update, AMissingOrWrongChecksumIsRefused) {
    const struct {
        const char* name;
        QByteArray sha;
        bool downloads;
        QString status;
    } cases[] = {
        {"missing", QByteArray(), false, "Latest version - v1.0.439 - no SHA-256 checksum published"},
        {"malformed", "xyz", false, "Latest version - v1.0.439 - no SHA-256 checksum published"},
        {"wrong", QByteArray(64, '0'), true,
         "The downloaded installer does not match the SHA-256 checksum the update publishes; it was "
         "deleted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusals.clear();
        questions.clear();
        server.Set("/Files/Update.ini", {200, Ini(439, c.sha), -1});
        check.UpdateClick();
        ASSERT_TRUE(Idle());
        if (c.downloads) {
            ASSERT_EQ(questions.size(), 1);
            check.Answer(UpdateCheck::Question::DownloadNew, true);
            ASSERT_TRUE(Idle());
        } else {
            EXPECT_TRUE(questions.isEmpty());
        }
        EXPECT_EQ(check.StatusText(), c.status);
        EXPECT_EQ(check.StatusColour(), UpdateCheck::kYellow);
        EXPECT_EQ(refusals.size(), 1);
        EXPECT_EQ(questions.size(), c.downloads ? 1 : 0);
        EXPECT_FALSE(QFile::exists(check.InstallerPath()));
        EXPECT_TRUE(TempFiles().isEmpty());
    }
    // Counted over all rows: only the mismatching one may have requested the installer.
    EXPECT_EQ(server.Requests().count("/cgi-bin/download.pl?file=VELKUpdate"), 1);
}

TEST_F(Update, AServerThatStopsSendingFails) {
    // Shortened so that a held reply runs into the timeout quickly.
    check.SetStallTimeout(200);
    const struct {
        const char* name;
        bool installer;
    } cases[] = {{"the description", false}, {"the installer", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ini = Ini(439, GoodSha());
        // The first row holds the description halfway; the second sends it whole, so the stall
        // occurs in the installer after 1000 of 4109 bytes.
        server.Set("/Files/Update.ini", {200, ini, c.installer ? -1 : ini.size() / 2});
        server.Set("/cgi-bin/download.pl?file=VELKUpdate", {200, installer, 1000});
        check.UpdateClick();
        if (c.installer) {
            // Waits for the offer itself, which shows the description was completed and the coming
            // failure belongs to the installer.
            ASSERT_TRUE(WaitFor([this] { return !questions.isEmpty(); }));
            check.Answer(UpdateCheck::Question::DownloadNew, true);
        }
        ASSERT_TRUE(WaitFor(
            [this] { return check.StatusText() == "Failed to connect probably a internet problem"; }));
        EXPECT_FALSE(check.Running());
        EXPECT_EQ(check.StatusColour(), UpdateCheck::kYellow);
        EXPECT_TRUE(TempFiles().isEmpty());
        questions.clear();
    }
}

// Both rounds stop the download at the same point and click again. No lets it run to the end; yes
// ends it at once.
TEST_F(Update, TheButtonDuringADownloadAsksAndOnlyYesCancels) {
    server.Set("/Files/Update.ini", {200, Ini(439, GoodSha()), -1});
    server.Set("/cgi-bin/download.pl?file=VELKUpdate", {200, installer, 1024});
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        questions.clear();
        check.UpdateClick();
        ASSERT_TRUE(WaitFor([this] { return !questions.isEmpty(); }));
        check.Answer(UpdateCheck::Question::DownloadNew, true);
        // A quarter arrived and the server holds the rest.
        const QString quarter = "Downloading file : [ " + VelkUtils::SizeText(1024, 2) + " / " +
                                VelkUtils::SizeText(installer.size(), 2) + " ][ 25% ] ";
        // The percentage is rounded: 1024 of 4109 bytes is 24.9, shown as 25. Reaching this exact
        // text guarantees that the second click lands in the middle of a download.
        ASSERT_TRUE(WaitFor([&] { return check.StatusText() == quarter; }))
            << check.StatusText().toStdString();
        check.UpdateClick();
        ASSERT_EQ(questions.size(), 2);
        EXPECT_EQ(questions[1].first, UpdateCheck::Question::StopDownload);
        EXPECT_EQ(questions[1].second, "Download in progress ?\rWould you ilke to stop it ? ");
        // Asking does not pause or end the transfer; only the answer decides.
        EXPECT_TRUE(check.Running());
        check.Answer(UpdateCheck::Question::StopDownload, cancel);
        if (cancel) {
            // No waiting here: cancelling has to stop the transfer and remove the partial file
            // before Answer returns.
            EXPECT_FALSE(check.Running());
            EXPECT_EQ(check.StatusText(), "Download canceled !");
            EXPECT_TRUE(TempFiles().isEmpty());
            // The rest arriving now changes nothing: the next check shows only its own.
            server.Release("/cgi-bin/download.pl?file=VELKUpdate");
            server.Set("/Files/Update.ini", {200, Ini(438, GoodSha()), -1});
            statuses.clear();
            check.UpdateClick();
            ASSERT_TRUE(Idle());
            // The whole list is compared, so a single late progress or completion text from the
            // cancelled download would fail it. Build 438 is not newer, hence no further question.
            EXPECT_EQ(statuses,
                      QStringList({"Connecting to " + server.Address(), "Latest version - v1.0.438"}));
            EXPECT_EQ(questions.size(), 2);
            EXPECT_TRUE(TempFiles().isEmpty());
        } else {
            EXPECT_TRUE(check.Running());
            server.Release("/cgi-bin/download.pl?file=VELKUpdate");
            ASSERT_TRUE(Idle());
            EXPECT_EQ(check.StatusText(), "Downloaded latest version - v1.0.439");
            // The offer, the stop question and the question about the finished file.
            EXPECT_EQ(questions.size(), 3);
            check.Answer(UpdateCheck::Question::ShowDownloaded, false);
            EXPECT_TRUE(ui.opened.isEmpty());
            // The declined question leaves the installer in place, and the next round expects an
            // empty folder after its cancel.
            QFile::remove(check.InstallerPath());
        }
    }
}

TEST_F(Update, WithoutAnAddressOrAServerNothingHangs) {
    settings.SetSetting(SettingId::UpdateAddress, QString());
    EXPECT_FALSE(check.HasAddress());
    // With no address the click ends at once with a message, so there is nothing to wait for.
    check.UpdateClick();
    EXPECT_FALSE(check.Running());
    EXPECT_EQ(check.StatusText(), "No update address is set (Setings/Connection/UpdateAddress)");

    // A port nobody listens on, an address that is no URL.
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Its number has to be read before close(), after
    // which serverPort() returns 0.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // The three addresses fail for different reasons: a refused connection, a scheme other than
    // HTTP, and a URL without a host. All must end idle with the same status.
    for (const QString& address : {QStringLiteral("127.0.0.1:%1").arg(port),
                                   QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("http://")}) {
        SCOPED_TRACE(address.toStdString());
        settings.SetSetting(SettingId::UpdateAddress, address);
        check.UpdateClick();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(check.StatusText(), "Failed to connect probably a internet problem");
    }
}

} // namespace
