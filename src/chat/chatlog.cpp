#include "chat/chatlog.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "app/safefile.h"
#include "chat/chatpages.h"
#include "lang/catalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>

namespace {
constexpr int kMaxRotation = 100000;
constexpr qint64 kMegabyte = 1024 * 1024;

// UTF-8 length of the character starting at i (a surrogate pair is one character).
qsizetype Utf8Length(const QString& text, qsizetype i, qsizetype& units) {
    const char16_t u = text[i].unicode();
    units = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return 4;
    }
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}
} // namespace

ChatLog::ChatLog(Settings& settings, const Clock& clock, const Catalogue& catalogue, ChatPages& pages,
                 QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_catalogue(catalogue), m_pages(pages),
      m_quota(clock) {
    connect(&m_pages, &ChatPages::logLine, this,
            [this](int page, const QString& html) { WriteLog(html, page); });
    connect(&m_pages, &ChatPages::pageAdded, this, [this](int page, const TChannelData& data) {
        if (data.kind != TChannelData::Board)
            WriteOpened(page);
    });
    connect(&m_pages, &ChatPages::pageClosing, this, [this](int page) { WriteClosed(page); });
}

QString ChatLog::SafeFileName(const QString& caption) {
    QString name;
    for (const QChar c : caption)
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
                    ? QLatin1Char('_')
                    : c;
    name.replace(QStringLiteral(".."), QStringLiteral("__"));
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    if (name.isEmpty())
        return QStringLiteral("_");
    // Cut by bytes, never inside a character: a name too long for the file system would lose the log.
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        qsizetype units = 1;
        const qsizetype length = Utf8Length(name, i, units);
        if (bytes + length > kMaxNameBytes)
            break;
        bytes += length;
        i += units;
    }
    name.truncate(i);
    return name;
}

QString ChatLog::LogName(const QString& caption, int kind) {
    // Channel captions start with "#" or "@"; a partner's name that does too gets a mark of its own.
    if (kind == TChannelData::PrivateChat &&
        (caption.startsWith(QLatin1Char('#')) || caption.startsWith(QLatin1Char('@'))))
        return SafeFileName(QLatin1Char('_') + caption);
    return SafeFileName(caption);
}

QByteArray ChatLog::CapFragment(QByteArray bytes) {
    if (bytes.size() <= kMaxFragmentBytes)
        return bytes;
    qsizetype cut = kMaxFragmentBytes;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    // A tag or an entity cut in half would swallow what the next fragments write.
    const qsizetype open = bytes.lastIndexOf('<', cut - 1);
    if (open >= 0 && bytes.lastIndexOf('>', cut - 1) < open)
        cut = open;
    const qsizetype amp = bytes.lastIndexOf('&', cut - 1);
    if (amp >= 0 && cut - amp <= 10 && bytes.lastIndexOf(';', cut - 1) < amp)
        cut = amp;
    bytes.truncate(cut);
    return bytes;
}

bool ChatLog::Logged(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= m_pages.Count() || pageIndex == ChatPages::kBoard)
        return false;
    if (pageIndex == ChatPages::kMain)
        return m_settings.GetBool(SettingId::CreateLog1);
    return m_settings.GetBool(m_pages.Page(pageIndex).kind == TChannelData::PrivateChat
                                  ? SettingId::CreateLog1 + 1
                                  : SettingId::CreateLog1 + 2);
}

QString ChatLog::LogFolder() const {
    QString folder = m_settings.GetSetting(SettingId::LogsDir);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ChatLog::LogPath(const QString& caption, int kind) const {
    QString folder = LogFolder();
    if (m_settings.GetBool(SettingId::LogOption1)) {
        const QDate today = m_clock.Now().date();
        folder += QLocale().monthName(today.month()) + QLatin1Char('_') + QString::number(today.year()) +
                  QLatin1Char('/');
    }
    return folder + LogName(caption, kind) + QStringLiteral(".Log.html");
}

QSet<QString> ChatLog::OpenPageFiles() const {
    QSet<QString> files;
    for (int i = 0; i < m_pages.Count(); ++i)
        if (i != ChatPages::kBoard)
            files.insert(LogPath(m_pages.Page(i).caption, m_pages.Page(i).kind));
    return files;
}

void ChatLog::WriteLog(const QString& html, int pageIndex) {
    if (!Logged(pageIndex) || html.isEmpty())
        return;
    const TChannelData& page = m_pages.Page(pageIndex);
    const QString path = LogPath(page.caption, page.kind);
    const QByteArray bytes = CapFragment(html.toUtf8());
    QFile file;
    if (!OpenForAppend(file, path))
        return;
    qint64 size = file.size();
    const qint64 limit = qint64(std::clamp(m_settings.GetInt(SettingId::LogSize), 1, 50000)) * 1024;
    if (m_settings.GetBool(SettingId::LogOption2) && size > limit) {
        file.close();
        Rotate(path);
        if (!SafeFile::OpenForAppend(file, path))
            return;
        size = file.size();
    }
    int maxMegabytes = m_settings.GetInt(SettingId::LogMaxTotalSize);
    if (maxMegabytes < 1)
        maxMegabytes = 200;
    if (!m_quota.MakeRoom(LogFolder(), maxMegabytes * kMegabyte, size, bytes.size(),
                          [this] { return OpenPageFiles(); })) {
        // The open pages' own files fill the quota: the fragment is dropped rather than let the logs grow.
        // A file made just for it goes again.
        file.close();
        if (size == 0)
            QFile::remove(path);
        return;
    }
    if (m_quota.Trims() != m_trimsSeen) {
        m_trimsSeen = m_quota.Trims();
        m_nextRotation.clear();
    }
    if (file.write(bytes) == bytes.size() && file.flush())
        m_quota.Grew(size, size + bytes.size());
}

void ChatLog::Rotate(const QString& path) {
    // "#Main.Log.html" becomes "#Main.Log(2).html", then (3), ...: the first name not taken.
    const QString stem = path.left(path.size() - 5);
    if (m_nextRotation.size() > 1024)
        m_nextRotation.clear();
    int& next = m_nextRotation[path];
    for (int n = std::max(next, 2); n < kMaxRotation; ++n) {
        if (SafeFile::RenameNoReplace(path, stem + QStringLiteral("(%1).html").arg(n))) {
            next = n + 1;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

bool ChatLog::OpenForAppend(QFile& file, const QString& path) {
    // Every line opens its file: the folder is made once, and again only when it has gone. A link in the
    // file's place is refused, so a line never lands in whatever it points at.
    const QString folder = QFileInfo(path).path();
    if (folder != m_madeFolder) {
        QDir().mkpath(folder);
        m_madeFolder = folder;
    }
    if (SafeFile::OpenForAppend(file, path))
        return true;
    m_madeFolder.clear();
    QDir().mkpath(folder);
    return SafeFile::OpenForAppend(file, path);
}

void ChatLog::WriteOpened(int pageIndex) {
    WriteLog(QStringLiteral("<hr><b><div align=\"center\">") +
                 Catalogue::Format(m_catalogue(41), {FormatDateTimeText(m_clock.Now())}) +
                 QStringLiteral("</b></div>"),
             pageIndex);
}

void ChatLog::WriteClosed(int pageIndex) {
    WriteLog(QStringLiteral("<div align=\"center\"><b>") +
                 Catalogue::Format(m_catalogue(42), {FormatDateTimeText(m_clock.Now())}) +
                 QStringLiteral("</b></div><hr>"),
             pageIndex);
}
