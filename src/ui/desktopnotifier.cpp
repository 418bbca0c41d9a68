/*
 * Sends each balloon as a Notify call over the session bus, or to the tray icon when no
 * notification service can be reached. The calls are asynchronous, so Show() returns before the
 * service has given an id; m_generation, raised by each Show() and Hide(), tells a late reply
 * whether it still counts. The id from the last valid reply goes out with the next call, so that
 * the service replaces the balloon on the screen. A call that fails later falls back to the tray
 * too.
 */
#include "ui/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent), m_tray(tray), m_appName(QStringLiteral("VelkChat")) {}

bool DesktopNotifier::ServiceAvailable() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(Service);
    // A failed query yields false here and an empty list below, so a bus that answers with an
    // error counts as having no service.
    if (bus.interface()->isServiceRegistered(service).value())
        return true;
    // A service the bus starts on the first call counts too.
    return bus.interface()->activatableServiceNames().value().contains(service);
}

DesktopNotifier::Route DesktopNotifier::Show(const QString& title, const QString& text, Icon icon,
                                             int timeoutMs) {
    const quint64 generation = ++m_generation;
    if (!ServiceAvailable())
        return ShowInTray(title, text, icon, timeoutMs);

    QString iconName;
    switch (icon) {
    case Icon::Information:
        iconName = QStringLiteral("dialog-information");
        break;
    case Icon::Warning:
        iconName = QStringLiteral("dialog-warning");
        break;
    case Icon::Critical:
        iconName = QStringLiteral("dialog-error");
        break;
    case Icon::None:
        break;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Service), QStringLiteral("Notify"));
    QVariantMap hints;
    // The protocol types this hint as a byte, hence uchar: 2 is critical, 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(icon == Icon::Critical ? 2 : 1));
    // m_currentId names the notification to replace; 0 asks for a new one. Only the body may be
    // read as markup, so the title goes unescaped.
    call << m_appName << m_currentId << iconName << title << text.toHtmlEscaped() << QStringList() << hints
         << qint32(timeoutMs);

    // Never wait for the service on the interface thread: the id arrives later.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, title, text, icon, timeoutMs] {
                watcher->deleteLater();
                --m_pending;
                const QDBusPendingReply<uint> reply = *watcher;
                // If two calls both replaced id 5, the older reply is 5 as well and must not close
                // what the newer one uses. If Hide() has closed 5 meanwhile, m_lastClosed keeps it
                // from being closed twice.
                if (generation != m_generation) {
                    // Overtaken before its id was known: the newer one could not replace it.
                    if (!reply.isError() && reply.value() != m_currentId && reply.value() != m_lastClosed)
                        Close(reply.value());
                    return;
                }
                // shown() has already reported Bus for this balloon and is emitted a second time
                // by the fallback.
                if (reply.isError()) {
                    m_currentId = 0;
                    ShowInTray(title, text, icon, timeoutMs);
                    return;
                }
                m_currentId = reply.value();
            });
    ++m_pending;
    Q_EMIT shown(Route::Bus);
    return Route::Bus;
}

void DesktopNotifier::Hide() {
    // A reply still under way now counts as overtaken, so its notification is closed when the id
    // arrives.
    ++m_generation;
    // A tray balloon has no hide of its own and goes with its time-out.
    if (m_currentId != 0)
        Close(m_currentId);
    m_currentId = 0;
}

void DesktopNotifier::Close(uint id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Service), QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
    m_lastClosed = id;
}

DesktopNotifier::Route DesktopNotifier::ShowInTray(const QString& title, const QString& text, Icon icon,
                                                   int timeoutMs) {
    // The QPointer also turns null when the tray icon is destroyed first.
    if (!m_tray) {
        Q_EMIT shown(Route::Nowhere);
        return Route::Nowhere;
    }
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (icon) {
    case Icon::Information:
        kind = QSystemTrayIcon::Information;
        break;
    case Icon::Warning:
        kind = QSystemTrayIcon::Warning;
        break;
    case Icon::Critical:
        kind = QSystemTrayIcon::Critical;
        break;
    case Icon::None:
        break;
    }
    m_tray->showMessage(title, text, kind, timeoutMs);
    Q_EMIT shown(Route::Tray);
    return Route::Tray;
}
