#pragma once

#include "files/inbox.h"
#include "net/sender.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Catalogue;
class ChatPages;
class Clock;
class Outbox;
class Settings;
struct TBasicUserData;

// Offering files and the reports that come back: the offer and report handlers of the dispatcher, the
// inbox limit, and deleting inbox entries with their report.
class FileOffers : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    static constexpr int kPluginOffered = 40301;
    static constexpr int kPluginArrived = 40302;
    static constexpr int kPluginNotTaken = 40303;
    static constexpr int kPluginRefused = 40304;
    static constexpr int kPluginReceived = 40305;
    // An offer's path and name are kept while it waits in the inbox; real ones are far shorter than these.
    static constexpr int kMaxPathBytes = 4096;
    static constexpr int kMaxNameBytes = 1024;
    // The everybody marker among the recipients of an offer.
    static constexpr const TBasicUserData* kEverybody = nullptr;

    // programDir is the program folder; temporary pictures live in its Temp folder.
    FileOffers(Settings& settings, const Catalogue& catalogue, const Clock& clock, ChatPages& pages,
               Inbox& inbox, Outbox& outbox, Send send, const QString& programDir, QObject* parent = nullptr);

    // Offers one file to each recipient in order (a user entry, or kEverybody): one datagram per recipient,
    // one outbox entry for the file. An empty name offers an ordinary file under its own name; a given name
    // offers a temporary picture. A missing, empty or non-regular file is not offered. True when offered.
    bool SendFileOffer(const std::vector<const TBasicUserData*>& recipients, const QString& offeredName,
                       const QString& path);

    // The dispatcher's handlers: content is what follows "/SENDFILE" or "/RECVFILE". They return the
    // notification event (0 for none).
    int HandleFileOffer(const Sender& sender, const QByteArray& content);
    int HandleFileReport(const Sender& sender, const QByteArray& content);

    // The reports for an inbox entry, to its sender. Received also marks the entry answered.
    void ReportFileNotTaken(quint64 id);
    void ReportFileReceived(quint64 id);

    // Deletes an inbox entry, reporting "not taken" when it was never answered. An entry with an open
    // download window stays. True when it went.
    bool DeleteInboxEntry(quint64 id);
    // Every entry without an open window.
    void DeleteAllClick();

    QString InboxCaption() const;
    QString OutboxCaption() const;

    // Where a new temporary picture goes: Temp/tmpVCTYR, or tmpVCTYR(n) for the smallest free n from 2.
    static std::optional<QString> TemporaryPicturePath(const QString& programDir,
                                                       const std::function<bool(const QString&)>& exists);

    // The display name of a report's sender (the user list's rule); the nick when not set.
    std::function<QString(const Sender&)> displayName;

Q_SIGNALS:
    void pluginEvent(int code, const QStringList& texts);
    // A file was offered (event 13); the handlers return theirs to the dispatcher instead.
    void notification(int event);

private:
    bool IsOwnTemporaryPicture(const QString& path) const;
    void Report(const InboxEntry& entry, char status);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    ChatPages& m_pages;
    Inbox& m_inbox;
    Outbox& m_outbox;
    Send m_send;
    QString m_programDir;
};
