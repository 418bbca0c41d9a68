/*
 * Runs DesktopNotifier against a small notification service on the private session bus and checks
 * what arrives there, what gets closed and which route Show reports. The fixture puts the service
 * on a second bus connection, and each test that needs it calls StartServer first. Ids come back
 * from the service asynchronously, so the tests wait on CurrentId, Pending or the service's own
 * lists before comparing. The last test goes the whole way, from the chat core through the main
 * form's shell to the service.
 */
#include "ui/desktopnotifier.h"

#include "app/chatcore.h"
#include "app/clock.h"
#include "ui/desktopshell.h"
#include "ui/velkmainform.h"

#include "support/waitfor.h"
#include "testsession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Just enough of a notification service to see what a client sends.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        int timeout = 0;
        // The id handed back to the client, kept so tests can match it with later replaces and
        // close calls.
        uint id = 0;
    };
    QList<Call> notified;
    QList<uint> closed;

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
        // Replacing keeps the caller's id, otherwise a new one is counted up from 1, so 0 is never
        // given out and can mean "no balloon". A first call with replaces 0 gets 1, and a second
        // with replaces 1 gets 1 again.
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        notified.append({app, replaces, icon, summary, body, timeout, id});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }

private:
    uint m_lastId = 0;
};

// The service on a connection of its own, as a separate program would be.
class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but TearDown still runs.
        if (!TestSession::Get().HasBus())
            GTEST_SKIP() << "no private session bus: " << TestSession::Get().WhyNoBus().toStdString();
    }
    void TearDown() override {
        // False when the test was skipped or never started the service, in which case there is
        // nothing to undo.
        if (m_registered) {
            m_connection.unregisterObject(QString::fromLatin1(DesktopNotifier::Path));
            // The name has to be given up, because the test for the missing service requires that
            // nobody owns it.
            m_connection.unregisterService(QString::fromLatin1(DesktopNotifier::Service));
            // Qt keeps connections by name, and connectToBus would hand the old "fake-server"
            // connection to the next test if it were not dropped here.
            QDBusConnection::disconnectFromBus(m_connection.name());
        }
    }
    void StartServer() {
        m_connection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"));
        ASSERT_TRUE(m_connection.isConnected());
        // The object is exported before the service name is claimed, so a client that sees the
        // name can already call it.
        ASSERT_TRUE(m_connection.registerObject(QString::fromLatin1(DesktopNotifier::Path), &m_server,
                                                QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_connection.registerService(QString::fromLatin1(DesktopNotifier::Service)));
        m_registered = true;
    }

    FakeNotificationServer m_server;
    // Only a placeholder without a connection until StartServer assigns the real one.
    QDBusConnection m_connection{QString()};
    bool m_registered = false;
};

} // namespace

