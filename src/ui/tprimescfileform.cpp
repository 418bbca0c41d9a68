/*
 * Shows the download of one inbox entry and controls it through the core's Downloads object, which
 * is addressed by the entry's id. After construction, Open reads the entry, fills the window and,
 * depending on the settings, starts at once. From then on the signals of Downloads, filtered by
 * id, update the display and move the state to Complete, Unavailable or Stopped. Closing the
 * window cancels its transfer, saves position and speed limit, and marks the entry as having no
 * window; the object is then destroyed.
 */
#include "ui/tprimescfileform.h"

#include "app/chatcore.h"
#include "files/downloads.h"
#include "files/fileoffers.h"
#include "files/safefilename.h"
#include "settings/settingids.h"
#include "ui/downloadtrayicon.h"
#include "ui/windowtexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kWindowTop = 500; // Left and Limit follow
// Base of a group of switches read by offset: +2 starts the download on opening, +3 adds the tray
// icon, +7 works without showing the window.
constexpr int kMiscOption1 = 2010;
// Switches for a completed download: +0 closes the window, +1 opens the inbox folder, +3 runs the
// same step as the Executa button.
constexpr int kAfterOption1 = 2020;
constexpr int kFlashWindow = 2203; // Setings/TrayIcon/FlashWindow

} // namespace

TPrimescFileForm::TPrimescFileForm(ChatCore& core, quint64 entryId, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint), m_core(core),
      m_entryId(entryId) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PrimescFileForm"));
    // The default shows a modal box, so a caller such as ButtonStartClick or ButtonExecClick waits
    // here until the user dismisses it.
    showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    m_title = new QLabel(this);
    // The title shows a file name that comes with the entry; plain text keeps tags in such a name
    // from being rendered as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_fileName = new QLineEdit(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_speed = new QLabel(this);
    m_remaining = new QLabel(this);
    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setRange(ClientThread::kMinLimit, ClientThread::kMaxLimit);
    // A vertical slider normally has its lowest value at the bottom, so it is flipped to match the
    // Max and Min labels.
    m_slider->setInvertedAppearance(true); // "Max" (1) at the top
    m_slider->setToolTip(QStringLiteral("Max - Min"));
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_pause = new QPushButton(QStringLiteral("&Pauza"), this);
    m_exec = new QPushButton(QStringLiteral("&Executa"), this);
    m_inbox = new QPushButton(QStringLiteral("&Inbox"), this);
    m_close = new QPushButton(QStringLiteral("A&nulare"), this);
    m_start->setObjectName(QStringLiteral("ButtonStart"));
    m_pause->setObjectName(QStringLiteral("ButtonPauza"));
    m_exec->setObjectName(QStringLiteral("ButtonExec"));
    m_inbox->setObjectName(QStringLiteral("ButtonInbox"));
    m_close->setObjectName(QStringLiteral("ButtonClose"));
    // Pauza becomes available when a download starts, Executa when it is complete.
    m_pause->setEnabled(false);
    m_exec->setEnabled(false);

    auto* speedColumn = new QVBoxLayout;
    speedColumn->addWidget(new QLabel(QStringLiteral("Max"), this), 0, Qt::AlignHCenter);
    speedColumn->addWidget(m_slider, 1, Qt::AlignHCenter);
    speedColumn->addWidget(new QLabel(QStringLiteral("Min"), this), 0, Qt::AlignHCenter);
    auto* main = new QVBoxLayout;
    main->addWidget(m_title);
    main->addWidget(m_fileName);
    main->addWidget(m_progress);
    auto* status = new QHBoxLayout;
    status->addWidget(m_speed, 1);
    status->addWidget(m_remaining, 1);
    main->addLayout(status);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_start, m_pause, m_exec, m_inbox, m_close})
        buttons->addWidget(button);
    main->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main, 1);
    layout->addLayout(speedColumn);
    resize(440, 170);

    Settings& settings = m_core.settings();
    // Clamped because the stored number may lie outside the slider's range. It is set before
    // valueChanged is connected, so loading it does not reach Downloads as a change of limit.
    m_slider->setValue(
        std::clamp(settings.GetInt(kWindowTop + 2), ClientThread::kMinLimit, ClientThread::kMaxLimit));
    move(settings.GetInt(kWindowTop + 1), settings.GetInt(kWindowTop));
    // Done before the window is first shown, since changing window flags hides a visible window.
    if (settings.GetBool(SettingId::Alwaysontop))
        setWindowFlag(Qt::WindowStaysOnTopHint);

    connect(m_start, &QPushButton::clicked, this, &TPrimescFileForm::ButtonStartClick);
    connect(m_pause, &QPushButton::clicked, this, &TPrimescFileForm::ButtonPauzaClick);
    connect(m_exec, &QPushButton::clicked, this, &TPrimescFileForm::ButtonExecClick);
    connect(m_inbox, &QPushButton::clicked, this, &TPrimescFileForm::ButtonInboxClick);
    connect(m_close, &QPushButton::clicked, this, &TPrimescFileForm::CloseClick);
    // Moves of the slider go to Downloads at once; a download started later gets the slider's
    // value through Start.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int limit) { m_core.downloads().SetSpeedLimit(m_entryId, limit); });
    Downloads& downloads = m_core.downloads();
    // Downloads reports on every transfer through the same signals, so each window has to pick out
    // its own id.
    connect(&downloads, &Downloads::progress, this,
            [this](quint64 id, const QString& caption, int percent, const QString& speed,
                   const QString& remaining) {
                if (id == m_entryId)
                    ShowProgress(caption, percent, speed, remaining);
            });
    connect(&downloads, &Downloads::finished, this, &TPrimescFileForm::Finished);
    // Undone in closeEvent, and in the destructor for a window that never got a close event.
    m_core.inbox().SetWindowOpen(m_entryId, true);
    auto* texts = new WindowTexts(m_core.language(), {QStringLiteral("PrimescFileForm")}, this);
    // The title, the name line and the close button depend on the entry and the state, so they are
    // set again after a relabelling.
    connect(texts, &WindowTexts::relabelled, this, &TPrimescFileForm::ApplyTexts);
}

