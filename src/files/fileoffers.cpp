/*
 * Offers files to peers, keeps the offers that come in and handles the reports that answer either.
 * SendFileOffer sends the payload and records it in the outbox; when a peer reports back,
 * HandleFileReport consults that record by path and source address before it deletes anything. In
 * the other direction HandleFileOffer stores an offer in the inbox or refuses it at once, and a
 * stored entry is answered later by its id. The inbox keeps path and name as the bytes received,
 * because the report has to repeat them unchanged.
 */
#include "files/fileoffers.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "chat/chatpages.h"
#include "files/fileoffercodec.h"
#include "files/outbox.h"
#include "files/safefilename.h"
#include "lang/catalogue.h"
#include "net/events.h"
#include "plugins/plugineventtexts.h"
#include "presence/tbasicuserdata.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kInboxLimit = 2001;          // Setings/Download/InboxLimit
constexpr int kRemoveReportedEntry = 2015; // Setings/Download/Misc/Option6
// Texts filled in by Catalogue::Format, which gets the values in a fixed order: name and nicks for
// 18, the reporter and the name for 19 and 20, the name for 21, a count for 28 and 70.
constexpr int kCatalogueFileSent = 18;
constexpr int kCatalogueNotTaken = 19;
constexpr int kCatalogueReceived = 20;
constexpr int kCatalogueNewFile = 21;
constexpr int kCatalogueInboxCaption = 28;
constexpr int kCatalogueOutboxCaption = 70;

// The file name part of a path from any peer: Windows peers separate with backslashes.
QByteArray RemoteFileName(const QByteArray& path) {
    // Without a separator both searches give -1, so the cut falls at 0 and the whole text is the
    // name. In "C:\pics\a.png" the last one is at 7, which leaves "a.png".
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

} // namespace

// The settings, catalogue, clock, pages, inbox and outbox are held by reference and must outlive
// this object.
FileOffers::FileOffers(Settings& settings, const Catalogue& catalogue, const Clock& clock, ChatPages& pages,
                       Inbox& inbox, Outbox& outbox, Send send, const QString& programDir, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_pages(pages),
      m_inbox(inbox), m_outbox(outbox), m_send(std::move(send)), m_programDir(programDir) {}

bool FileOffers::SendFileOffer(const std::vector<const TBasicUserData*>& recipients,
                               const QString& offeredName, const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= 0)
        return false;
    FileOfferCodec::Offer offer;
    // The kind comes back in the peer's report, where only '2' can lead to the file being deleted.
    offer.kind = offeredName.isEmpty() ? '1' : '2';
    const QString name = offeredName.isEmpty() ? file.fileName() : offeredName;
    offer.path = path.toUtf8();
    offer.name = name.toUtf8();
    offer.size = file.size();
    const QByteArray payload = FileOfferCodec::BuildOffer(offer);

    QString nicks, ips, addresses;
    for (const TBasicUserData* user : recipients) {
        // The marker is a null pointer, so this test has to come before any use of user.
        if (user == kEverybody) {
            m_send("*", payload);
            // The star replaces the users listed so far. Its leading comma matches the one put
            // before each user, which mid(1) cuts off below: ",a,b" becomes "a,b".
            nicks = ips = addresses = QStringLiteral(",*");
            Q_EMIT pluginEvent(kPluginOffered, {QStringLiteral("*"), QString(), QString(), QString(), path});
            continue;
        }
        m_send(user->replyAddress.toUtf8(), payload);
        nicks += u',' + user->nick;
        ips += u',' + user->ip;
        addresses += u',' + user->replyAddress;
        Q_EMIT pluginEvent(kPluginOffered, PluginEventTexts::OfUser(*user) << path);
    }
    // With no recipients the loop sent nothing, so there is no outbox entry and no message either.
    if (recipients.empty())
        return false;

    OutboxEntry entry;
    entry.name = name;
    entry.path = path;
    // From digit to number: '2' becomes 2, the value HandleFileReport looks for in the outbox.
    entry.kind = offer.kind - '0';
    entry.nicks = nicks.mid(1).trimmed();
    entry.ips = ips.mid(1).trimmed();
    entry.addresses = addresses.mid(1).trimmed();
    m_outbox.Add(entry);
    m_pages.SystemMessage(ChatPages::kMain, SystemEvent::FileSent,
                          Catalogue::Format(m_catalogue(kCatalogueFileSent), {name, entry.nicks}));
    Q_EMIT notification(NotificationEvent::FileSent);
    return true;
}

int FileOffers::HandleFileOffer(const Sender& sender, const QByteArray& content) {
    const std::optional<FileOfferCodec::Offer> offer = FileOfferCodec::ParseOffer(content);
    // The limits count bytes, not characters. An unreadable or oversized offer is dropped without
    // a reply, unlike one the inbox does not accept.
    if (!offer || offer->path.size() > kMaxPathBytes || offer->name.size() > kMaxNameBytes)
        return NotificationEvent::None;
    const QString name = QString::fromUtf8(offer->name);

    if (!m_inbox.Accepts(sender.replyAddress, sender.computer, m_settings.GetInt(kInboxLimit))) {
        // The refusal repeats the received bytes, not the decoded name: decoding replaces invalid
        // UTF-8, and the offering peer would no longer recognise its file.
        m_send(sender.replyAddress.toUtf8(),
               FileOfferCodec::BuildReport({'0', offer->kind, offer->name, offer->path}));
        Q_EMIT pluginEvent(kPluginNotTaken, PluginEventTexts::OfSender(sender) << name);
        return NotificationEvent::None;
    }

    InboxEntry entry;
    entry.name = offer->name;
    entry.remotePath = offer->path;
    entry.nick = sender.nick;
    entry.computer = sender.computer;
    entry.ip = sender.sourceIp;
    entry.replyAddress = sender.replyAddress;
    entry.arrived = FormatDateTimeText(m_clock.Now());
    entry.size = offer->size;
    entry.kind = offer->kind;
    // Stored before the signal goes out, so a plugin reacting to it already finds the entry in the
    // inbox.
    m_inbox.Add(std::move(entry));

    m_pages.SystemMessage(ChatPages::kMain, SystemEvent::NewInboxFile,
                          Catalogue::Format(m_catalogue(kCatalogueNewFile), {name}));
    Q_EMIT pluginEvent(kPluginArrived, PluginEventTexts::OfSender(sender)
                                           << QString::fromUtf8(RemoteFileName(offer->path)));
    return NotificationEvent::NewInboxFile;
}