TEST_F(NotifierTest, TheServiceGetsTitleEscapedBodyIconAndTimeoutAndEachBalloonReplacesTheLast) {
    StartServer();
    QSystemTrayIcon tray;
    DesktopNotifier notifier(&tray);
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);

    EXPECT_EQ(notifier.Show(QStringLiteral("Ana <b>"), QStringLiteral("a < b & \"c\" <img src=x>"),
                            DesktopNotifier::Icon::Warning, 60000),
              DesktopNotifier::Route::Bus);
    // Show returns the route before the service has answered; a nonzero id means that the reply
    // has been handled.
    ASSERT_TRUE(WaitFor([&] { return notifier.CurrentId() != 0; }));
    ASSERT_EQ(m_server.notified.size(), 1);
    const auto& first = m_server.notified.at(0);
    EXPECT_EQ(first.app, QStringLiteral("VelkChat"));
    EXPECT_EQ(first.summary, QStringLiteral("Ana <b>")); // the title is plain text for every server
    EXPECT_EQ(first.body, QStringLiteral("a &lt; b &amp; &quot;c&quot; &lt;img src=x&gt;"));
    EXPECT_EQ(first.icon, QStringLiteral("dialog-warning"));
    EXPECT_EQ(first.timeout, 60000);
    // There was no earlier balloon to replace, and 0 asks the service for a new id.
    EXPECT_EQ(first.replaces, 0u);

    notifier.Show(QStringLiteral("second"), QStringLiteral("text"), DesktopNotifier::Icon::Information, 5000);
    // Waiting for Pending to reach 0 as well makes sure the second reply is in before Hide is
    // tested.
    ASSERT_TRUE(WaitFor([&] { return m_server.notified.size() == 2 && notifier.Pending() == 0; }));
    EXPECT_EQ(m_server.notified.at(1).replaces, first.id);
    EXPECT_EQ(m_server.notified.at(1).icon, QStringLiteral("dialog-information"));

    notifier.Hide();
    ASSERT_TRUE(WaitFor([&] { return m_server.closed.size() == 1; }));
    // The second balloon replaced the first and so kept its id, which is why a single close with
    // that id is enough.
    EXPECT_EQ(m_server.closed, QList<uint>{first.id});
    EXPECT_EQ(notifier.CurrentId(), 0u);
    // One signal for each Show; Hide adds none.
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(NotifierTest, ABalloonOvertakenBeforeItsIdCameIsClosedSoOnlyTheNewestStaysUp) {
    StartServer();
    DesktopNotifier notifier(nullptr);
    notifier.Show(QStringLiteral("one"), QStringLiteral("1"), DesktopNotifier::Icon::None, 1000);
    // No event loop runs between the two calls, so the first id is not yet known and the second
    // request cannot name it as the one to replace. The service hands out 1 and 2, and the
    // notifier has to close 1 itself once that late reply arrives.
    notifier.Show(QStringLiteral("two"), QStringLiteral("2"), DesktopNotifier::Icon::None, 1000);
    ASSERT_TRUE(WaitFor([&] { return m_server.closed.size() == 1 && notifier.Pending() == 0; }));
    ASSERT_EQ(m_server.notified.size(), 2);
    EXPECT_EQ(m_server.closed.at(0), m_server.notified.at(0).id);
    EXPECT_EQ(notifier.CurrentId(), m_server.notified.at(1).id);
    EXPECT_NE(m_server.notified.at(0).id, m_server.notified.at(1).id);
}

TEST_F(NotifierTest, WithoutAServiceTheTrayIconShowsTheBalloon) {
    // The test means something only while no one owns the service name, so that is checked first.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(DesktopNotifier::Service)));
    QSystemTrayIcon tray;
    DesktopNotifier notifier(&tray);
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    EXPECT_EQ(notifier.Show(QStringLiteral("t"), QStringLiteral("x"), DesktopNotifier::Icon::Warning, 1000),
              DesktopNotifier::Route::Tray);
    // No wait is needed on this route: the signal has been emitted by the time Show returns.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<DesktopNotifier::Route>(), DesktopNotifier::Route::Tray);
    // With neither a service nor a tray icon, Show has to report Nowhere.
    DesktopNotifier noTray(nullptr);
    EXPECT_EQ(noTray.Show(QStringLiteral("t"), QStringLiteral("x"), DesktopNotifier::Icon::None, 1000),
              DesktopNotifier::Route::Nowhere);
    notifier.Hide(); // nothing on the bus to close; must not fail
}

// The core's balloons reach the notification service through the desktop shell, and its hide closes them.
TEST_F(NotifierTest, TheCoresBalloonGoesThroughTheShellToTheService) {
    StartServer();
    QTemporaryDir dir;
    ManualClock clock;
    ChatCore core(dir.path(), clock);
    // Nothing else here joins the core's notifier to the bus, so building the form has to make
    // that link.
    TVELKMainForm form(core);
    core.notifier().ShowBalloon(QStringLiteral("Mesaj de la Ana"), QStringLiteral("<i>salut</i>"),
                                ShellPort::BalloonIcon::Warning);
    ASSERT_TRUE(WaitFor([&] { return form.Shell()->Balloons().CurrentId() != 0; }));
    ASSERT_EQ(m_server.notified.size(), 1);
    EXPECT_EQ(m_server.notified.at(0).summary, QStringLiteral("Mesaj de la Ana"));
    EXPECT_EQ(m_server.notified.at(0).body, QStringLiteral("&lt;i&gt;salut&lt;/i&gt;"));
    EXPECT_EQ(m_server.notified.at(0).icon, QStringLiteral("dialog-warning"));
    core.notifier().HideBalloon();
    ASSERT_TRUE(WaitFor([&] { return m_server.closed.size() == 1; }));
    EXPECT_EQ(m_server.closed.at(0), m_server.notified.at(0).id);
}

#include "desktopnotifier_test.moc"