QString TPrimescFileForm::Text(int entry) const {
    return m_core.downloads().windowTexts()(entry);
}

// Builds the texts from the stored members alone, so it can be called at any time. Before Open,
// sender and arrival are both empty and the window title stays as it is.
void TPrimescFileForm::ApplyTexts() {
    if (!m_sender.isEmpty() || !m_arrived.isEmpty())
        setWindowTitle(Catalogue::Format(Text(Downloads::SentBy), {m_sender, m_arrived}));
    if (m_state == State::Complete)
        m_close->setText(Text(Downloads::Close));
    m_title->setText(m_state == State::Unavailable ? m_name + QLatin1Char('\n') + Text(Downloads::Unavailable)
                                                   : m_name);
}

// Covers a window destroyed without a close event, for instance along with its parent. After
// closeEvent the transfer is already cancelled and m_closed skips a second cancel.
TPrimescFileForm::~TPrimescFileForm() {
    if (!m_closed)
        m_core.downloads().Cancel(m_entryId);
    m_core.inbox().SetWindowOpen(m_entryId, false);
}

ClientThread* TPrimescFileForm::Transfer() const {
    return m_core.downloads().Transfer(m_entryId);
}

bool TPrimescFileForm::Setting(int id) {
    return m_core.settings().GetBool(id);
}

QString TPrimescFileForm::LocalPath() const {
    return m_fileName->text();
}

void TPrimescFileForm::SetLocalPath(const QString& path) {
    m_fileName->setText(path);
}

int TPrimescFileForm::SpeedLimit() const {
    return m_slider->value();
}

// Goes through the slider, which bounds the value to its range and passes a real change on to
// Downloads by valueChanged.
void TPrimescFileForm::SetSpeedLimit(int limit) {
    m_slider->setValue(limit);
}

// Listeners hear of real changes only, and find the new state already stored. It does not touch
// the texts, so states that alter them need ApplyTexts afterwards.
void TPrimescFileForm::SetState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Does nothing when the entry no longer exists; the window then stays hidden.
void TPrimescFileForm::Open() {
    const InboxEntry* entry = m_core.inbox().Find(m_entryId);
    if (!entry)
        return;
    // Sender, arrival and name are copied because the entry may be removed on completion while
    // ApplyTexts still needs them.
    m_sender = entry->nick;
    m_arrived = entry->arrived;
    const QString name = SafeFileName::Plain(entry->name);
    m_name = name;
    m_kind = entry->kind;
    ApplyTexts();
    m_progress->setValue(0);
    // The progress bar replaces %p with its percentage. Once the transfer reports, ShowProgress
    // puts a complete caption in place of this format.
    m_progress->setFormat(QStringLiteral("[0 Bytes/") + TransferProgress::SizeText(entry->size, 1) +
                          QStringLiteral("][%p%]"));
    m_fileName->setText(m_core.downloads().ProposedPath(*entry, m_core.InboxDir()));
    if (Setting(kMiscOption1 + 3)) {
        m_trayIcon = new DownloadTrayIcon(this);
        m_trayIcon->SetName(name);
        m_trayIcon->SetPercent(0);
        m_trayIcon->show();
    }
    // A window that is not shown has no reachable start button, so this switch also forces the
    // start below and the closing in CompletionStep.
    const bool unseen = Setting(kMiscOption1 + 7);
    if (!unseen)
        show();
    if (Setting(kMiscOption1 + 2) || unseen)
        ButtonStartClick();
}

