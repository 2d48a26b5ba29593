#include "platform/notifications/desktop_notifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <limits>
#include <utility>

namespace dawnlet {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

constexpr uchar kUrgencyNormal = 1;
// The server decides how long it stays.
constexpr int kServerTimeout = -1;
// A server busy for longer than QtDBus's 25 s still shows the notification
// and sends its actions; only the bus telling that it left ends the wait.
constexpr int kWaitForever = std::numeric_limits<int>::max();

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, NotificationSender sender, QObject* parent)
    : NotificationService(parent), bus_(std::move(bus)), sender_(std::move(sender)) {}

void FreedesktopNotifications::send(const DesktopNotification& notification) {
    if (!bus_.isConnected()) {
        // QtDBus would hand back a call that never finishes.
        const QDBusError error = bus_.lastError();
        const QString reason = error.isValid() ? error.name() + QStringLiteral(": ") + error.message()
                                               : QStringLiteral("not connected to the session bus");
        QMetaObject::invokeMethod(this, [this, reason] { emit sendFailed(reason); }, Qt::QueuedConnection);
        return;
    }
    if (!listening_) {
        // Naming the service makes QtDBus pass on only what its current
        // owner sends. Connected at the first send, so that a program that
        // never notifies adds nothing to the bus.
        listening_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(onActionInvoked(uint, QString, QDBusMessage))) &&
                     bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal)},
        {QStringLiteral("desktop-entry"), sender_.desktopEntry},
    };
    call << sender_.appName << uint{0} << sender_.iconName << notification.summary << notification.body
         << QStringList{notification.actionKey, notification.actionLabel} << hints << kServerTimeout;

    // Never waits: a hung server must not hold up the tray.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kWaitForever), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) {
            emit sendFailed(reply.error().name() + QStringLiteral(": ") + reply.error().message());
            return;
        }
        open_.insert(reply.value(), reply.reply().service());
        emit delivered();
    });
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& key, const QDBusMessage& message) {
    const auto found = open_.constFind(id);
    if (found != open_.constEnd() && *found == message.service()) emit actionInvoked(key);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& message) {
    const auto found = open_.constFind(id);
    if (found != open_.constEnd() && *found == message.service()) open_.erase(found);
}

}  // namespace dawnlet
