/*
 * Runs the update as a state machine with two downloads: first the description, then, if its build
 * is newer and the answer is yes, the installer. Get connects each reply to Received and Finished,
 * which use m_state to tell the two apart. The arrival methods end in a status or a question, and
 * Answer moves the state on. A non-null m_reply means a download is running, and Release is what
 * clears it. Fail returns to Idle from either stage.
 */
#include "services/updatecheck.h"

#include "app/uiport.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <cmath>

namespace {

const QString kFailed = QStringLiteral("Failed to connect probably a internet problem");
const QString kCanceled = QStringLiteral("Download canceled !");
const QString kLatest = QStringLiteral("Latest version - ");
const QString kDownloaded = QStringLiteral("Downloaded latest version - ");
const QString kNoChecksum =
    QStringLiteral("The update publishes no SHA-256 checksum of its installer, so it is not "
                   "downloaded.");
const QString kWrongChecksum =
    QStringLiteral("The downloaded installer does not match the SHA-256 checksum the "
                   "update publishes; it was deleted.");
// The installer is read in blocks of this size at most, so a fast server never fills memory.
constexpr qint64 kReadBuffer = 1024 * 1024;

} // namespace

UpdateCheck::UpdateCheck(Settings& settings, const QString& tempDir, UiPort& ui, QObject* parent)
    : QObject(parent), m_settings(settings), m_tempDir(tempDir), m_ui(ui) {
    // Received restarts this timer with each block, so the limit measures silence from the server
    // and not the length of the whole download.
    m_stall.setSingleShot(true);
    m_stall.setInterval(kDefaultStallMs);
    connect(&m_stall, &QTimer::timeout, this, &UpdateCheck::Fail);
}

UpdateCheck::~UpdateCheck() {
    Release();
    if (m_file)
        m_file->cancelWriting();
}

QString UpdateCheck::Address() const {
    return m_settings.GetSetting(SettingId::UpdateAddress).trimmed();
}

QString UpdateCheck::InstallerPath() const {
    return QDir(m_tempDir).filePath(QLatin1String(kInstallerFile));
}

void UpdateCheck::SetStatus(const QString& text, QRgb colour) {
    m_status = text;
    m_colour = colour;
    Q_EMIT statusChanged(text, colour);
}

QUrl UpdateCheck::UrlOf(const char* path) const {
    QString base = Address();
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("http://"));
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + QLatin1String(path), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

void UpdateCheck::UpdateClick() {
    if (Running()) {
        Q_EMIT questionAsked(Question::StopDownload,
                             QStringLiteral("Download in progress ?\rWould you ilke to stop it ? "));
        return;
    }
    if (!HasAddress()) {
        SetStatus(QStringLiteral("No update address is set (Setings/Connection/UpdateAddress)"), kWhite);
        return;
    }
    // Set before Get, because the reply's handlers choose their branch by it.
    m_state = State::Description;
    SetStatus(QStringLiteral("Connecting to ") + Address(), kWhite);
    // A description left by an earlier run is never read again.
    QFile::remove(QDir(m_tempDir).filePath(QLatin1String(kDescriptionFile)));
    // A stopped or failed description can leave part of its text here, which would otherwise be
    // joined to the new one.
    m_buffer.clear();
    const QUrl url = UrlOf(kDescriptionPath);
    if (!url.isValid()) {
        Fail();
        return;
    }
    Get(url);
}

void UpdateCheck::Answer(Question question, bool yes) {
    switch (question) {
    case Question::StopDownload:
        // The download may have ended while the question was open; then there is nothing to stop
        // and the state stays as it is.
        if (yes && Running()) {
            const bool installer = m_state == State::Installer;
            Release();
            if (installer && m_file)
                m_file->cancelWriting();
            m_file.reset();
            m_state = State::Idle;
            SetStatus(kCanceled);
        }
        return;
    case Question::DownloadNew:
        // Leaving Offered uses up the offer, so a second answer, or one given after a new check
        // has begun, does nothing.
        if (m_state != State::Offered)
            return;
        m_state = State::Idle;
        if (yes)
            StartInstaller();
        return;
    case Question::ShowDownloaded:
        if (m_state != State::Downloaded)
            return;
        m_state = State::Idle;
        // Shown, never run: the person installs it.
        if (yes)
            m_ui.OpenDocument(m_tempDir);
        return;
    }
}

void UpdateCheck::Get(const QUrl& url) {
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects may go from http to https but not from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_manager->get(request);
    // Once this much is unread the reply stops taking data from the network until Received empties
    // it.
    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateCheck::Received);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::Finished);
    m_stall.start();
}

