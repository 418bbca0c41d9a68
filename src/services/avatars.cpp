/*
 * Holds the own picture twice, as an image and as JPEG bytes ready to send, and keeps peers'
 * pictures as files in one folder. Pictures the user picks are scaled and encoded by WritePicture,
 * while bytes from a peer go through Receive, which decodes them as a test and then stores them
 * unchanged. The block and refresh switches live in the settings under the key Parameter builds. A
 * changed switch or stored file is announced with avatarChanged; LoadOwnPicture fills the image
 * and bytes without a signal.
 */
#include "services/avatars.h"

#include "app/safefile.h"
#include "files/safefilename.h"
#include "services/avatarpicture.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAvatars, "velk.avatars")

namespace {

// A picture file the user put there may be a photo; it is scaled down once it is read.
constexpr AvatarPicture::Limits kLocalLimits{qsizetype(16) << 20, 8192, 1000};

// Strips bytes up to 0x20 at both ends, so spaces, line ends and zero bytes count as blank. The
// cast matters where char is signed: the 0xFF that starts a JPEG would otherwise be -1 and be
// stripped too.
QByteArray Trimmed(const QByteArray& bytes) {
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && static_cast<unsigned char>(bytes[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(bytes[end - 1]) <= ' ')
        --end;
    return bytes.mid(start, end - start);
}

} // namespace

Avatars::Avatars(Settings& settings, const LocalIdentity& local, const QString& programFolder, Send send,
                 QObject* parent)
    : QObject(parent), m_settings(settings), m_local(local), m_programFolder(programFolder),
      m_send(std::move(send)) {
    // OwnFile and Folder append names directly, so the slash must be there. An empty folder stays
    // empty, which gives relative paths instead of ones at the root.
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
}

QString Avatars::Parameter(const QString& nick, const QString& computer) {
    return nick + QLatin1Char('_') + computer;
}

QString Avatars::PeerFile(const QString& nick, const QString& computer) const {
    return Folder() +
           SafeFileName::Plain(Parameter(nick, computer) + QStringLiteral(".jpg"), QStringLiteral("_.jpg"));
}

QString Avatars::AvatarPath(const QString& nick, const QString& computer, bool check) const {
    if (nick.isEmpty() && computer.isEmpty())
        return {};
    const bool own = computer == m_local.computer && nick == m_local.nick;
    const QString path = own ? OwnFile() : PeerFile(nick, computer);
    // The block applies to the own picture as well, since both kinds of path pass this test.
    if (check && (IsBlocked(nick, computer) || !QFileInfo(path).isFile()))
        return {};
    return path;
}

bool Avatars::IsBlocked(const QString& nick, const QString& computer) const {
    return m_settings.GetBool(SettingId::AvatarBlockList, Parameter(nick, computer));
}

void Avatars::SetBlocked(const QString& nick, const QString& computer, bool blocked) {
    m_settings.SetSetting(SettingId::AvatarBlockList, blocked, Parameter(nick, computer));
    Q_EMIT avatarChanged(nick, computer);
}

bool Avatars::RefreshAllowed(const QString& nick, const QString& computer) const {
    return m_settings.GetBool(SettingId::AvatarAllowRefresh, Parameter(nick, computer));
}

void Avatars::SetRefreshAllowed(const QString& nick, const QString& computer, bool allowed) {
    m_settings.SetSetting(SettingId::AvatarAllowRefresh, allowed, Parameter(nick, computer));
    Q_EMIT avatarChanged(nick, computer);
}

QImage Avatars::Load(const QString& path, int side) {
    if (path.isEmpty())
        return {};
    const SafeFile::ReadResult file = SafeFile::ReadRegular(path, kLocalLimits.bytes);
    if (file.status != SafeFile::ReadStatus::Ok)
        return {};
    const std::optional<QImage> image = AvatarPicture::DecodeLocal(file.data, kLocalLimits);
    if (!image)
        return {};
    return side > 0 ? AvatarPicture::FitInto(*image, side) : *image;
}

void Avatars::LoadOwnPicture() {
    m_ownPicture = Load(OwnFile(), AvatarPicture::kOwnSide);
    // A null picture encodes to no bytes, and that empty payload is what makes Receive on the
    // other side delete its copy.
    m_ownPayload = AvatarPicture::EncodeJpeg(m_ownPicture);
}

bool Avatars::WritePicture(const QString& path, const QImage& picture) {
    const QByteArray bytes =
        AvatarPicture::EncodeJpeg(AvatarPicture::FitInto(picture, AvatarPicture::kOwnSide));
    if (bytes.isEmpty() || !SafeFile::WriteAtomically(path, bytes)) {
        qCWarning(lcAvatars) << "could not write" << path;
        return false;
    }
    return true;
}

bool Avatars::SetOwnPicture(const QImage& picture) {
    // The old file goes first: if the write then fails, image and payload are cleared too, so the
    // old picture is not sent any more.
    QFile::remove(OwnFile());
    bool written = true;
    if (!picture.isNull())
        written = WritePicture(OwnFile(), picture);
    m_ownPicture = written ? AvatarPicture::FitInto(picture, AvatarPicture::kOwnSide) : QImage();
    m_ownPayload = AvatarPicture::EncodeJpeg(m_ownPicture);
    Q_EMIT avatarChanged(m_local.nick, m_local.computer);
    return written;
}

void Avatars::BroadcastOwn() {
    if (m_send)
        m_send("*", "COMD/INFO#" + m_ownPayload);
}

bool Avatars::SavePeerPicture(const QString& nick, const QString& computer, const QImage& picture) {
    if ((nick.isEmpty() && computer.isEmpty()) || picture.isNull())
        return false;
    QDir().mkpath(Folder());
    const bool written = WritePicture(PeerFile(nick, computer), picture);
    Q_EMIT avatarChanged(nick, computer);
    return written;
}

Avatars::Received Avatars::Receive(const QString& nick, const QString& computer, const QByteArray& payload) {
    // The switch also guards deletion: without it a peer's empty payload changes nothing.
    if ((nick.isEmpty() && computer.isEmpty()) || !RefreshAllowed(nick, computer))
        return Received::Ignored;
    const QString path = PeerFile(nick, computer);
    // Only the emptiness test uses the trimmed bytes; decoding and storing take the payload as it
    // came.
    if (Trimmed(payload).isEmpty()) {
        // With no file there is nothing to redraw, so no signal is sent.
        if (!SafeFile::Exists(path))
            return Received::Ignored;
        QFile::remove(path);
        Q_EMIT avatarChanged(nick, computer);
        return Received::Deleted;
    }
    // Decoded before anything touches the disk: what is stored is always a picture we could show.
    if (!AvatarPicture::DecodeJpeg(payload))
        return Received::Refused;
    QDir().mkpath(Folder());
    if (!SafeFile::WriteAtomically(path, payload)) {
        qCWarning(lcAvatars) << "could not write" << path;
        return Received::Refused;
    }
    Q_EMIT avatarChanged(nick, computer);
    return Received::Saved;
}
