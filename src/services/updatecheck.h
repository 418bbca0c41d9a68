#pragma once

#include "services/updatedescription.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class Settings;
class UiPort;

// The about box's update check: fetches the update description from Setings/Connection/UpdateAddress,
// compares its build with this one and, when it is newer and the person agrees, downloads the installer
// into Temp/. Nothing downloaded is ever run: the installer is kept only when it matches the SHA-256 the
// description publishes, and is then shown in its folder for the person to install. Downloads never block,
// are bounded in size and give up on a server that stops sending. The about box shows the status and asks
// the questions; the answers come back through Answer.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Question { StopDownload, DownloadNew, ShowDownloaded };
    static constexpr QRgb kWhite = 0xFFFFFF;
    static constexpr QRgb kGrey = 0xCACACA;
    static constexpr QRgb kYellow = 0xFFFF00;
    static constexpr int kOwnBuild = 438;
    static constexpr qint64 kMaxDescription = 64 * 1024;
    static constexpr qint64 kMaxInstaller = 512LL * 1024 * 1024;
    static constexpr int kDefaultStallMs = 30000;
    static constexpr char kDescriptionPath[] = "/Files/Update.ini";
    static constexpr char kInstallerPath[] = "/cgi-bin/download.pl?file=VELKUpdate";
    static constexpr char kDescriptionFile[] = "update.ini";
    static constexpr char kInstallerFile[] = "VELK-Installer.exe";
    static constexpr char kQuestionTitle[] = "VelkChat";

    UpdateCheck(Settings& settings, const QString& tempDir, UiPort& ui, QObject* parent = nullptr);
    ~UpdateCheck() override;

    QString Address() const;
    bool HasAddress() const { return !Address().isEmpty(); }
    // A download (the description or the installer) is running.
    bool Running() const { return m_reply != nullptr; }
    QString StatusText() const { return m_status; }
    QRgb StatusColour() const { return m_colour; }
    QString InstallerPath() const;

    // The update button: a new check, or while a download runs the question whether to stop it.
    void UpdateClick();
    // The person's answer to a question asked by questionAsked; an answer that no longer fits is ignored.
    void Answer(Question question, bool yes);
    // How long a server may send nothing before the download counts as failed.
    void SetStallTimeout(int ms) { m_stall.setInterval(ms); }

Q_SIGNALS:
    void statusChanged(const QString& text, QRgb colour);
    void questionAsked(UpdateCheck::Question question, const QString& text);
    // A download refused for its checksum; the about box says why.
    void refused(const QString& text);

private:
    enum class State { Idle, Description, Offered, Installer, Downloaded };

    void SetStatus(const QString& text, QRgb colour);
    void SetStatus(const QString& text) { SetStatus(text, m_colour); }
    QUrl UrlOf(const char* path) const;
    void Get(const QUrl& url);
    void Release();
    void Fail();
    void Received();
    void ShowProgress(qint64 received, qint64 total);
    void Finished();
    void DescriptionArrived();
    void InstallerArrived();
    void StartInstaller();

    Settings& m_settings;
    QString m_tempDir;
    UiPort& m_ui;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer m_stall;
    State m_state = State::Idle;
    QString m_status;
    QRgb m_colour = kWhite;
    QByteArray m_buffer;
    UpdateDescription m_description;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
};
