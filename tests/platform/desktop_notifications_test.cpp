// The notification service as a server sees it: a notification server of
// our own on a private session bus takes the calls and sends the signals,
// and another program on the bus tries to pass for it.
#include "platform/notifications/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "support/private_bus.h"
#include "support/qt_test_application.h"

namespace dawnlet {
namespace {

[[maybe_unused]] const auto* const testApplication = ::testing::AddGlobalTestEnvironment(
    new dawnlet::testing::QtTestApplication<QCoreApplication>("test-desktop-notifications"));

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The part of a notification server that senders rely on.
class PeerServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    // With `holdReplies`, Notify answers only when the test sends `held`'s reply.
    bool holdReplies = false;
    QList<QDBusMessage> held;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        if (holdReplies) {
            setDelayedReply(true);
            held.append(message());
        }
        return static_cast<uint>(calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start";
        static int connections = 0;
        ++connections;
        ours_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("ours-%1").arg(connections));
        server_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("server-%1").arg(connections));
        impostor_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("impostor-%1").arg(connections));
        ASSERT_TRUE(ours_.isConnected() && server_.isConnected() && impostor_.isConnected());
        ASSERT_TRUE(server_.registerObject(kPath, &peer_, QDBusConnection::ExportAllSlots |
                                                              QDBusConnection::ExportAllSignals));
        notifications_ = std::make_unique<FreedesktopNotifications>(
            ours_, NotificationSender{QStringLiteral("Dawnlet"), QStringLiteral("org.dawnlet.Dawnlet"),
                                      QStringLiteral("org.dawnlet.Dawnlet")});
    }

    void TearDown() override {
        notifications_.reset();
        for (const QDBusConnection& connection : {ours_, server_, impostor_}) {
            QDBusConnection::disconnectFromBus(connection.name());
        }
    }

    void startServer() { ASSERT_TRUE(server_.registerService(kService)); }

    static DesktopNotification reminder() {
        return {QStringLiteral("Time to Wind Down"), QStringLiteral("Next wake up in 8:00, at 07:00"),
                QStringLiteral("settings"), QStringLiteral("Settings…")};
    }

    // Sends and waits for the server's answer to arrive.
    void sendAndWait() {
        QSignalSpy delivered(notifications_.get(), &NotificationService::delivered);
        notifications_->send(reminder());
        ASSERT_TRUE(delivered.wait(10000));
    }

    // The signal `member` with `arguments` from `connection`, as if from the
    // server. Returns once the bus has passed it on: a call to the bus
    // daemon is answered only after what the connection sent before it.
    static void emitFrom(QDBusConnection& connection, const QString& member, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, member);
        signal.setArguments(arguments);
        ASSERT_TRUE(connection.send(signal));
        (void)connection.interface()->isServiceRegistered(kService);
    }

    dawnlet::testing::PrivateBus bus_;
    QDBusConnection ours_{QString()};
    QDBusConnection server_{QString()};
    QDBusConnection impostor_{QString()};
    PeerServer peer_;
    std::unique_ptr<FreedesktopNotifications> notifications_;
};

TEST_F(DesktopNotificationsTest, SendsTheNotificationWithItsActionAndNormalUrgency) {
    startServer();
    sendAndWait();
    ASSERT_EQ(peer_.calls.size(), 1);
    const PeerServer::Call& call = peer_.calls.front();
    EXPECT_EQ(call.appName, QStringLiteral("Dawnlet"));
    EXPECT_EQ(call.replacesId, 0U);
    EXPECT_EQ(call.icon, QStringLiteral("org.dawnlet.Dawnlet"));
    EXPECT_EQ(call.summary, QStringLiteral("Time to Wind Down"));
    EXPECT_EQ(call.body, QStringLiteral("Next wake up in 8:00, at 07:00"));
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("settings"), QStringLiteral("Settings…")}));
    // Notification servers take the urgency as a byte (D-Bus type y).
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).metaType().id(), QMetaType::UChar);
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.dawnlet.Dawnlet"));
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(DesktopNotificationsTest, OnlyTheServersSignalsAboutOurNotificationsCount) {
    startServer();
    sendAndWait();  // the server's id 1
    QSignalSpy chosen(notifications_.get(), &NotificationService::actionInvoked);

    // Another program's notification, and a look-alike from elsewhere.
    emitFrom(server_, QStringLiteral("ActionInvoked"), {2U, QStringLiteral("settings")});
    emitFrom(impostor_, QStringLiteral("ActionInvoked"), {1U, QStringLiteral("settings")});
    emit peer_.ActionInvoked(1, QStringLiteral("settings"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() >= 1; }, 10000));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("settings"));

    // Once closed, its id may go to someone else's.
    emitFrom(server_, QStringLiteral("NotificationClosed"), {1U, 2U});
    emitFrom(server_, QStringLiteral("ActionInvoked"), {1U, QStringLiteral("reply")});
    sendAndWait();  // id 2
    emit peer_.ActionInvoked(2, QStringLiteral("settings"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() >= 2; }, 10000));
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.back().front().toString(), QStringLiteral("settings"));
}

// A server busy past QtDBus's usual 25 s still shows the notification: its
// late answer counts, and so does the action chosen on it.
TEST_F(DesktopNotificationsTest, ALateAnswerCountsAndSoDoesItsAction) {
    startServer();
    peer_.holdReplies = true;
    QSignalSpy delivered(notifications_.get(), &NotificationService::delivered);
    QSignalSpy failed(notifications_.get(), &NotificationService::sendFailed);
    QSignalSpy chosen(notifications_.get(), &NotificationService::actionInvoked);
    notifications_->send(reminder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer_.held.isEmpty(); }, 10000));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(delivered.count(), 0);

    ASSERT_TRUE(server_.send(peer_.held.front().createReply(QVariant::fromValue(7U))));
    ASSERT_TRUE(delivered.wait(10000));
    EXPECT_EQ(failed.count(), 0);
    emit peer_.ActionInvoked(7, QStringLiteral("settings"));
    ASSERT_TRUE(chosen.wait(10000));
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("settings"));
}

TEST_F(DesktopNotificationsTest, NoServiceOrNoBusFailsWithAReason) {
    QSignalSpy failed(notifications_.get(), &NotificationService::sendFailed);
    notifications_->send(reminder());
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(failed.front().front().toString().contains(QStringLiteral("ServiceUnknown")))
        << failed.front().front().toString().toStdString();

    FreedesktopNotifications nowhere(QDBusConnection(QStringLiteral("no-such-connection")), {});
    QSignalSpy nowhereFailed(&nowhere, &NotificationService::sendFailed);
    nowhere.send(reminder());
    EXPECT_TRUE(nowhereFailed.wait(10000));
}

}  // namespace
}  // namespace dawnlet

#include "desktop_notifications_test.moc"
