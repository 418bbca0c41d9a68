#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class Settings;

// One offered file: what the file server may hand out, and to whom.
struct OutboxEntry {
    QString name; // offered name
    QString path; // local path, as it went out in the offer
    int kind = 1; // 1 a file, 2 a temporary picture
    // Comma lists of the recipients, parallel; each exactly "*" for an offer to everybody.
    QString nicks;
    QString ips;
    QString addresses;
    bool operator==(const OutboxEntry&) const = default;
};

// The files this peer offers. Changed on the main thread only; the file server's threads ask IsOfferedTo
// from their own, so every access takes the lock.
class Outbox : public QObject {
    Q_OBJECT
public:
    explicit Outbox(QObject* parent = nullptr);

    void Add(const OutboxEntry& entry);
    int Count() const;
    std::vector<OutboxEntry> Entries() const; // a copy, in list order
    // Whether path is offered to the peer at ip: an entry with exactly this path whose IP list is "*" or
    // names ip as one of its items. Safe from any thread.
    bool IsOfferedTo(const QString& path, const QString& ip) const;
    // An entry of this kind for exactly this path offered to ip (or to everybody) exists.
    bool HasEntryFor(const QString& path, const QString& ip, int kind) const;
    // Removes the first entry with this path, name and an IP list that is exactly ip; false when none. An
    // entry for several recipients or for everybody never matches.
    bool RemoveIndividual(const QString& path, const QString& ip, const QString& name);
    // Withdraws one entry (by list position) or all; nothing is sent to anybody.
    void Cancel(int index);
    void CancelAll();

    // The saved form: five items per entry (name, path, nicks, IP list, kind) in one BEL list. The
    // addresses are not kept: a restored entry has none.
    static QStringList ToSavedItems(const std::vector<OutboxEntry>& entries);
    static std::vector<OutboxEntry> FromSavedItems(const QStringList& items);
    // Setings/OUTBOX as the settings are written: the entries when keep is on and the transport is not in
    // multicast mode, else empty. Restore appends the saved entries when keep is on.
    void Store(Settings& settings) const;
    void Restore(Settings& settings);

Q_SIGNALS:
    // After every change, with the new count (the tab caption).
    void changed(int count);

private:
    static bool ListHas(const QString& commaList, const QString& item);
    void Changed();

    mutable QMutex m_mutex;
    std::vector<OutboxEntry> m_entries;
};
