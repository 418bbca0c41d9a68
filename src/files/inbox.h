#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

// One offer that waits in the inbox. Name and remote path keep the bytes of the offer: the reports and the
// download request must carry them back unchanged.
struct InboxEntry {
    quint64 id = 0; // given by the inbox; stays with the entry while others come and go
    QByteArray name;
    QByteArray remotePath;
    QString nick;
    QString computer;
    QString ip;           // source of the offer: the host the download connects to
    QString replyAddress; // where reports go
    QString arrived;      // date-time text
    qint64 size = 0;
    char kind = '1';
    bool answered = false;   // the receipt was reported; deleting then sends nothing
    bool windowOpen = false; // a download window exists; such an entry is not deleted
    int percent = 0;
};

// The files other users offered to this user. Main thread only.
class Inbox : public QObject {
    Q_OBJECT
public:
    // Beyond the per-sender limit, a bound for all senders together: with the limit off, a peer that
    // invents computer names could otherwise fill memory.
    static constexpr int kMaxEntries = 2000;

    explicit Inbox(QObject* parent = nullptr);

    // Appends the entry under a new id (returned).
    quint64 Add(InboxEntry entry);
    int Count() const { return int(m_entries.size()); }
    const std::vector<InboxEntry>& Entries() const { return m_entries; }
    // Entries from one sender, known by its reply address and computer name.
    int CountFrom(const QString& replyAddress, const QString& computer) const;
    // Whether another offer from this sender is taken: under limit (0 means none) and under kMaxEntries.
    bool Accepts(const QString& replyAddress, const QString& computer, int limit) const;
    const InboxEntry* Find(quint64 id) const;
    void SetAnswered(quint64 id);
    void SetWindowOpen(quint64 id, bool open);
    void SetPercent(quint64 id, int percent);
    // Removes the entry; false when there is none.
    bool Remove(quint64 id);

Q_SIGNALS:
    // After every addition or removal, with the new count (the tab caption).
    void changed(int count);
    // An entry's state changed (answered, window, percent): its row is repainted.
    void entryChanged(quint64 id);

private:
    InboxEntry* FindMutable(quint64 id);

    std::vector<InboxEntry> m_entries;
    quint64 m_nextId = 1;
};
