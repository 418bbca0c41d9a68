/*
 * Drives the download window from the outside: one peer offers a file, a window is opened on the
 * inbox entry that results, and the window's button handlers are called directly. The transfer
 * runs in the background, so the tests wait for a state, a label or the window's disappearance
 * before they judge anything. They then compare the widgets, the file on disk, the inbox entry and
 * the messages the sender got. Settings are written before the window that should obey them is
 * opened. A separate table checks which files count as programs.
 */
#include "filestestpeers.h"
#include "ui/downloadtrayicon.h"
#include "ui/tprimescfileform.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

constexpr int kWindowLimit = 502;
// Base of a run of on/off settings. The tests use offset 0 for free names, 3 for the tray icon, 6
// for a folder per sender and 7 for an unseen download.
constexpr int kMiscOption1 = 2010;
// First of four neighbouring settings, 2020 to 2023, one for each step taken after a download.
constexpr int kAfterOption1 = 2020;

struct DownloadWindowTest : FilesPeers {
    // A form can delete itself once it closes. The QPointer then turns null, which is how the
    // tests notice the end of a window.
    QPointer<TPrimescFileForm> window;

    void SetUp() override {
        FilesPeers::SetUp();
        // All four after-download steps start off, so a finished window stays open to be inspected
        // unless a test turns them on.
        for (int i = 0; i < 4; ++i)
            core.settings().SetSetting(kAfterOption1 + i, false);
    }
    void TearDown() override {
        // The form works on core, so it has to go before the base class takes the peers down. If
        // it has already deleted itself, this deletes null, which does nothing.
        delete window.data();
        FilesPeers::TearDown();
    }
    // The returned reference is good only while the form lives. Tests that wait for the window to
    // vanish copy what they need, such as the local path, beforehand.
    TPrimescFileForm& Open(quint64 id) {
        window = new TPrimescFileForm(core, id);
        // Set before Open() so that a message raised while opening is collected too.
        window->showMessage = [this](const QString& text) { messages << text; };
        window->Open();
        return *window;
    }
    bool WaitState(TPrimescFileForm::State state) {
        // The null test comes first because the form may vanish during the wait. In that case the
        // wait runs out and the result is false.
        return WaitFor([&] { return window && window->CurrentState() == state; }, 15000);
    }
    static QByteArray Bytes(int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The i / 251 term shifts the pattern slowly, so it does not simply repeat after 256
        // bytes: byte 0 is 0, while byte 256 is 1792 + 1, which is 1 as a char. Lost or swapped
        // blocks therefore show up in a comparison.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        return bytes;
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList messages;
};

TEST_F(DownloadWindowTest, ACompleteDownloadReportsAndOffersTheFile) {
    const QByteArray bytes = Bytes(300000);
    const quint64 id = Offer(MakeFile("data.txt", bytes));
    ASSERT_NE(id, 0u);
    TPrimescFileForm& form = Open(id);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.TitleLabel()->text(), "data.txt");
    // format() gives the raw template, so %p is still unreplaced here, while text() further down
    // has the number filled in. 300000 / 1024 is 292.97, shown as 293.0 KB.
    EXPECT_EQ(form.Progress()->format(), "[0 Bytes/293.0 KB][%p%]");
    EXPECT_EQ(form.LocalPath(), QDir(core.InboxDir()).filePath("data.txt"));
    EXPECT_TRUE(core.inbox().Find(id)->windowOpen);

    form.ButtonStartClick();
    EXPECT_FALSE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.PauseButton()->isEnabled());
    ASSERT_TRUE(WaitState(TPrimescFileForm::State::Complete));
    EXPECT_EQ(Read(form.LocalPath()), bytes);
    EXPECT_TRUE(form.ExecButton()->isEnabled());
    EXPECT_FALSE(form.PauseButton()->isEnabled());
    EXPECT_EQ(form.CloseButton()->text(), "I&nchide");
    EXPECT_EQ(form.Progress()->value(), 100);
    EXPECT_EQ(form.Progress()->text(), "[293.0 KB/293.0 KB][100%]");
    EXPECT_EQ(core.inbox().Find(id)->percent, 100);
    EXPECT_TRUE(core.inbox().Find(id)->answered);
    EXPECT_TRUE(form.isVisible()); // no after-download option is on
    EXPECT_TRUE(SenderGot("COMD/RECVFILE1"));
}

