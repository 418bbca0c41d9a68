/*
 * Keeps the received offers in arrival order and signals additions, removals and state changes.
 * Add gives an entry the id by which the setters and Remove later find it through a linear search.
 * Accepts only answers a question: Add does not call it, so a caller that wants the limits kept
 * must ask first.
 */
#include "files/inbox.h"

#include <algorithm>

Inbox::Inbox(QObject* parent) : QObject(parent) {}

quint64 Inbox::Add(InboxEntry entry) {
    entry.id = m_nextId++;
    m_entries.push_back(std::move(entry));
    Q_EMIT changed(Count());
    return m_entries.back().id;
}

int Inbox::CountFrom(const QString& replyAddress, const QString& computer) const {
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const InboxEntry& entry) {
        return entry.replyAddress == replyAddress && entry.computer == computer;
    }));
}

bool Inbox::Accepts(const QString& replyAddress, const QString& computer, int limit) const {
    // The total bound holds even when limit is 0 or negative and the per-sender count is skipped.
    if (Count() >= kMaxEntries)
        return false;
    return limit <= 0 || CountFrom(replyAddress, computer) < limit;
}

// The pointer goes into m_entries, so it holds only until the next Add or Remove.
const InboxEntry* Inbox::Find(quint64 id) const {
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const InboxEntry& e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

InboxEntry* Inbox::FindMutable(quint64 id) {
    return const_cast<InboxEntry*>(Find(id));
}

void Inbox::SetAnswered(quint64 id) {
    // An unknown id, such as that of a removed entry, changes nothing and emits nothing.
    if (InboxEntry* entry = FindMutable(id)) {
        entry->answered = true;
        Q_EMIT entryChanged(id);
    }
}

void Inbox::SetWindowOpen(quint64 id, bool open) {
    if (InboxEntry* entry = FindMutable(id)) {
        entry->windowOpen = open;
        Q_EMIT entryChanged(id);
    }
}

void Inbox::SetPercent(quint64 id, int percent) {
    if (InboxEntry* entry = FindMutable(id)) {
        entry->percent = std::clamp(percent, 0, 100);
        Q_EMIT entryChanged(id);
    }
}

bool Inbox::Remove(quint64 id) {
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const InboxEntry& e) { return e.id == id; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    Q_EMIT changed(Count());
    return true;
}
