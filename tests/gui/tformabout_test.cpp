/*
 * Runs the about box of a real main form against a small HTTP server on the local machine. The
 * fixture points the update address at that server; a test sets what Update.ini and the download
 * return, clicks the update button and waits, since replies and questions arrive through the event
 * loop. The status line, the open question and the recorded document requests show the outcome. An
 * open question is answered before the button starts the next check.
 */
#include "app/chatcore.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/tinyhttpserver.h"
#include "support/waitfor.h"
#include "ui/tformabout.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Text prompts get no answer, and a document to be opened is only noted in opened, so a test can
// read which folder would have been shown.
class RecordingUi : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void OpenDocument(const QString& target) override { opened << target; }
    QStringList opened;
};

// The about box of one peer, its update check against a server of the test's own on 127.0.0.1.
struct AboutBox : ::testing::Test {
    PeerNetwork net{1, PeerNetwork::Mode::Broadcast};
    ChatCore& core = *net[0].core;
    TVELKMainForm form{core};
    RecordingUi ui;
    TinyHttpServer server;
    const QByteArray installer = QByteArray(8192, 'v');

    void SetUp() override {
        core.SetUiPort(&ui);
        core.settings().SetSetting(SettingId::UpdateAddress, server.Address());
        server.Set("/cgi-bin/download.pl?file=VELKUpdate", {200, installer, -1});
        form.show();
    }
    // ui is declared after the network and the form and so destroyed before them, which is why the
    // core must let go of the port here.
    void TearDown() override { core.SetUiPort(nullptr); }
    // Builds the answer for Update.ini: Ini(439) offers v1.0.439 with the true hash of installer.
    // With goodSha false the hash is 64 times f, which has the length of a SHA-256 in hex but does
    // not match the file.
    QByteArray Ini(int build, bool goodSha = true) const {
        const QByteArray sha = goodSha
                                   ? QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()
                                   : QByteArray(64, 'f');
        return "[version]\nnew=v1.0." + QByteArray::number(build) + "\nBuild=" + QByteArray::number(build) +
               "\nSHA256=" + sha + "\n";
    }
    static QColor TextColour(const TFormAbout& about) {
        return about.LabelStatus()->palette().color(QPalette::WindowText);
    }
    // Waits for the box's open question of that kind and answers it.
    static bool Answer(TFormAbout& about, const char* name, QMessageBox::StandardButton button) {
        // Waits for the object name and not just for some box, so a question of another kind is
        // not answered by mistake. False means that it did not come in time.
        if (!WaitFor([&] { return about.OpenQuestion() && about.OpenQuestion()->objectName() == name; }))
            return false;
        QMessageBox* box = about.OpenQuestion();
        box->button(button)->click();
        return true;
    }
};

TEST_F(AboutBox, TheToolbarAndTheTrayOpenOneBoxWithNameVersionAndBuild) {
    QAction* despre = nullptr;
    for (QAction* action : form.MainToolBar()->actions())
        if (action->text() == "Despre")
            despre = action;
    ASSERT_TRUE(despre);
    despre->trigger();
    TFormAbout* about = form.About();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->LabelVersion()->text(), "VelkChat v1.0.0 Build 438");
    // A second request returns the box that is already open. After close the form may drop its
    // pointer only later, so the test waits for that.
    EXPECT_EQ(form.ShowAbout(), about);
    about->close();
    ASSERT_TRUE(WaitFor([&] { return !form.About(); }));
}

TEST_F(AboutBox, WithoutAnAddressTheButtonSaysSo) {
    core.settings().SetSetting(SettingId::UpdateAddress, QString());
    TFormAbout* about = form.ShowAbout();
    EXPECT_FALSE(about->ButtonUpdate()->isEnabled());
    EXPECT_EQ(about->ButtonUpdate()->text(), "No update address set");
}