// With the tray option the download's own tray icon carries the last two digits of its percent.
TEST_F(DownloadWindowTest, TheTrayIconShowsTheLastTwoDigitsOfThePercent) {
    // A single digit gets no leading zero, and 100 becomes "00" because only two digits are kept.
    for (const auto& [percent, text] :
         std::vector<std::pair<int, QString>>{{0, "0"}, {7, "7"}, {42, "42"}, {100, "00"}})
        EXPECT_EQ(DownloadTrayIcon::PercentText(percent), text) << percent;

    const quint64 id = Offer(MakeFile("song.ogg", Bytes(200000)));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Open(id).TrayIcon(), nullptr) << "off by default";
    // The first window was opened with the option off. Closing it leaves the unanswered entry in
    // the inbox, so a second window can be opened on the same id with the option on.
    window->close();
    core.settings().SetSetting(kMiscOption1 + 3, true);
    TPrimescFileForm& form = Open(id);
    ASSERT_NE(form.TrayIcon(), nullptr);
    EXPECT_EQ(form.TrayIcon()->toolTip(), "song.ogg");
    form.ButtonStartClick();
    ASSERT_TRUE(WaitState(TPrimescFileForm::State::Complete));
    EXPECT_EQ(form.TrayIcon()->Text(), "00");
}

// With the after-download options on: the inbox folder and the file open, the entry goes without a report
// of "not taken", and the window closes.
TEST_F(DownloadWindowTest, AfterDownloadStepsOpenDeleteAndClose) {
    for (int i = 0; i < 4; ++i)
        core.settings().SetSetting(kAfterOption1 + i, true);
    const quint64 id = Offer(MakeFile("notes.txt", "some notes"));
    ASSERT_NE(id, 0u);
    TPrimescFileForm& form = Open(id);
    const QString local = form.LocalPath();
    form.ButtonStartClick();
    ASSERT_TRUE(WaitFor([&] { return window.isNull(); }, 15000));
    EXPECT_EQ(core.inbox().Find(id), nullptr);
    // The order counts: the folder is opened first, then the file.
    EXPECT_EQ(port.opened, QStringList({core.InboxDir(), local}));
    EXPECT_TRUE(SenderGot("COMD/RECVFILE1"));
    // That a message was not sent can be judged only after the traffic has settled, or a late one
    // would be missed.
    ASSERT_TRUE(net.Settle(1));
    for (const QByteArray& payload : net[0].payloads)
        EXPECT_FALSE(payload.contains("COMD/RECVFILE0"));
}

TEST_F(DownloadWindowTest, AFileNoLongerOfferedShowsUnavailable) {
    const quint64 id = Offer(MakeFile("gone.txt", "gone"));
    ASSERT_NE(id, 0u);
    // The offer is withdrawn on the sender's side only. The inbox entry remains, so the window
    // still opens and learns of it when the download starts.
    sender.outbox().CancelAll();
    TPrimescFileForm& form = Open(id);
    form.ButtonStartClick();
    ASSERT_TRUE(WaitState(TPrimescFileForm::State::Unavailable));
    EXPECT_EQ(form.TitleLabel()->text(), "gone.txt\n--- FISIERUL NU E DISPONIBIL ---");
    EXPECT_EQ(form.TitleLabel()->palette().color(QPalette::WindowText), QColor(0xD0, 0x11, 0x2E));
    EXPECT_FALSE(form.PauseButton()->isEnabled());
    EXPECT_FALSE(form.StartButton()->isEnabled());
    EXPECT_FALSE(core.inbox().Find(id)->answered);
}

