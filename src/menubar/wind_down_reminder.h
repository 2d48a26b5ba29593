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
// (the user's: "7:00 AM" in en_US; "07:00" without a locale).
[[nodiscard]] QString windDownBody(std::int64_t secondsLeft, Instant wakeUp, const Calendar& calendar);

// Sends the wind-down reminder when checkWindDown finds it due, once per
// wake-up, and keeps which one in `state` (the reminder's state file), so
// that a restart inside the countdown does not send it again. The tray's
// tick calls `check`; no timer of its own. Each reminder that the desktop
// took is logged; a desktop without a notification service is logged once
// (until one takes a reminder again), and the switch stays as it is.
// Choosing the notification's "Settings…" emits `settingsRequested`.
//
// `notifications`, `state` and `log` must outlive this object. Main thread only.
class WindDownReminder final : public QObject {
    Q_OBJECT
public:
    WindDownReminder(NotificationService& notifications, SettingsStore& state, LogSink& log,
                     QObject* parent = nullptr);

    // One look, with what the tick worked out.
    void check(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
               const Calendar& calendar);

signals:
    void settingsRequested();

private:
    NotificationService& notifications_;
    SettingsStore& state_;
    LogSink& log_;
    std::optional<Instant> reminded_;
    // The body of the reminder on its way, for the log line once it arrived.
    std::string pending_;
    bool failureLogged_ = false;
};

}  // namespace dawnlet