bool FileOffers::IsOwnTemporaryPicture(const QString& path) const {
    // Our temporary pictures are made in Temp; whatever the outbox says (a saved list can be edited), no
    // report deletes a file anywhere else.
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString temp = QFileInfo(QDir(m_programDir).filePath(QStringLiteral("Temp"))).canonicalFilePath();
    // A folder that does not exist has an empty canonical path. Without the first test, two
    // missing folders would compare equal. Canonical paths also resolve links and "..", and a
    // subfolder of Temp does not match.
    return !folder.isEmpty() && folder == temp && QFileInfo(path).isFile();
}

int FileOffers::HandleFileReport(const Sender& sender, const QByteArray& content) {
    const std::optional<FileOfferCodec::Report> report = FileOfferCodec::ParseReport(content);
    if (!report)
        return NotificationEvent::None;
    const QString path = QString::fromUtf8(report->path);
    const QString name = QString::fromUtf8(report->name);
    // Only a recipient's report on a picture we offered may delete it: any peer can name any path. Decided
    // before the entry may go below.
    const bool deletable =
        report->kind == '2' && m_outbox.HasEntryFor(path, sender.sourceIp, 2) && IsOwnTemporaryPicture(path);

    if (m_settings.GetBool(kRemoveReportedEntry))
        m_outbox.RemoveIndividual(path, sender.sourceIp, name);

    // Any other digit passes the parser but ends here, with no message and no deletion; the outbox
    // entry may already be gone by then.
    if (report->status != '0' && report->status != '1')
        return NotificationEvent::None;
    const bool received = report->status == '1';
    // Calling an unset std::function would throw, hence the test.
    const QString who = displayName ? displayName(sender) : sender.nick;
    m_pages.SystemMessage(
        ChatPages::kMain, received ? SystemEvent::FileReceived : SystemEvent::FileRefused,
        Catalogue::Format(m_catalogue(received ? kCatalogueReceived : kCatalogueNotTaken), {who, name}));
    // A refusal deletes the picture as well as a receipt does.
    if (deletable)
        QFile::remove(path);
    // Looked up after the removal, so for a deleted picture the plugins get its name instead of a
    // path that leads nowhere.
    const QString file = QFileInfo::exists(path) ? path : name;
    Q_EMIT pluginEvent(received ? kPluginReceived : kPluginRefused, PluginEventTexts::OfSender(sender)
                                                                        << file);
    return received ? NotificationEvent::FileReceived : NotificationEvent::FileRefused;
}

void FileOffers::Report(const InboxEntry& entry, char status) {
    m_send(entry.replyAddress.toUtf8(),
           FileOfferCodec::BuildReport({status, entry.kind, entry.name, entry.remotePath}));
}

// An id no longer in the inbox sends nothing.
void FileOffers::ReportFileNotTaken(quint64 id) {
    if (const InboxEntry* entry = m_inbox.Find(id))
        Report(*entry, '0');
}

void FileOffers::ReportFileReceived(quint64 id) {
    if (const InboxEntry* entry = m_inbox.Find(id)) {
        Report(*entry, '1');
        // Keeps DeleteInboxEntry from sending "not taken" for a file that was received.
        m_inbox.SetAnswered(id);
    }
}

bool FileOffers::DeleteInboxEntry(quint64 id) {
    const InboxEntry* found = m_inbox.Find(id);
    if (!found || found->windowOpen)
        return false;
    // A copy: the plugins hear of it before the entry goes, and may change the inbox meanwhile.
    const InboxEntry entry = *found;
    if (!entry.answered) {
        Report(entry, '0');
        // The entry keeps no logon: that field stays empty.
        Q_EMIT pluginEvent(kPluginNotTaken,
                           {entry.nick, entry.computer, entry.ip, QString(), QString::fromUtf8(entry.name)});
    }
    return m_inbox.Remove(id);
}

void FileOffers::DeleteAllClick() {
    // The ids are collected first because each deletion changes the inbox, and so may a plugin
    // told of it. An id that has vanished by its turn is skipped by DeleteInboxEntry.
    std::vector<quint64> ids;
    for (const InboxEntry& entry : m_inbox.Entries())
        ids.push_back(entry.id);
    for (const quint64 id : ids)
        DeleteInboxEntry(id);
}

QString FileOffers::InboxCaption() const {
    return Catalogue::Format(m_catalogue(kCatalogueInboxCaption), {QString::number(m_inbox.Count())});
}

QString FileOffers::OutboxCaption() const {
    return Catalogue::Format(m_catalogue(kCatalogueOutboxCaption), {QString::number(m_outbox.Count())});
}

std::optional<QString> FileOffers::TemporaryPicturePath(const QString& programDir,
                                                        const std::function<bool(const QString&)>& exists) {
    // IsOwnTemporaryPicture accepts only this same Temp folder; if one changes without the other,
    // reported pictures are no longer deleted.
    return SafeFileName::FreeName(QDir(programDir).filePath(QStringLiteral("Temp/tmpVCTYR")), exists);
}
