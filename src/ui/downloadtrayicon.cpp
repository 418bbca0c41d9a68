/*
 * Draws the digits of a download's percent into a 32 by 32 pixmap and sets it as the tray icon,
 * redrawing only when they change.
 */
#include "ui/downloadtrayicon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

DownloadTrayIcon::DownloadTrayIcon(QObject* parent) : QSystemTrayIcon(parent) {}

QString DownloadTrayIcon::PercentText(int percent) {
    // 7 gives "7", 42 gives "42" and 100 gives "00".
    return QString::number(percent).right(2);
}

void DownloadTrayIcon::SetName(const QString& name) {
    setToolTip(name);
}

void DownloadTrayIcon::SetPercent(int percent) {
    const QString text = PercentText(percent);
    if (text == m_text && !icon().isNull())
        return;
    m_text = text;
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x1F, 0x5F, 0xA8));
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    setIcon(QIcon(pixmap));
}
