#pragma once

#include <QString>
#include <vector>

#include "platform/notifications/desktop_notifications.h"

namespace dawnlet::testing {

// Keeps what it is sent and answers as the test says; for tests. With
// `answerAtOnce` each send is answered on the spot: delivered, or failed
// with `failure` when that is set.
class FakeNotificationService final : public NotificationService {
    Q_OBJECT
public:
    using NotificationService::NotificationService;

    void send(const DesktopNotification& notification) override {
        sent.push_back(notification);
        if (!answerAtOnce) return;
        if (failure.isEmpty()) {
            emit delivered();
        } else {
            emit sendFailed(failure);
        }
    }
    // The user chose the action `key` of a notification.
    void choose(const QString& key) { emit actionInvoked(key); }

    std::vector<DesktopNotification> sent;
    bool answerAtOnce = true;
    QString failure;
};

}  // namespace dawnlet::testing
