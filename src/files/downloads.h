#pragma once

#include "files/clientthread.h"
#include "lang/catalogue.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class FileOffers;
class Inbox;
class Settings;
struct InboxEntry;

// The downloads of inbox entries that run now, one transfer per entry. An entry stays in the inbox while
// its download runs; a complete one is reported back to the sender and, when the settings say so (always
// for a clipboard picture), leaves the inbox.
class Downloads : public QObject {
    Q_OBJECT
public:
    Downloads(Settings& settings, Inbox& inbox, FileOffers& offers, QObject* parent = nullptr);
    ~Downloads() override;

    // Where the entry's file goes inside folder: the received name made plain, under a sub-folder named
    // after the sender when that option is on.
    QString ProposedPath(const InboxEntry& entry, const QString& folder) const;

    // The folder used when the chosen one cannot be created.
    void SetFallbackFolder(const QString& folder) { m_fallbackFolder = folder; }

    // The root of the file system holding folder when it has less room than the entry's size.
    std::optional<QString> NoRoomOn(quint64 id, const QString& folder) const;

    // Starts fetching the entry into localPath (a file path). The folder is created (the fallback folder
    // is taken when that fails); with the free-name option an existing file is kept and the next free name
    // taken. Returns the path written, or nothing when the entry is unknown, already downloading, or the
    // folder has too little room.
    std::optional<QString> Start(quint64 id, const QString& localPath,
                                 int speedLimit = ClientThread::kMinLimit,
                                 ClientThread::Options options = {});
    void Cancel(quint64 id);
    void Pause(quint64 id);
    void Resume(quint64 id);
    bool IsPaused(quint64 id) const;
    void SetSpeedLimit(quint64 id, int limit);
    bool IsRunning(quint64 id) const { return m_running.count(id) != 0; }
    int Running() const { return int(m_running.size()); }
    // The running transfer of the entry, or null.
    ClientThread* Transfer(quint64 id) const;
    // The download window's translatable texts; the speed and time-left ones go into each transfer.
    Catalogue& windowTexts() { return m_windowTexts; }
    const Catalogue& windowTexts() const { return m_windowTexts; }
    enum WindowText { SentBy = 0, NoRoom = 1, Speed = 2, TimeLeft = 3, Close = 4, Unavailable = 5 };

Q_SIGNALS:
    void progress(quint64 id, const QString& caption, int percent, const QString& speed,
                  const QString& remaining);
    void finished(quint64 id, ClientThread::Result result, const QString& localPath);

private:
    void Finish(quint64 id, ClientThread::Result result);

    struct Download {
        std::unique_ptr<ClientThread> thread;
        QString localPath;
        char kind = '1';
        bool marked = false; // the entry was marked busy here, not by a download window
    };
    Settings& m_settings;
    Inbox& m_inbox;
    FileOffers& m_offers;
    std::map<quint64, Download> m_running;
    QString m_fallbackFolder;
    Catalogue m_windowTexts{Catalogue::Which::ReceiveFileWindow};
};
