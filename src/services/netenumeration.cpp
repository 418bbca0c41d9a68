/*
 * Walks the network tree depth first through a NetSource and flattens it into one list, so a
 * listed container comes right before whatever was found below it. Run resets the list and the
 * completeness flag, then EnumerateLevel recurses, and a false return from one level unwinds the
 * whole pass. What was gathered until then stays, except when browsing is disabled.
 */
#include "services/netenumeration.h"

NetEnumeration::NetEnumeration(NetSource& source, Hooks hooks)
    : m_source(source), m_hooks(std::move(hooks)) {}

bool NetEnumeration::AcceptableName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList NetEnumeration::Run() {
    m_list.clear();
    m_complete = true;
    EnumerateLevel(nullptr, 0);
    return m_list;
}

bool NetEnumeration::Stopping() const {
    return m_hooks.stop && m_hooks.stop();
}

bool NetEnumeration::EnumerateLevel(const NetResource* container, int depth) {
    if (Stopping()) {
        m_complete = false;
        return false;
    }
    if (m_hooks.disabled && m_hooks.disabled()) {
        m_list.clear();
        return false;
    }
    std::vector<NetResource> entries;
    switch (m_source.List(container, entries)) {
    case NetSource::Result::OpenFailed:
        // Skips just this container: its siblings are still listed and the pass can still count as
        // complete.
        return true;
    case NetSource::Result::Failed:
        m_complete = false;
        return false;
    case NetSource::Result::Done:
        break;
    }
    if (entries.size() > size_t(kMaxPerContainer)) {
        // Of 1500 entries the first 1024 are walked; the pass goes on but is marked incomplete.
        entries.resize(kMaxPerContainer);
        m_complete = false;
    }
    for (const NetResource& entry : entries) {
        const bool listed = entry.display >= NetResource::Domain && entry.display <= NetResource::Share;
        if (listed && entry.type != NetResource::Printer && AcceptableName(entry.remoteName)) {
            if (m_list.size() >= kMaxEntries) {
                m_complete = false;
                return false;
            }
            m_list.append(QString::number(entry.display) + entry.remoteName);
        }
        // A name that cannot be shown is not followed either: its children could not be placed.
        if (entry.container && depth < kMaxDepth && AcceptableName(entry.remoteName) &&
            !EnumerateLevel(&entry, depth + 1))
            return false;
    }
    return true;
}
