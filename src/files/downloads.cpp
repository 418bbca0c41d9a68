/*
 * Runs downloads for inbox entries, keyed by the entry's id, and keeps the inbox in step with
 * them. Start checks and prepares the target, registers a ClientThread in the map and launches it;
 * from then on the thread's signals are passed on under the id. Finish undoes the registration,
 * settles the entry and announces the result. Because the signals are delivered on this object's
 * own thread, the map and the inbox are not touched by the workers.
 */
#include "files/downloads.h"

#include "files/fileoffers.h"
#include "files/inbox.h"
#include "files/safefilename.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QStorageInfo>

namespace {
// Setings/Download/Misc/Option1.. and After/Option1..
constexpr int kMiscOption1 = 2010;
constexpr int kAfterOption1 = 2020;
// The offsets count from 0 while the options count from 1, so + 6 means Option7, id 2016.
constexpr int kFreeNames = kMiscOption1 + 0;
constexpr int kSenderFolder = kMiscOption1 + 6;
constexpr int kDeleteAfter = kAfterOption1 + 2;
} // namespace

Downloads::Downloads(Settings& settings, Inbox& inbox, FileOffers& offers, QObject* parent)
    : QObject(parent), m_settings(settings), m_inbox(inbox), m_offers(offers) {}

// Destroying the map destroys the transfers still in it. Each one is cancelled and joined, so this
// can wait for a moment.
Downloads::~Downloads() = default;

QString Downloads::ProposedPath(const InboxEntry& entry, const QString& folder) const {
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    if (m_settings.GetBool(kSenderFolder))
        path += SafeFileName::Plain(entry.nick, QStringLiteral("sender")) + u'/';
    return path + SafeFileName::Plain(entry.name);
}

std::optional<QString> Downloads::NoRoomOn(quint64 id, const QString& folder) const {
    const InboxEntry* entry = m_inbox.Find(id);
    const QStorageInfo storage(folder);
    // Exactly enough room passes. An unknown entry or a file system that can't be queried gives no
    // objection either.
    if (entry && storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < entry->size)
        return storage.rootPath();
    return std::nullopt;
}

std::optional<QString> Downloads::Start(quint64 id, const QString& localPath, int speedLimit,
                                        ClientThread::Options options) {
    const InboxEntry* entry = m_inbox.Find(id);
    // Two transfers for one id would share one place in the map.
    if (!entry || IsRunning(id) || localPath.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(localPath);
    if (info.fileName().isEmpty())
        return std::nullopt;
    QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        if (m_fallbackFolder.isEmpty() || !QDir().mkpath(m_fallbackFolder))
            return std::nullopt;
        // Only the file name survives the change: /a/b/x.txt with the fallback /in becomes
        // /in/x.txt, without the sender's sub-folder.
        folder = m_fallbackFolder;
    }
    // Comes after the folder is created and the fallback chosen, so the file system asked is the
    // one that will be written to.
    if (NoRoomOn(id, folder))
        return std::nullopt;
    QString target = QDir(folder).absoluteFilePath(info.fileName());
    // Without this option an existing file at the target is emptied and overwritten once the
    // server agrees.
    if (m_settings.GetBool(kFreeNames)) {
        const auto free =
            SafeFileName::FreeName(target, [](const QString& p) { return QFileInfo::exists(p); });
        if (!free)
            return std::nullopt;
        target = *free;
    }
    // Replaces whatever texts the caller passed. They are taken now, so a later change to the
    // catalogue doesn't reach a running transfer.
    options.texts.speed = m_windowTexts(Speed);
    options.texts.remaining = m_windowTexts(TimeLeft);
    const QHostAddress binding(m_settings.GetSetting(SettingId::Binding));
    // An address given by the caller wins over the setting; a null or any-address setting leaves
    // the choice to the system.
    if (options.local.isNull() && !binding.isNull() && binding != QHostAddress::AnyIPv4)
        options.local = binding;
    const auto port = quint16(m_settings.GetInt(SettingId::TcpPort));
    auto thread =
        std::make_unique<ClientThread>(QString::fromUtf8(entry->remotePath), QHostAddress(entry->ip), port,
                                       target, entry->size, speedLimit, options);
    connect(thread.get(), &ClientThread::progress, this,
            [this, id](const QString& caption, int percent, const QString& speed, const QString& remaining) {
                m_inbox.SetPercent(id, percent);
                Q_EMIT progress(id, caption, percent, speed, remaining);
            });
    connect(thread.get(), &ClientThread::finished, this,
            [this, id](ClientThread::Result result) { Finish(id, result); });
    // Kept because the pointer moves into the map before the thread is started.
    ClientThread& started = *thread;
    // A running download keeps its entry, as an open download window does.
    const bool marked = !entry->windowOpen;
    // Registered before Start, so that Finish finds the entry however quickly the transfer ends.
    m_running[id] = Download{std::move(thread), target, entry->kind, marked};
    if (marked)
        m_inbox.SetWindowOpen(id, true);
    started.Start();
    return target;
}

void Downloads::Cancel(quint64 id) {
    // The entry stays in the map until the thread reports back, so IsRunning remains true for a
    // while and a new Start is refused.
    if (const auto it = m_running.find(id); it != m_running.end())
        it->second.thread->Cancel();
}

void Downloads::Pause(quint64 id) {
    if (ClientThread* thread = Transfer(id))
        thread->Pause();
}

void Downloads::Resume(quint64 id) {
    if (ClientThread* thread = Transfer(id))
        thread->Resume();
}

bool Downloads::IsPaused(quint64 id) const {
    const ClientThread* thread = Transfer(id);
    return thread && thread->IsPaused();
}

void Downloads::SetSpeedLimit(quint64 id, int limit) {
    if (ClientThread* thread = Transfer(id))
        thread->SetSpeedLimit(limit);
}

ClientThread* Downloads::Transfer(quint64 id) const {
    const auto it = m_running.find(id);
    return it == m_running.end() ? nullptr : it->second.thread.get();
}

void Downloads::Finish(quint64 id, ClientThread::Result result) {
    const auto it = m_running.find(id);
    if (it == m_running.end())
        return;
    // Copied out first, since erase destroys the record they belong to.
    const QString localPath = it->second.localPath;
    const char kind = it->second.kind;
    const bool marked = it->second.marked;
    // The thread may still be leaving its last step: it is joined and freed from the event loop.
    it->second.thread.release()->deleteLater();
    m_running.erase(it);
    // Clears only a mark set by Start; one that was there before belongs to a window and stays.
    if (marked)
        m_inbox.SetWindowOpen(id, false);
    if (result == ClientThread::Result::Complete) {
        m_offers.ReportFileReceived(id);
        // The entry goes even while a window shows the finished download: it is answered, so nothing
        // more is reported.
        if (m_settings.GetBool(kDeleteAfter) || kind == '2') {
            m_inbox.SetWindowOpen(id, false);
            m_offers.DeleteInboxEntry(id);
        }
    }
    // Comes last, when the id is free again and the inbox is settled, so a receiver may start the
    // same entry anew if it is still there.
    Q_EMIT finished(id, result, localPath);
}
