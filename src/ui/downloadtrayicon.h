#pragma once

#include <QSystemTrayIcon>

// A download's own tray icon: the last two digits of its percent drawn as the icon, the file name as
// the hint.
class DownloadTrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit DownloadTrayIcon(QObject* parent = nullptr);

    void SetName(const QString& name);
    void SetPercent(int percent);
    QString Text() const { return m_text; }

    // The text the icon shows for a percent: its last two characters in decimal.
    static QString PercentText(int percent);

private:
    QString m_text;
};
