#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "clock/wind_down.h"
#include "log/log_sink.h"
#include "platform/notifications/desktop_notifications.h"
#include "platform/store/reminder_record.h"
#include "platform/store/settings_store.h"
#include "time/calendar.h"

namespace dawnlet {

// The notification's texts and its one action.
inline constexpr std::string_view kWindDownSummary = "Time to Wind Down";
inline constexpr std::string_view kWindDownActionKey = "settings";
inline constexpr std::string_view kWindDownActionLabel = "Settings\u2026";

// "Next wake up in 8:00, at 07:00": the hours and minutes left (whole
// minutes, no leading zero on the hours) and the wake-up's wall-clock time
// in `calendar`'s zone, in the short time format of the default QLocale
// (the user's: "7:00 AM" in en_US; "07:00" without a locale). A time in a
// locale written right to left or with other digits than 0-9 is set apart
// by U+2068 and U+2069 (first strong isolate, pop directional isolate), as
// the rest of the sentence is Latin: "Next wake up in 8:00, at \u2068٧:٠٠ ص\u2069".
[[nodiscard]] QString windDownBody(std::int64_t secondsLeft, Instant wakeUp, const Calendar& calendar);

// Sends the wind-down reminder when checkWindDown finds it due, once per
// wake-up, and keeps which one in `state` (the reminder's state file), so
// that a restart inside the countdown does not send it again. Only a
// reminder the desktop took counts as sent: while one is on its way it is
// not sent again (a later wake-up's still goes out), and one that no
// notification service took is tried again at a later check, a minute on,
// while it is still due. What was sent is kept in
// memory whether or not the file could be written. A state file there that
// can't be read (a link, FIFO, folder, no permission) leaves no telling
// whether an earlier run reminded of the wake-up due at the first check, so
// that one is not sent; later ones are. The tray's tick calls `check`; no
// timer of its own. Each reminder that the desktop took is logged; a
// desktop without a notification service is logged once (until one takes a
// reminder again), and the switch stays as it is; a state file that can't
// be read or written is logged once per reason.
// Choosing the notification's "Settings…" emits `settingsRequested`.
//
class WindDownReminder final : public QObject {
    Q_OBJECT
public:
    WindDownReminder(NotificationService& notifications, const ReminderFile& state, LogSink& log,
                     QObject* parent = nullptr);

    // One look, with what the tick worked out.
    void check(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
               const Calendar& calendar);

signals:
    void settingsRequested();

private:
    void recordDelivery();

    NotificationService& notifications_;
    const ReminderFile& state_;
    LogSink& log_;
    std::optional<Instant> reminded_;
    // Set when the state file was there but could not be read.
    bool recordUnread_ = false;
    bool checked_ = false;
    // The wake-up whose reminder is on its way, and when it was sent.
    std::optional<Instant> sending_;
    std::optional<Instant> lastTry_;
    // The body of the reminder on its way, for the log line once it arrived.
    std::string pending_;
    bool failureLogged_ = false;
    std::string recordFailure_;
};

}  // namespace dawnlet
