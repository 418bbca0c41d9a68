#pragma once

#include "net/sender.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class Settings;

// The own picture and the pictures of peers: where each lives, which may be shown, receiving and storing
// them. Everything that shows an avatar asks AvatarPath with the check and listens to avatarChanged, so a
// block or a new picture shows everywhere at once.
class Avatars : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;

    // Own file and peer folder are below programFolder (which ends in "/").
    Avatars(Settings& settings, const LocalIdentity& local, const QString& programFolder, Send send,
            QObject* parent = nullptr);

    QString OwnFile() const { return m_programFolder + QStringLiteral("VELKAvatar.jpg"); }
    QString Folder() const { return m_programFolder + QStringLiteral("Avatars/"); }

    // The file of a peer's picture inside Folder(): nick "_" computer ".jpg" made a plain file name.
    QString PeerFile(const QString& nick, const QString& computer) const;
    // Empty when both names are empty; the own file for the local nick and computer; else PeerFile. With
    // check, empty too when that user's avatar is blocked or the file is not there.
    QString AvatarPath(const QString& nick, const QString& computer, bool check) const;

    bool IsBlocked(const QString& nick, const QString& computer) const;
    void SetBlocked(const QString& nick, const QString& computer, bool blocked);
    bool RefreshAllowed(const QString& nick, const QString& computer) const;
    void SetRefreshAllowed(const QString& nick, const QString& computer, bool allowed);

    // At start: the own file, scaled to fit 150 x 150; a missing or unreadable file leaves no picture.
    void LoadOwnPicture();
    const QImage& OwnPicture() const { return m_ownPicture; }
    // What "COMD/INFO#" carries: the own picture as JPEG, empty without one.
    const QByteArray& OwnPayload() const { return m_ownPayload; }
    // The own window's OK: the file is replaced by the picture (removed for a null one) and it becomes the
    // own picture. False when the new file could not be written.
    bool SetOwnPicture(const QImage& picture);
    // "COMD/INFO#" with the own picture to everybody.
    void BroadcastOwn();
    // A picture the user chose for a peer, stored as that peer's file.
    bool SavePeerPicture(const QString& nick, const QString& computer, const QImage& picture);

    enum class Received { Ignored, Saved, Deleted, Refused };
    // "COMD/INFO#" + payload from a peer: only while its refresh is allowed; an empty payload removes the
    // stored picture, anything but a whole JPEG within the limits is refused and nothing is written.
    Received Receive(const QString& nick, const QString& computer, const QByteArray& payload);

    // The picture at a path AvatarPath gave, scaled to fit side (0: as it is); null when it cannot be read.
    static QImage Load(const QString& path, int side = 0);

Q_SIGNALS:
    // That user's picture or its switches changed: lists, tool tips and windows showing it redraw.
    void avatarChanged(const QString& nick, const QString& computer);

private:
    static QString Parameter(const QString& nick, const QString& computer);
    bool WritePicture(const QString& path, const QImage& picture);

    Settings& m_settings;
    const LocalIdentity& m_local;
    QString m_programFolder;
    Send m_send;
    QImage m_ownPicture;
    QByteArray m_ownPayload;
};