// Does nothing for a missing entry or a running transfer, so repeated calls start no second one.
void TPrimescFileForm::ButtonStartClick() {
    Downloads& downloads = m_core.downloads();
    if (!m_core.inbox().Find(m_entryId) || downloads.IsRunning(m_entryId))
        return;
    const QString chosenText = m_fileName->text().trimmed();
    const QFileInfo chosen(chosenText);
    // A path that ends in a slash has no file name and is refused; the field stays open for
    // correction.
    if (chosenText.isEmpty() || chosen.fileName().isEmpty() || chosen.path().isEmpty())
        return;
    // mkpath creates missing folders and also succeeds when they exist. If it fails, the room
    // check below looks at the inbox folder.
    const QString folder = QDir().mkpath(chosen.absolutePath()) ? chosen.absolutePath() : m_core.InboxDir();
    if (const std::optional<QString> root = downloads.NoRoomOn(m_entryId, folder)) {
        showMessage(Catalogue::Format(Text(Downloads::NoRoom), {*root}));
        return;
    }
    const std::optional<QString> path = downloads.Start(m_entryId, chosenText, m_slider->value());
    if (!path)
        return;
    // The field takes the path Start returned, because LocalPath reads it from there when the file
    // or its folder is opened.
    m_fileName->setText(*path);
    m_start->setEnabled(false);
    m_fileName->setEnabled(false);
    m_pause->setEnabled(true);
    m_started = true;
    SetState(State::Downloading);
}

// An empty speed or remaining time means no new figure, so the last one shown stays.
void TPrimescFileForm::ShowProgress(const QString& caption, int percent, const QString& speed,
                                    const QString& remaining) {
    m_progress->setFormat(caption); // carries the percent already
    m_progress->setValue(percent);
    if (!speed.isEmpty())
        m_speed->setText(speed);
    if (!remaining.isEmpty())
        m_remaining->setText(remaining);
    if (m_trayIcon)
        m_trayIcon->SetPercent(percent);
}

void TPrimescFileForm::Finished(quint64 id, ClientThread::Result result, const QString& localPath) {
    if (id != m_entryId)
        return;
    m_fileName->setText(localPath);
    switch (result) {
    case ClientThread::Result::Complete:
        CompletionStep();
        break;
    case ClientThread::Result::Unavailable:
        ShowUnavailable();
        break;
    // A cancelled transfer takes its window along, while the failed and unavailable cases below
    // and above leave it open to be read.
    case ClientThread::Result::Cancelled:
        m_pause->setEnabled(false);
        SetState(State::Stopped);
        close();
        break;
    case ClientThread::Result::EndedShort:
    case ClientThread::Result::Failed:
        // The window stays with its start button off; the entry can be downloaded again from a new one.
        m_pause->setEnabled(false);
        SetState(State::Stopped);
        break;
    }
}

void TPrimescFileForm::ShowUnavailable() {
    QPalette palette = m_title->palette();
    // The value holds its bytes as blue, green, red: 3019216 is 0x2E11D0, hence red D0, green 11
    // and blue 2E.
    palette.setColor(QPalette::WindowText, QColor(0xD0, 0x11, 0x2E)); // colour value 3019216
    m_title->setPalette(palette);
    m_pause->setEnabled(false);
    // The state has to change first, as ApplyTexts adds the notice under the name by looking at
    // it.
    SetState(State::Unavailable);
    ApplyTexts();
}

