#include "ui/desktopuiport.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QUrl>

std::optional<QString> DesktopUiPort::AskText(const QString& title, const QString& label,
                                              const QString& preset, bool secret) {
    bool ok = false;
    const QString text = QInputDialog::getText(m_window, title, label,
                                               secret ? QLineEdit::Password : QLineEdit::Normal, preset, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void DesktopUiPort::OpenDocument(const QString& target) {
    // Files and folders of our own (logs, help, the inbox) go to the program the desktop associates with
    // them.
    const QUrl url =
        QFileInfo(target).isAbsolute() ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}
