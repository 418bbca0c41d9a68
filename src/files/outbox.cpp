/*
 * Keeps the list of offers under one mutex and answers, on whatever thread asks, whether a path is
 * offered to an address. The methods that edit the list do so in an inner block, so the lock is
 * released before Changed emits the new count. Lookups compare the path exactly and take the
 * address as a whole item of a comma list. Store and Restore carry the list to and from the
 * settings as flat text items, and Restore adds to what is already there.
 */
#include "files/outbox.h"

#include "settings/settingids.h"
#include "settings/settings.h"

#include <QMutexLocker>

namespace {

constexpr int kSavedOutbox = 1012; // Setings/OUTBOX
constexpr int kKeepOutbox = 2014;  // Setings/Download/Misc/Option5
// Must equal the number of items ToSavedItems writes and FromSavedItems reads for an entry;
// another value would misread lists already saved.
constexpr int kItemsPerEntry = 5;
constexpr int kMulticastMode = 1;
// A saved list is written by this program, but the file may have been edited: past this many entries the
// rest is not restored.
constexpr int kMaxRestoredEntries = 10000;

} // namespace

Outbox::Outbox(QObject* parent) : QObject(parent) {}

void Outbox::Add(const OutboxEntry& entry) {
    {
        QMutexLocker lock(&m_mutex);
        m_entries.push_back(entry);
    }
    Changed();
}

int Outbox::Count() const {
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

std::vector<OutboxEntry> Outbox::Entries() const {
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

bool Outbox::ListHas(const QString& commaList, const QString& item) {
    if (commaList.trimmed() == u"*")
        return true;
    // Whole items only: 10.0.0.1 is not in "10.0.0.12".
    for (const QString& listed : commaList.split(u','))
        if (listed.trimmed() == item)
            return true;
    return false;
}

bool Outbox::IsOfferedTo(const QString& path, const QString& ip) const {
    QMutexLocker lock(&m_mutex);
    for (const OutboxEntry& entry : m_entries)
        if (entry.path == path && ListHas(entry.ips, ip))
            return true;
    return false;
}

bool Outbox::HasEntryFor(const QString& path, const QString& ip, int kind) const {
    QMutexLocker lock(&m_mutex);
    for (const OutboxEntry& entry : m_entries)
        if (entry.kind == kind && entry.path == path && ListHas(entry.ips, ip))
            return true;
    return false;
}

bool Outbox::RemoveIndividual(const QString& path, const QString& ip, const QString& name) {
    {
        QMutexLocker lock(&m_mutex);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const OutboxEntry& entry) {
            return entry.path == path && entry.ips == ip && entry.name == name;
        });
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
    }
    Changed();
    return true;
}

void Outbox::Cancel(int index) {
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || size_t(index) >= m_entries.size())
            return;
        m_entries.erase(m_entries.begin() + index);
    }
    Changed();
}

void Outbox::CancelAll() {
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }
    Changed();
}

QStringList Outbox::ToSavedItems(const std::vector<OutboxEntry>& entries) {
    QStringList items;
    items.reserve(qsizetype(entries.size()) * kItemsPerEntry);
    for (const OutboxEntry& entry : entries) {
        // A BEL inside a field would shift every later item into another entry's place.
        const QChar bel(7);
        if (entry.name.contains(bel) || entry.path.contains(bel) || entry.nicks.contains(bel) ||
            entry.ips.contains(bel))
            continue;
        items << entry.name << entry.path << entry.nicks << entry.ips << QString::number(entry.kind);
    }
    return items;
}

std::vector<OutboxEntry> Outbox::FromSavedItems(const QStringList& items) {
    std::vector<OutboxEntry> entries;
    // An incomplete group at the end is dropped: with 12 items the groups at 0 and 5 are read,
    // then 10 + 5 > 12 ends the loop.
    for (qsizetype i = 0; i + kItemsPerEntry <= items.size() && entries.size() < kMaxRestoredEntries;
         i += kItemsPerEntry) {
        OutboxEntry entry;
        entry.name = items[i];
        entry.path = items[i + 1];
        entry.nicks = items[i + 2];
        entry.ips = items[i + 3];
        bool ok = false;
        entry.kind = items[i + 4].toInt(&ok);
        // toInt gives 0 on failure, so an unreadable kind is set to 1, a plain file.
        if (!ok)
            entry.kind = 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void Outbox::Store(Settings& settings) const {
    const int type = settings.GetInt(SettingId::ConnectionType);
    // Brings the remainder into 0 to 2 for a negative type too: -2 % 3 is -2 in C++, plus 3 is 1,
    // so -2 counts as multicast just as 1 and 4 do.
    const bool multicast = ((type % 3) + 3) % 3 == kMulticastMode;
    if (settings.GetBool(kKeepOutbox) && !multicast)
        settings.SetList(kSavedOutbox, ToSavedItems(Entries()));
    else
        settings.SetSetting(kSavedOutbox, QString());
}

void Outbox::Restore(Settings& settings) {
    if (!settings.GetBool(kKeepOutbox))
        return;
    std::vector<OutboxEntry> restored = FromSavedItems(settings.GetList(kSavedOutbox));
    if (restored.empty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        // One lock covers the whole batch: a thread asking IsOfferedTo sees none or all of the
        // restored entries, and one signal follows.
        for (OutboxEntry& entry : restored)
            m_entries.push_back(std::move(entry));
    }
    Changed();
}

// Must be called without m_mutex held: Count locks it again, and a QMutex is not recursive, so the
// thread would deadlock.
void Outbox::Changed() {
    Q_EMIT changed(Count());
}