void UpdateCheck::Release() {
    m_stall.stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared and disconnected before the abort, since abort emits finished at once and would
    // re-enter Finished. Deletion is deferred because Release can run inside one of the reply's
    // own signals.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void UpdateCheck::Fail() {
    Release();
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    m_state = State::Idle;
    SetStatus(kFailed, kYellow);
}

void UpdateCheck::Received() {
    if (!m_reply)
        return;
    m_stall.start();
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_state == State::Description) {
        // Checked before appending, so the buffer never exceeds 65536 bytes.
        if (m_buffer.size() + chunk.size() > kMaxDescription)
            return Fail();
        m_buffer += chunk;
        return;
    }
    // Zero when the server announces no length: progress is then not shown, and the limit rests on
    // the bytes counted so far. An announced length over the limit fails at the first block.
    const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (m_received > kMaxInstaller || total > kMaxInstaller || !m_file ||
        m_file->write(chunk) != chunk.size())
        return Fail();
    // Hashes the same bytes that were just written, so the file need not be read again.
    m_hash.addData(chunk);
    if (total > 0 && !chunk.isEmpty())
        ShowProgress(m_received, total);
}

void UpdateCheck::ShowProgress(qint64 received, qint64 total) {
    // 1 MB of 3 MB gives 33 percent; the caller ensures that total is above zero.
    const int percent = int(std::lround(double(received) * 100.0 / double(total)));
    SetStatus(QStringLiteral("Downloading file : [ %1 / %2 ][ %3% ] ")
                  .arg(VelkUtils::SizeText(received, 2), VelkUtils::SizeText(total, 2))
                  .arg(percent));
}

void UpdateCheck::Finished() {
    if (!m_reply)
        return;
    // Takes what is still unread when the reply ends. This can call Fail, which clears m_reply,
    // hence the second check.
    Received();
    if (!m_reply)
        return; // failed on the last block
    // Without an HTTP status this is 0, which fails the range test below.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    // Must follow the reads of status and error, and precede the arrival methods: an answer to
    // their question may start the next download and set m_reply again.
    Release();
    if (!ok)
        return Fail();
    if (m_state == State::Description)
        DescriptionArrived();
    else if (m_state == State::Installer)
        InstallerArrived();
}

void UpdateCheck::DescriptionArrived() {
    m_description = UpdateDescription::Parse(m_buffer);
    m_buffer.clear();
    m_state = State::Idle;
    const QString latest = kLatest + m_description.version;
    // A description without a readable build has build 0, below 438, so it ends here in grey and
    // offers nothing.
    if (m_description.build < kOwnBuild) {
        SetStatus(latest, kGrey);
    } else if (m_description.build == kOwnBuild) {
        SetStatus(latest, kWhite);
    } else if (m_description.sha256.isEmpty()) {
        // What cannot be checked is not fetched at all.
        SetStatus(latest + QStringLiteral(" - no SHA-256 checksum published"), kYellow);
        Q_EMIT refused(kNoChecksum);
    } else {
        SetStatus(latest, kYellow);
        // Set before the signal, since a directly connected receiver may call Answer before the
        // emit returns.
        m_state = State::Offered;
        Q_EMIT questionAsked(Question::DownloadNew,
                             QStringLiteral("Would you like to download the new version ?\r") + latest);
    }
}

void UpdateCheck::StartInstaller() {
    const QUrl url = UrlOf(kInstallerPath);
    QDir().mkpath(m_tempDir);
    // Data goes to a temporary file that replaces the target on commit, so an installer from an
    // earlier run survives a failed download.
    m_file = std::make_unique<QSaveFile>(InstallerPath());
    if (!url.isValid() || !m_file->open(QIODevice::WriteOnly))
        return Fail();
    m_hash.reset();
    // Received also counted the description's bytes, so the installer's count has to start again
    // from zero.
    m_received = 0;
    m_state = State::Installer;
    Get(url);
}

void UpdateCheck::InstallerArrived() {
    m_state = State::Idle;
    // toHex gives lower-case digits and Parse stores the digest in lower case, so a plain
    // comparison is enough. It comes before the commit, so a mismatching file never gets the
    // installer's name.
    if (m_hash.result().toHex() != m_description.sha256) {
        m_file->cancelWriting();
        m_file.reset();
        SetStatus(kWrongChecksum, kYellow);
        Q_EMIT refused(kWrongChecksum);
        return;
    }
    const bool committed = m_file->commit();
    m_file.reset();
    if (!committed)
        return Fail();
    const QString downloaded = kDownloaded + m_description.version;
    SetStatus(downloaded);
    m_state = State::Downloaded;
    Q_EMIT questionAsked(Question::ShowDownloaded,
                         downloaded + QStringLiteral("\rWould you like to see the downloaded file ?"));
}
