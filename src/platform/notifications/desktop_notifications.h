#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

class QDBusMessage;

namespace dawnlet {

// One desktop notification with one action, e.g. summary "Time to Wind
// Down", body "Next wake up in 8:00, at 07:00", action "settings" labelled
// "Settings…".
struct DesktopNotification {
    QString summary;
    QString body;
    QString actionKey;    // what comes back when the user chooses the action
    QString actionLabel;  // what the user sees
    friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

// Shows notifications on the desktop. `send` returns at once; the answer
// comes later as `delivered` or `sendFailed`, one of them per send, however
// long the desktop takes. Main thread only.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void send(const DesktopNotification& notification) = 0;

signals:
    // The desktop took the notification and shows it.
    void delivered();
    // It could not be shown: no notification service, or it refused; the
    // reason is for the log.
    void sendFailed(const QString& reason);
    // The user chose the action `key` of a notification sent here.
    void actionInvoked(const QString& key);
};

// Who sends: "Dawnlet", its icon's name and its desktop entry (the app id).
struct NotificationSender {
    QString appName;
    QString iconName;
    QString desktopEntry;
};

// The freedesktop Notifications service (org.freedesktop.Notifications) on
// `bus`, normally the session bus: urgency normal, the server's own timeout.
// Only signals from the service's current owner about notifications sent
// here count as the user's choice; another program's notifications and a
// look-alike signal from elsewhere on the bus are ignored.
class FreedesktopNotifications final : public NotificationService {
    Q_OBJECT
public:
    FreedesktopNotifications(QDBusConnection bus, NotificationSender sender, QObject* parent = nullptr);

    void send(const DesktopNotification& notification) override;

private slots:
    // Slots by name, as QtDBus connects signals of the bus.
    void onActionInvoked(uint id, const QString& key, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    QDBusConnection bus_;
    NotificationSender sender_;
    bool listening_ = false;
    // Ours that the server has not closed yet, by id, with the unique bus
    // name of the server that took each: a restarted server counts its
    // ids anew, and another program's notification may get one of ours.
    QHash<uint, QString> open_;
};

}  // namespace dawnlet
