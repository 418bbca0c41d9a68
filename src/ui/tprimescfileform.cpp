#include "ui/tprimescfileform.h"

#include "app/chatcore.h"
#include "files/fileoffers.h"
#include "files/safefilename.h"
#include "settings/settingids.h"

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
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kWindowTop = 500; // Left and Limit follow
constexpr int kMiscOption1 = 2010;
constexpr int kAfterOption1 = 2020;

const QString kUnavailable = QStringLiteral("--- FISIERUL NU E DISPONIBIL ---");

} // namespace

TPrimescFileForm::TPrimescFileForm(ChatCore& core, quint64 entryId, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint), m_core(core),
      m_entryId(entryId) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PrimescFileForm"));
    showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    m_title = new QLabel(this);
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
    m_slider->setInvertedAppearance(true); // "Max" (1) at the top
    m_slider->setToolTip(QStringLiteral("Max - Min"));
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_pause = new QPushButton(QStringLiteral("&Pauza"), this);
    m_exec = new QPushButton(QStringLiteral("&Executa"), this);
    m_inbox = new QPushButton(QStringLiteral("&Inbox"), this);
    m_close = new QPushButton(QStringLiteral("A&nulare"), this);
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
    m_slider->setValue(
        std::clamp(settings.GetInt(kWindowTop + 2), ClientThread::kMinLimit, ClientThread::kMaxLimit));
    move(settings.GetInt(kWindowTop + 1), settings.GetInt(kWindowTop));
    if (settings.GetBool(SettingId::Alwaysontop))
        setWindowFlag(Qt::WindowStaysOnTopHint);

    connect(m_start, &QPushButton::clicked, this, &TPrimescFileForm::ButtonStartClick);
    connect(m_pause, &QPushButton::clicked, this, &TPrimescFileForm::ButtonPauzaClick);
    connect(m_exec, &QPushButton::clicked, this, &TPrimescFileForm::ButtonExecClick);
    connect(m_inbox, &QPushButton::clicked, this, &TPrimescFileForm::ButtonInboxClick);
    connect(m_close, &QPushButton::clicked, this, &TPrimescFileForm::CloseClick);
    connect(m_slider, &QSlider::valueChanged, this, [this](int limit) {
        if (m_thread)
            m_thread->SetSpeedLimit(limit);
    });
    m_core.inbox().SetWindowOpen(m_entryId, true);
}

TPrimescFileForm::~TPrimescFileForm() {
    // The thread's destructor cancels and waits for its last access; its signals then find nobody.
    if (m_thread)
        disconnect(m_thread.get(), nullptr, this, nullptr);
    m_thread.reset();
    m_core.inbox().SetWindowOpen(m_entryId, false);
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

void TPrimescFileForm::SetSpeedLimit(int limit) {
    m_slider->setValue(limit);
}

void TPrimescFileForm::SetState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void TPrimescFileForm::Open() {
    const InboxEntry* entry = m_core.inbox().Find(m_entryId);
    if (!entry)
        return;
    setWindowTitle(QStringLiteral("Fisier trimis de %1 [%2]").arg(entry->nick, entry->arrived));
    const QString name = SafeFileName::Plain(entry->name);
    m_title->setText(name);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("[0 Bytes/") + TransferProgress::SizeText(entry->size, 1) +
                          QStringLiteral("][%p%]"));
    QString folder = m_core.InboxDir();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A sender's nick becomes a folder only as one plain name.
    if (Setting(kMiscOption1 + 6))
        folder += SafeFileName::Plain(entry->nick, QStringLiteral("user")) + QLatin1Char('/');
    m_fileName->setText(folder + name);
    const bool unseen = Setting(kMiscOption1 + 7);
    if (!unseen)
        show();
    if (Setting(kMiscOption1 + 2) || unseen)
        ButtonStartClick();
}

