#include "menubar/wind_down_reminder.h"

#include <QLocale>
#include <QTime>


namespace dawnlet {

QString windDownBody(std::int64_t secondsLeft, Instant wakeUp, const Calendar& calendar) {
    const CivilFields wall = calendar.fields(wakeUp);
    const QLocale locale;
    // Qt's short format for the C locale (no LANG set) carries seconds,
    // which a wake-up never has.
    const QString format =
        locale.language() == QLocale::C ? QStringLiteral("HH:mm") : locale.timeFormat(QLocale::ShortFormat);
    QString clockTime = locale.toString(QTime(static_cast<int>(wall.hour), static_cast<int>(wall.minute)), format);
    // The sentence stays Latin with Latin digits; a time in a right-to-left
    // script or other digits, left bare in it, would be reordered with its
    // neighbours by the bidirectional algorithm.
    if (locale.textDirection() == Qt::RightToLeft || locale.zeroDigit() != QLatin1String("0")) {
        clockTime = QChar(0x2068) + clockTime + QChar(0x2069);  // first strong isolate ... pop
    }
    return QStringLiteral("Next wake up in %1:%2, at %3")
        .arg(secondsLeft / 3600)
        .arg((secondsLeft % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(clockTime);
}

namespace {

// A notification service that just failed is not asked again at every tick.
constexpr std::chrono::minutes kRetrySpacing{1};

}  // namespace

WindDownReminder::WindDownReminder(NotificationService& notifications, const ReminderFile& state, LogSink& log,
                                   QObject* parent)
    : QObject(parent), notifications_(notifications), state_(state), log_(log) {
    const ReminderReading reading = state_.read();
    reminded_ = reading.wakeUp;
    if (!reading.failure.empty()) {
        recordUnread_ = true;
        recordFailure_ = reading.failure;
        log_.log("Can't read the wind-down reminder's state, so a reminder due at launch is not sent: " +
                 reading.failure);
    }
    connect(&notifications_, &NotificationService::delivered, this, [this] {
        failureLogged_ = false;
        log_.log("Sent the wind-down reminder: " + pending_);
        recordDelivery();
    });
    connect(&notifications_, &NotificationService::sendFailed, this, [this](const QString& reason) {
        sending_.reset();
        if (failureLogged_) return;
        failureLogged_ = true;
        log_.log("Can't send the wind-down reminder, no notification service took it: " + reason.toStdString());
    });
    connect(&notifications_, &NotificationService::actionInvoked, this, [this](const QString& key) {
        if (key == QLatin1String(kWindDownActionKey)) emit settingsRequested();
    });
}

void WindDownReminder::recordDelivery() {
    if (!sending_) return;
    reminded_ = sending_;
    sending_.reset();
    // Kept in memory all the same, so this run does not send it twice.
    const std::optional<std::string> failure = state_.record(*reminded_);
    if (failure && *failure != recordFailure_) log_.log("Can't save the wind-down reminder's state: " + *failure);
    recordFailure_ = failure.value_or("");
}

void WindDownReminder::check(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
                             const Calendar& calendar) {
    const bool first = !checked_;
    checked_ = true;
    const WindDownCheck reminder = checkWindDown(settings, wakeUps, now, reminded_);
    if (reminder.status != WindDownStatus::due) return;
    // A server that never answers must not hold back the next wake-up's
    // reminder for the rest of the run.
    if (sending_ && *sending_ == *reminder.wakeUp) return;
    if (first && recordUnread_) {
        // An earlier run may well have sent it and failed to note so.
        reminded_ = reminder.wakeUp;
        return;
    }
    if (lastTry_ && now >= *lastTry_ && now < *lastTry_ + kRetrySpacing) return;

    lastTry_ = now;
    sending_ = reminder.wakeUp;
    const QString body = windDownBody(reminder.secondsLeft, *reminder.wakeUp, calendar);
    pending_ = body.toStdString();
    notifications_.send({.summary = QString::fromUtf8(kWindDownSummary),
                         .body = body,
                         .actionKey = QString::fromUtf8(kWindDownActionKey),
                         .actionLabel = QString::fromUtf8(kWindDownActionLabel)});
}

}  // namespace dawnlet
