#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

// Balloons as desktop notifications: sent to the notification service on the session bus, replacing the
// one shown before so at most one is up. Without a service (or a bus), the tray icon's own balloon.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    enum class Icon { None, Information, Warning, Critical };
    enum class Route { Bus, Tray, Nowhere };

    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";

    // The tray icon is only used for the fallback and may be null.
    explicit DesktopNotifier(QSystemTrayIcon* tray, QObject* parent = nullptr);

    void SetApplicationName(const QString& name) { m_appName = name; }

    // Texts are shown as given: the body is escaped for servers that read it as markup.
    Route Show(const QString& title, const QString& text, Icon icon, int timeoutMs);
    void Hide();

    // The id the service gave the notification on the screen, 0 when none is known.
    uint CurrentId() const { return m_currentId; }
    // Notify calls whose answer has not come yet.
    int Pending() const { return m_pending; }

Q_SIGNALS:
    void shown(DesktopNotifier::Route route);

private:
    bool ServiceAvailable() const;
    void Close(uint id);
    Route ShowInTray(const QString& title, const QString& text, Icon icon, int timeoutMs);

    QPointer<QSystemTrayIcon> m_tray;
    QString m_appName;
    uint m_currentId = 0;
    uint m_lastClosed = 0;
    int m_pending = 0;
    quint64 m_generation = 0; // tells a late Notify reply that a newer balloon or a hide came after it
};
