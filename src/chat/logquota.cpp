/*
 * Decides whether a log file may grow under a byte limit and deletes older logs to make space.
 * MakeRoom compares a running total with the limit and, when that would be passed, recounts with
 * Scan and hands the entries to Trim. Permission alone does not change the total: the growth
 * enters it through Grew, and the next Scan replaces it with what the disk holds.
 */
#include "chat/logquota.h"

#include "app/clock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLogEnding = QStringLiteral(".Log.html");
const QString kRotatedStem = QStringLiteral(".Log(");
const QString kRotatedEnding = QStringLiteral(").html");

// Calls f(name, stat) for every entry of the folder but "." and "..", links not followed.
template <typename F> void ForEachEntry(const QString& folder, F&& f) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        f(QFile::decodeName(entry->d_name), st);
    }
    ::closedir(dir);
}

} // namespace

bool LogQuota::IsRotatedName(const QString& name) {
    if (!name.endsWith(kRotatedEnding))
        return false;
    const qsizetype open = name.lastIndexOf(kRotatedStem);
    // Zero means nothing stands before the stem, -1 that the stem is missing. In "X.Log(12).html"
    // open is 1 and the digits run from 6 up to 8; "X.Log().html" fails below because both bounds
    // are 6.
    if (open <= 0)
        return false;
    const qsizetype digits = open + kRotatedStem.size();
    const qsizetype end = name.size() - kRotatedEnding.size();
    if (end <= digits)
        return false;
    for (qsizetype i = digits; i < end; ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    return true;
}

bool LogQuota::IsLogName(const QString& name) {
    return (name.endsWith(kLogEnding) && name.size() > kLogEnding.size()) || IsRotatedName(name);
}

std::vector<LogQuota::Entry> LogQuota::Scan(const QString& folder) {
    std::vector<Entry> entries;
    m_folder = folder;
    m_total = 0;
    const auto add = [&](const QString& path, const QString& name, const struct stat& st) {
        if (!S_ISREG(st.st_mode) || !IsLogName(name))
            return;
        const qint64 modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        entries.push_back({path, Charge(st.st_size), modified, IsRotatedName(name)});
        m_total += entries.back().charge;
    };
    // The log folder and its month folders; links are neither followed nor counted.
    ForEachEntry(folder, [&](const QString& name, const struct stat& st) {
        // Only one level is descended: a folder inside a subfolder reaches add and fails its
        // regular-file test.
        if (!S_ISDIR(st.st_mode)) {
            add(folder + name, name, st);
            return;
        }
        const QString sub = folder + name + QLatin1Char('/');
        ForEachEntry(
            sub, [&](const QString& inner, const struct stat& innerSt) { add(sub + inner, inner, innerSt); });
    });
    return entries;
}

void LogQuota::Trim(std::vector<Entry> entries, qint64 target, const QSet<QString>& keep) {
    // Paths are compared as strings, so keep must spell them as Scan builds them, starting with
    // the same folder text.
    std::erase_if(entries, [&](const Entry& e) { return keep.contains(e.path); });
    // Rotated files first, each group oldest first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.rotated != b.rotated)
            return a.rotated;
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return a.path < b.path;
    });
    bool deleted = false;
    for (const Entry& entry : entries) {
        if (m_total <= target)
            break;
        // A file already gone was still counted by Scan, so its charge comes off too. One that
        // cannot be deleted stays in the total and the next in order is tried.
        if (::unlink(QFile::encodeName(entry.path).constData()) == 0 || errno == ENOENT) {
            m_total -= entry.charge;
            deleted = true;
        }
    }
    if (deleted)
        ++m_trims;
}

bool LogQuota::MakeRoom(const QString& folder, qint64 maxBytes, qint64 sizeBefore, qint64 bytes,
                        const std::function<QSet<QString>()>& openFiles) {
    if (folder != m_folder) {
        Scan(folder);
        m_retryAfter = {};
    }
    // Growth is charged by blocks: 200 bytes added to 4000 need 4096, added to 100 they need 0.
    const qint64 need = Charge(sizeBefore + bytes) - Charge(sizeBefore);
    if (m_total + need <= maxBytes)
        return true;
    const QDateTime now = m_clock.Now();
    if (m_retryAfter.isValid() && now < m_retryAfter)
        return false;
    std::vector<Entry> entries = Scan(folder);
    if (m_total + need > maxBytes) {
        // A limit of 1,000,000 with a need of 4096 gives a target of 895,904, so the total is
        // still about a tenth below the limit after the write.
        const qint64 target = std::max<qint64>(0, maxBytes - maxBytes / 100 * kSlackPercent - need);
        Trim(std::move(entries), target, openFiles ? openFiles() : QSet<QString>());
    }
    if (m_total + need <= maxBytes) {
        m_retryAfter = {};
        return true;
    }
    m_retryAfter = now.addMSecs(kRetryMs);
    return false;
}

// No folder is passed, so the growth is booked on the one counted last.
void LogQuota::Grew(qint64 sizeBefore, qint64 sizeAfter) {
    m_total += Charge(sizeAfter) - Charge(sizeBefore);
}