TEST_F(AboutBox, TheStatusLineShowsTheCheckInItsColours) {
    // The running build is 438, so 439 is newer, 438 equal and 437 older, and the newer one brings
    // up a question. Build 0 makes the server answer 404, which gives the connection failure text
    // in the same yellow as a new version.
    const struct {
        const char* name;
        int build;
        QString status;
        QColor colour;
        bool asks;
    } cases[] = {
        {"newer", 439, "Latest version - v1.0.439", QColor(0xFFFF00), true},
        {"equal", 438, "Latest version - v1.0.438", QColor(0xFFFFFF), false},
        {"older", 437, "Latest version - v1.0.437", QColor(0xCACACA), false},
        {"no server", 0, "Failed to connect probably a internet problem", QColor(0xFFFF00), false},
    };
    TFormAbout* about = form.ShowAbout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("/Files/Update.ini", c.build ? TinyHttpServer::Route{200, Ini(c.build), -1}
                                                : TinyHttpServer::Route{404, "", -1});
        QTest::mouseClick(about->ButtonUpdate(), Qt::LeftButton);
        // The reply may already be in when the click returns, so the final status is accepted here
        // as well as the connecting text.
        EXPECT_TRUE(about->LabelStatus()->text().startsWith("Connecting to http://127.0.0.1:") ||
                    about->LabelStatus()->text() == c.status);
        ASSERT_TRUE(WaitFor([&] { return about->LabelStatus()->text() == c.status; }))
            << about->LabelStatus()->text().toStdString();
        EXPECT_EQ(TextColour(*about), c.colour);
        if (c.asks) {
            ASSERT_TRUE(WaitFor([&] { return about->OpenQuestion(); }));
            EXPECT_EQ(about->OpenQuestion()->text(),
                      "Would you like to download the new version ?\nLatest version - v1.0.439");
            EXPECT_EQ(about->OpenQuestion()->windowTitle(), "VelkChat");
            // With VELK_SCREENSHOT_DIR set (scripts/screenshots), the box as a newer build is offered.
            const QString dir = qEnvironmentVariable("VELK_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
                QApplication::processEvents();
                EXPECT_TRUE(about->grab().save(dir + "/about-newer.png"));
            }
            ASSERT_TRUE(Answer(*about, "UpdateQuestion", QMessageBox::No));
        }
    }
    EXPECT_FALSE(server.Requests().contains("/cgi-bin/download.pl?file=VELKUpdate"));
}

TEST_F(AboutBox, YesDownloadsShowsTheFolderAndAWrongChecksumIsRefused) {
    TFormAbout* about = form.ShowAbout();
    server.Set("/Files/Update.ini", {200, Ini(439), -1});
    QTest::mouseClick(about->ButtonUpdate(), Qt::LeftButton);
    ASSERT_TRUE(Answer(*about, "UpdateQuestion", QMessageBox::Yes));
    // The offer and the folder question share the name UpdateQuestion, so the finished status is
    // awaited before the next answer is given.
    ASSERT_TRUE(
        WaitFor([&] { return about->LabelStatus()->text() == "Downloaded latest version - v1.0.439"; }));
    ASSERT_TRUE(WaitFor([&] { return about->OpenQuestion(); }));
    EXPECT_EQ(about->OpenQuestion()->text(),
              "Downloaded latest version - v1.0.439\nWould you like to see the downloaded file ?");
    ASSERT_TRUE(Answer(*about, "UpdateQuestion", QMessageBox::Yes));
    EXPECT_EQ(ui.opened, QStringList{core.TempDir()});

    // Build 440 is still newer than the running 438, so it is offered and downloaded, but the
    // checksum does not match and UpdateRefused appears. opened keeps its one entry from the first
    // round.
    server.Set("/Files/Update.ini", {200, Ini(440, false), -1});
    QTest::mouseClick(about->ButtonUpdate(), Qt::LeftButton);
    ASSERT_TRUE(Answer(*about, "UpdateQuestion", QMessageBox::Yes));
    ASSERT_TRUE(WaitFor(
        [&] { return about->OpenQuestion() && about->OpenQuestion()->objectName() == "UpdateRefused"; }));
    EXPECT_TRUE(about->OpenQuestion()->text().contains("SHA-256"));
    EXPECT_TRUE(about->LabelStatus()->text().contains("does not match"));
    EXPECT_EQ(ui.opened.size(), 1);
}

TEST_F(AboutBox, TheButtonDuringTheDownloadAsksWhetherToStop) {
    TFormAbout* about = form.ShowAbout();
    server.Set("/Files/Update.ini", {200, Ini(439), -1});
    // With 2048 of the 8192 bytes sent, the download stands at 2048 / 8192 = 25% and is still
    // running when the button is clicked.
    server.Set("/cgi-bin/download.pl?file=VELKUpdate", {200, installer, 2048});
    QTest::mouseClick(about->ButtonUpdate(), Qt::LeftButton);
    ASSERT_TRUE(Answer(*about, "UpdateQuestion", QMessageBox::Yes));
    ASSERT_TRUE(WaitFor([&] { return about->LabelStatus()->text().contains("[ 25% ]"); }))
        << about->LabelStatus()->text().toStdString();
    EXPECT_TRUE(about->LabelStatus()->text().startsWith("Downloading file : [ "));
    // No comes first because Yes ends the download. Running is read right after the click, without
    // waiting, so stopping must take effect at once.
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        QTest::mouseClick(about->ButtonUpdate(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return about->OpenQuestion(); }));
        EXPECT_EQ(about->OpenQuestion()->text(), "Download in progress ?\nWould you ilke to stop it ? ");
        ASSERT_TRUE(Answer(*about, "UpdateQuestion", button));
        EXPECT_EQ(core.updateCheck().Running(), button == QMessageBox::No);
    }
    EXPECT_EQ(about->LabelStatus()->text(), "Download canceled !");
}

} // namespace