// A slow download (the slowest speed) is paused, resumed and then closed: the thread stops reading while
// paused, closing cancels it, keeps the partial file and the entry, and stores the slider.
TEST_F(DownloadWindowTest, PauseResumeAndCloseMidTransfer) {
    const QByteArray bytes = Bytes(8 * ClientThread::kBlockBytes);
    const quint64 id = Offer(MakeFile("slow.bin", bytes));
    ASSERT_NE(id, 0u);
    // Stored before the window opens, because the form takes its starting speed from this setting.
    core.settings().SetSetting(kWindowLimit, 13);
    TPrimescFileForm& form = Open(id);
    EXPECT_EQ(form.SpeedLimit(), 13);
    form.ButtonStartClick();
    // Some blocks in, the speed is shown.
    ASSERT_TRUE(WaitFor([&] { return !form.SpeedLabel()->text().isEmpty(); }, 15000));
    EXPECT_TRUE(form.SpeedLabel()->text().startsWith("Viteza ")) << form.SpeedLabel()->text().toStdString();

    form.ButtonPauzaClick();
    EXPECT_EQ(form.CurrentState(), TPrimescFileForm::State::Paused);
    // The state changes as soon as the button is clicked, but the thread comes to rest later.
    // Reading Received() before it is held could give a number that still grows.
    ASSERT_TRUE(WaitFor([&] { return form.Transfer()->IsHeld(); }, 15000));
    const qint64 held = form.Transfer()->Received();
    form.ButtonPauzaClick();
    EXPECT_EQ(form.CurrentState(), TPrimescFileForm::State::Downloading);
    ASSERT_TRUE(WaitFor([&] { return form.Transfer()->Received() > held; }, 15000));

    // A new speed must reach the transfer already running, not just the next one.
    form.SetSpeedLimit(5);
    EXPECT_EQ(form.Transfer()->SpeedLimit(), 5);
    // Back to the slowest speed, so that the transfer is still unfinished when the window closes.
    form.SetSpeedLimit(13);
    const QString local = form.LocalPath();
    form.CloseClick();
    ASSERT_TRUE(WaitFor([&] { return window.isNull(); }));
    const QByteArray partial = Read(local);
    EXPECT_GT(partial.size(), 0);
    EXPECT_LT(partial.size(), bytes.size());
    // What was kept must be an exact beginning of the file, without gaps or foreign bytes.
    EXPECT_EQ(partial, bytes.left(partial.size()));
    ASSERT_NE(core.inbox().Find(id), nullptr);
    EXPECT_FALSE(core.inbox().Find(id)->windowOpen);
    EXPECT_FALSE(core.inbox().Find(id)->answered);
    EXPECT_EQ(core.settings().GetInt(kWindowLimit), 13);
}

TEST_F(DownloadWindowTest, ProposedNamesKeepTheNickFolderPlainAndAvoidExistingFiles) {
    core.settings().SetSetting(kMiscOption1 + 6, true); // a folder per sender
    core.settings().SetSetting(kMiscOption1, true);     // free names
    const quint64 id = Offer(MakeFile("same.txt", "new"));
    ASSERT_NE(id, 0u);
    const QString nick = core.inbox().Find(id)->nick;
    TPrimescFileForm& form = Open(id);
    const QString proposed = QDir(core.InboxDir()).filePath(nick + "/same.txt");
    EXPECT_EQ(form.LocalPath(), proposed);
    // The clashing file is created after the window has proposed its name, so the clash can be
    // noticed only when the download starts. The name then moves on from same.txt to same(2).txt.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(proposed).path()));
    QFile old(proposed);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    form.ButtonStartClick();
    ASSERT_TRUE(WaitState(TPrimescFileForm::State::Complete));
    EXPECT_EQ(form.LocalPath(), QDir(core.InboxDir()).filePath(nick + "/same(2).txt"));
    EXPECT_EQ(Read(proposed), "old");
    EXPECT_EQ(Read(form.LocalPath()), "new");
}