void TPrimescFileForm::ButtonStartClick() {
    const InboxEntry* entry = m_core.inbox().Find(m_entryId);
    if (!entry || m_thread)
        return;
    const QFileInfo chosen(m_fileName->text().trimmed());
    if (m_fileName->text().trimmed().isEmpty() || chosen.fileName().isEmpty() || chosen.path().isEmpty())
        return;
    QString folder = chosen.absolutePath();
    if (!QDir().mkpath(folder))
        folder = m_core.InboxDir();
    QString path = QDir(folder).filePath(chosen.fileName());
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < entry->size) {
        showMessage(QStringLiteral("Nu ai destul spatiu pe %1").arg(storage.rootPath()));
        return;
    }
    if (Setting(kMiscOption1)) {
        const std::optional<QString> free = SafeFileName::FreeName(
            path, [](const QString& candidate) { return QFileInfo::exists(candidate); });
        if (!free)
            return;
        path = *free;
    }
    m_fileName->setText(path);
    m_start->setEnabled(false);
    m_fileName->setEnabled(false);
    m_pause->setEnabled(true);

    ClientThread::Options options;
    const QHostAddress binding(m_core.settings().GetSetting(SettingId::Binding));
    if (!binding.isNull() && binding != QHostAddress::AnyIPv4)
        options.local = binding;
    const auto port = quint16(m_core.settings().GetInt(SettingId::TcpPort));
    m_thread = std::make_unique<ClientThread>(QString::fromUtf8(entry->remotePath), QHostAddress(entry->ip),
                                              port, path, entry->size, m_slider->value(), options);
    connect(m_thread.get(), &ClientThread::progress, this, &TPrimescFileForm::ShowProgress);
    connect(m_thread.get(), &ClientThread::finished, this, &TPrimescFileForm::Finished);
    m_started = true;
    SetState(State::Downloading);
    m_thread->Start();
}

void TPrimescFileForm::ShowProgress(const QString& caption, int percent, const QString& speed,
                                    const QString& remaining) {
    m_progress->setFormat(caption); // carries the percent already
    m_progress->setValue(percent);
    if (!speed.isEmpty())
        m_speed->setText(speed);
    if (!remaining.isEmpty())
        m_remaining->setText(remaining);
    if (const InboxEntry* entry = m_core.inbox().Find(m_entryId); entry && entry->percent != percent)
        m_core.inbox().SetPercent(m_entryId, percent);
}

void TPrimescFileForm::Finished(ClientThread::Result result) {
    switch (result) {
    case ClientThread::Result::Complete:
        CompletionStep();
        break;
    case ClientThread::Result::Unavailable:
        ShowUnavailable();
        break;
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
    palette.setColor(QPalette::WindowText, QColor(0xD0, 0x11, 0x2E)); // colour value 3019216
    m_title->setPalette(palette);
    m_title->setText(m_title->text() + QLatin1Char('\n') + kUnavailable);
    m_pause->setEnabled(false);
    SetState(State::Unavailable);
}

void TPrimescFileForm::CompletionStep() {
    m_exec->setEnabled(true);
    m_pause->setEnabled(false);
    m_core.fileOffers().ReportFileReceived(m_entryId);
    m_close->setText(QStringLiteral("I&nchide"));
    SetState(State::Complete);
    const InboxEntry* entry = m_core.inbox().Find(m_entryId);
    const bool picture = entry && entry->kind == '2';
    if (Setting(kAfterOption1 + 1))
        m_core.OpenDocument(m_core.InboxDir());
    bool closing = false;
    if (Setting(kAfterOption1 + 3)) {
        ButtonExecClick();
        closing = true;
    }
    if (Setting(kAfterOption1) || Setting(kMiscOption1 + 7))
        closing = true;
    m_core.inbox().SetAnswered(m_entryId);
    if (Setting(kAfterOption1 + 2) || picture) {
        // Answered: deleting it reports nothing.
        m_core.inbox().SetWindowOpen(m_entryId, false);
        m_core.fileOffers().DeleteInboxEntry(m_entryId);
    }
    if (closing && !m_closed)
        close();
}

void TPrimescFileForm::ButtonPauzaClick() {
    if (!m_thread || !m_thread->IsRunning())
        return;
    if (m_thread->IsPaused()) {
        m_thread->Resume();
        SetState(State::Downloading);
    } else {
        m_thread->Pause();
        SetState(State::Paused);
    }
}

bool TPrimescFileForm::DesktopWouldRun(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return true; // nothing to open safely
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser))
        return true;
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
    const QByteArray head = file.read(4);
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("#!") || head.startsWith("MZ");
}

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
    m_core.OpenDocument(!LocalPath().isEmpty() && info.dir().exists() ? info.absolutePath()
                                                                      : m_core.InboxDir());
    if (m_started)
        close();
}

void TPrimescFileForm::CloseClick() {
    close();
}

void TPrimescFileForm::closeEvent(QCloseEvent* event) {
    m_closed = true;
    if (m_thread) {
        // Closing may come from the thread's own last signal: it goes once that delivery is over. Its
        // destructor cancels and waits; the partial file stays.
        disconnect(m_thread.get(), nullptr, this, nullptr);
        m_thread->Cancel();
        m_thread.release()->deleteLater();
    }
    Settings& settings = m_core.settings();
    settings.SetSetting(kWindowTop, y());
    settings.SetSetting(kWindowTop + 1, x());
    settings.SetSetting(kWindowTop + 2, m_slider->value());
    m_core.inbox().SetWindowOpen(m_entryId, false);
    event->accept();
}