void TPrimescFileForm::CompletionStep() {
    // The core has reported the file received and, when set (always for a clipboard picture), removed
    // the entry.
    m_exec->setEnabled(true);
    m_pause->setEnabled(false);
    SetState(State::Complete);
    ApplyTexts();
    if (m_trayIcon)
        m_trayIcon->SetPercent(100);
    if (Setting(kAfterOption1 + 1))
        m_core.OpenDocument(m_core.InboxDir());
    bool closing = false;
    // ButtonExecClick closes the window itself. The object still exists afterwards, because
    // deletion on close waits for the event loop, and m_closed then skips the alert and the second
    // close below.
    if (Setting(kAfterOption1 + 3)) {
        ButtonExecClick();
        closing = true;
    }
    // A window that was never shown has to close by itself here, since the user has no button to
    // do it.
    if (Setting(kAfterOption1) || Setting(kMiscOption1 + 7))
        closing = true;
    if (Setting(kFlashWindow) && !m_closed)
        QApplication::alert(this);
    if (closing && !m_closed)
        close();
}

// One button for both directions; Downloads knows whether the transfer is paused, and the window's
// state follows. Without a running transfer it does nothing.
void TPrimescFileForm::ButtonPauzaClick() {
    Downloads& downloads = m_core.downloads();
    if (!downloads.IsRunning(m_entryId))
        return;
    if (downloads.IsPaused(m_entryId)) {
        downloads.Resume(m_entryId);
        SetState(State::Downloading);
    } else {
        downloads.Pause(m_entryId);
        SetState(State::Paused);
    }
}

// Answers true whenever the file cannot be examined or has one sign of being a program: a link, a
// missing or unreadable file, an execute permission, a listed suffix or a known first few bytes.
bool TPrimescFileForm::DesktopWouldRun(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return true; // nothing to open safely
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser))
        return true;
    // This is the part after the last dot in lower case: "photo.jpg.EXE" gives "exe" and matches,
    // "notes.tar.gz" gives "gz" and does not.
    const QString suffix = info.suffix().toLower();
    static const QStringList kRunnable = {
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("sh"),  QStringLiteral("bash"),
        QStringLiteral("run"),     QStringLiteral("bin"),      QStringLiteral("jar"), QStringLiteral("py"),
        QStringLiteral("pl"),      QStringLiteral("exe"),      QStringLiteral("msi"), QStringLiteral("bat"),
        QStringLiteral("cmd"),     QStringLiteral("deb")};
    if (kRunnable.contains(suffix))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // Four bytes are enough for the longest mark. A shorter file gives a shorter head, which
    // simply fails to match a longer mark.
    const QByteArray head = file.read(4);
    // The literal is split because E is a hex digit: written in one piece, the escape would read
    // on as \x7fE.
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("#!") || head.startsWith("MZ");
}

// Opens the file, or its folder if it counts as a program, and closes the window in either case.
// When the file is gone it just closes, and CompletionStep relies on that close.
void TPrimescFileForm::ButtonExecClick() {
    const QString path = LocalPath();
    if (QFileInfo::exists(path)) {
        if (DesktopWouldRun(path)) {
            showMessage(QStringLiteral("%1\nis a program; it is not run. Its folder opens instead.")
                            .arg(QFileInfo(path).fileName()));
            m_core.OpenDocument(QFileInfo(path).absolutePath());
        } else {
            m_core.OpenDocument(path);
        }
    }
    close();
}

void TPrimescFileForm::ButtonInboxClick() {
    const QFileInfo info(LocalPath());
    // The empty check is needed because an empty path resolves to the current directory, which
    // exists and would be opened instead of the inbox folder.
    m_core.OpenDocument(!LocalPath().isEmpty() && info.dir().exists() ? info.absolutePath()
                                                                      : m_core.InboxDir());
    // Once a download has been started the window closes as well, and closeEvent cancels a
    // transfer that is still running.
    if (m_started)
        close();
}

void TPrimescFileForm::CloseClick() {
    close();
}

void TPrimescFileForm::closeEvent(QCloseEvent* event) {
    // Tells the destructor that the cancel is done here, and CompletionStep that ButtonExecClick
    // has already closed the window.
    m_closed = true;
    // The partial file stays.
    m_core.downloads().Cancel(m_entryId);
    // Hidden now because the icon, a child of the window, would otherwise stay until the deferred
    // deletion.
    if (m_trayIcon)
        m_trayIcon->hide();
    Settings& settings = m_core.settings();
    // The same three ids the constructor reads: top, left and speed limit. The slider's value is
    // saved even if no download was started.
    settings.SetSetting(kWindowTop, y());
    settings.SetSetting(kWindowTop + 1, x());
    settings.SetSetting(kWindowTop + 2, m_slider->value());
    m_core.inbox().SetWindowOpen(m_entryId, false);
    event->accept();
}
