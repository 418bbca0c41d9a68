#include "chat/chatlog.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "chat/chatpages.h"
#include "lang/catalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {
constexpr int kMaxRotation = 100000;
}

ChatLog::ChatLog(Settings& settings, const Clock& clock, const Catalogue& catalogue, ChatPages& pages,
                 QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_catalogue(catalogue), m_pages(pages) {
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
    return name.isEmpty() ? QStringLiteral("_") : name.left(120);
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

QString ChatLog::LogPath(const QString& caption) const {
    QString folder = m_settings.GetSetting(SettingId::LogsDir);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (m_settings.GetBool(SettingId::LogOption1)) {
        const QDate today = m_clock.Now().date();
        folder += QLocale().monthName(today.month()) + QLatin1Char('_') + QString::number(today.year()) +
                  QLatin1Char('/');
    }
    return folder + SafeFileName(caption) + QStringLiteral(".Log.html");
}

void ChatLog::WriteLog(const QString& html, int pageIndex) {
    if (!Logged(pageIndex) || html.isEmpty())
        return;
    const QString path = LogPath(m_pages.Page(pageIndex).caption);
    QFile file(path);
    if (!OpenForAppend(file))
        return;
    if (m_settings.GetBool(SettingId::LogOption2) &&
        file.size() > qint64(m_settings.GetInt(SettingId::LogSize)) * 1024) {
        file.close();
        // "#Main.Log.html" becomes "#Main.Log(2).html", then (3), ...
        const QString stem = path.left(path.size() - 5);
        for (int n = 2; n < kMaxRotation; ++n) {
            const QString rotated = stem + QStringLiteral("(%1).html").arg(n);
            if (!QFile::exists(rotated)) {
                QFile::rename(path, rotated);
                break;
            }
        }
        if (!file.open(QIODevice::Append))
            return;
    }
    file.write(html.toUtf8());
}

bool ChatLog::OpenForAppend(QFile& file) {
    // Every line opens its file: the folder is made once, and again only when it has gone.
    const QString folder = QFileInfo(file.fileName()).path();
    if (folder != m_madeFolder) {
        QDir().mkpath(folder);
        m_madeFolder = folder;
    }
    if (file.open(QIODevice::Append))
        return true;
    m_madeFolder.clear();
    QDir().mkpath(folder);
    return file.open(QIODevice::Append);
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
