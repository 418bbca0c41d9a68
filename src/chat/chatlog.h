#pragma once

#include <QObject>
#include <QString>

class Catalogue;
class ChatPages;
class Clock;
class QFile;
class Settings;

// Copies every page line into an HTML file per page name, in a folder per month, rotated past a size limit.
class ChatLog : public QObject {
    Q_OBJECT
public:
    ChatLog(Settings& settings, const Clock& clock, const Catalogue& catalogue, ChatPages& pages,
            QObject* parent = nullptr);

    // Appends a fragment to the page's log when that page is logged. File errors lose the fragment quietly.
    void WriteLog(const QString& html, int pageIndex);
    void WriteOpened(int pageIndex);
    void WriteClosed(int pageIndex);

    // The file a caption's lines go to now.
    QString LogPath(const QString& caption) const;
    // A page caption comes from peers (a private chat is named by the partner): only a plain file name may
    // reach the disk.
    static QString SafeFileName(const QString& caption);

private:
    bool Logged(int pageIndex) const;
    bool OpenForAppend(QFile& file);

    Settings& m_settings;
    const Clock& m_clock;
    const Catalogue& m_catalogue;
    ChatPages& m_pages;
    QString m_madeFolder;
};
