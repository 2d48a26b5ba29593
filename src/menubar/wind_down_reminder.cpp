#include "menubar/wind_down_reminder.h"

#include <QLocale>
#include <QTime>

#include "platform/store/reminder_record.h"

namespace dawnlet {

QString windDownBody(std::int64_t secondsLeft, Instant wakeUp, const Calendar& calendar) {
    const CivilFields wall = calendar.fields(wakeUp);
    const QLocale locale;
    // Qt's short format for the C locale (no LANG set) carries seconds,
    // which a wake-up never has.
    const QString format =
        locale.language() == QLocale::C ? QStringLiteral("HH:mm") : locale.timeFormat(QLocale::ShortFormat);
    const QString clockTime = locale.toString(QTime(static_cast<int>(wall.hour), static_cast<int>(wall.minute)), format);
    return QStringLiteral("Next wake up in %1:%2, at %3")
        .arg(secondsLeft / 3600)
        .arg((secondsLeft % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(clockTime);
}

WindDownReminder::WindDownReminder(NotificationService& notifications, SettingsStore& state, LogSink& log,
                                   QObject* parent)
    : QObject(parent), notifications_(notifications), state_(state), log_(log), reminded_(remindedWakeUp(state)) {
    connect(&notifications_, &NotificationService::delivered, this, [this] {
        failureLogged_ = false;
        log_.log("Sent the wind-down reminder: " + pending_);
    });
    connect(&notifications_, &NotificationService::sendFailed, this, [this](const QString& reason) {
        if (failureLogged_) return;
        failureLogged_ = true;
        log_.log("Can't send the wind-down reminder, no notification service took it: " + reason.toStdString());
    });
    connect(&notifications_, &NotificationService::actionInvoked, this, [this](const QString& key) {
        if (key == QLatin1String(kWindDownActionKey)) emit settingsRequested();
    });
}

void WindDownReminder::check(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
                             const Calendar& calendar) {
    const WindDownCheck reminder = checkWindDown(settings, wakeUps, now, reminded_);
    if (reminder.status != WindDownStatus::due) return;

    // Kept before sending: whatever the desktop answers, this wake-up has
    // had its one try, also for the next run.
    reminded_ = reminder.wakeUp;
    recordRemindedWakeUp(state_, *reminder.wakeUp);
    const QString body = windDownBody(reminder.secondsLeft, *reminder.wakeUp, calendar);
    pending_ = body.toStdString();
    notifications_.send({.summary = QString::fromUtf8(kWindDownSummary),
                         .body = body,
                         .actionKey = QString::fromUtf8(kWindDownActionKey),
                         .actionLabel = QString::fromUtf8(kWindDownActionLabel)});
}

}  // namespace dawnlet