// Downloading unseen: the window never shows, starts at once and goes when the file is in.
TEST_F(DownloadWindowTest, AnUnseenDownloadStartsAtOnceAndCloses) {
    core.settings().SetSetting(kMiscOption1 + 7, true);
    const QByteArray bytes = Bytes(100000);
    const quint64 id = Offer(MakeFile("quiet.bin", bytes));
    ASSERT_NE(id, 0u);
    TPrimescFileForm& form = Open(id);
    EXPECT_FALSE(form.isVisible());
    // A transfer exists straight after opening, with no click on the start button.
    EXPECT_NE(form.Transfer(), nullptr);
    const QString local = form.LocalPath();
    ASSERT_TRUE(WaitFor([&] { return window.isNull(); }, 15000));
    EXPECT_EQ(Read(local), bytes);
    ASSERT_NE(core.inbox().Find(id), nullptr);
    EXPECT_TRUE(core.inbox().Find(id)->answered);
    EXPECT_FALSE(core.inbox().Find(id)->windowOpen);
}

TEST_F(DownloadWindowTest, AnEmptyNameStartsNothing) {
    const quint64 id = Offer(MakeFile("x.txt", "x"));
    ASSERT_NE(id, 0u);
    TPrimescFileForm& form = Open(id);
    // Nothing, only blanks, and a folder without a file name. Each is refused with the start
    // button left enabled, so one window can serve all three rounds.
    for (const QString& name : {QString(), QString("   "), QString("/tmp/")}) {
        form.SetLocalPath(name);
        form.ButtonStartClick();
        EXPECT_EQ(form.Transfer(), nullptr) << name.toStdString();
        EXPECT_TRUE(form.StartButton()->isEnabled());
    }
}

// What the desktop would run as a program is never handed to it: the window says so and opens the folder.
TEST(DownloadWindowExec, ProgramsAreRecognised) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool executable;
        bool runs;
    };
    // The reasons differ: leading bytes for tool and script.txt, whatever their names say, the
    // execute permission for readme.md, and the ending for app.AppImage and setup.sh, whose
    // contents are plain words. The ELF literal is split because the E would otherwise be read as
    // part of the \x7f escape.
    const Case cases[] = {
        {"notes.txt", "plain text", false, false},
        {"photo.png", "\x89PNG\r\n", false, false},
        {"tool",
         "\x7f"
         "ELF\x02\x01",
         false, true},
        {"script.txt", "#!/bin/sh\necho hi\n", false, true},
        {"readme.md", "hello", true, true},
        {"app.desktop", "[Desktop Entry]\n", false, true},
        {"app.AppImage", "data", false, true},
        {"setup.sh", "echo", false, true},
        {"win.exe", "MZ\x90", false, true},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        if (c.executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        EXPECT_EQ(TPrimescFileForm::DesktopWouldRun(path), c.runs) << c.name;
    }
    // The target is plain text and passes by itself, yet a link to it counts as something that
    // would run.
    ASSERT_TRUE(QFile::link(dir.filePath("notes.txt"), dir.filePath("link.txt")));
    EXPECT_TRUE(TPrimescFileForm::DesktopWouldRun(dir.filePath("link.txt")));
}

TEST_F(DownloadWindowTest, ExecutingAProgramOpensItsFolderInstead) {
    const quint64 id = Offer(MakeFile("run.txt", "#!/bin/sh\nrm -rf ~\n"));
    ASSERT_NE(id, 0u);
    TPrimescFileForm& form = Open(id);
    form.ButtonStartClick();
    ASSERT_TRUE(WaitState(TPrimescFileForm::State::Complete));
    const QString local = form.LocalPath();
    form.ButtonExecClick();
    ASSERT_TRUE(WaitFor([&] { return window.isNull(); }));
    // Only the folder was handed to the desktop. Had the file been opened as well, the list would
    // hold a second path.
    EXPECT_EQ(port.opened, QStringList({QFileInfo(local).absolutePath()}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("run.txt"));
}

} // namespace
