#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/settings_keys.h"
#include "time/calendar.h"

namespace dawnlet {

// How long after a wake-up's countdown started its reminder may still go
// out. Later (the machine slept through the start, the program was not
// running, the clock was set forward) it would only repeat what the badge
// has been showing for a while, and the next morning's opened laptop must
// not pop up last night's reminder.
inline constexpr std::chrono::seconds kWindDownGrace{10 * 60};

// Where the reminder stands for the wake-up it concerns: the one counted
// down now (the nearest inside the window, as the badge shows it), else the
// nearest one.
enum class WindDownStatus {
    off,      // the switch is off
    none,     // no wake-up ahead
    waiting,  // its countdown has not started
    due,      // its countdown started less than kWindDownGrace ago, no reminder yet
    sent,     // the reminder for it went out
    missed,   // no reminder went out and it is too late for one
};

// "off", "none", "waiting", "due", "sent", "missed".
[[nodiscard]] std::string_view textValue(WindDownStatus status);

struct WindDownCheck {
    WindDownStatus status = WindDownStatus::off;
    // The wake-up concerned and the whole seconds left until it; nothing
    // with `off` and `none`.
    std::optional<Instant> wakeUp;
    std::int64_t secondsLeft = 0;
    friend bool operator==(const WindDownCheck&, const WindDownCheck&) = default;
};

// The reminder at `now`, for the settings ("windDownReminder" and the window
// bounds), the coming wake-ups (nextWakeUpInstants) and the wake-up the last
// reminder went out for, as kept across runs. A reminder goes out once per
// wake-up instant: a restart, or the clock set back across the start, finds
// it `sent`. The countdown starts where the badge first shows the wake-up
// (whole seconds left equal to the start bound), so the update planner's
// wake-up at that edge finds it `due`.
//
// Example: window 08:00 to 03:00, wake-up at 07:00:00, nothing sent: at
// 22:59:58.5 `waiting`; from 22:59:59.000001 (8 h left, fraction dropped,
// the badge's first "08:00") `due`, through 23:09:59; after that `missed`.
[[nodiscard]] WindDownCheck checkWindDown(const StoredSettings& settings, const std::vector<Instant>& wakeUps,
                                          Instant now, std::optional<Instant> remindedWakeUp);

// The first instant after `now` at which the passing of time alone turns
// checkWindDown's `due` into `missed` (kWindDownGrace after the countdown's
// start); nothing for any other status, whose changes come with the
// countdown's own (nextDisplayChange plans those). A display of the
// reminder's state plans it like any other change.
//
// Example: the case above at 23:05:00: 23:09:59.000001.
[[nodiscard]] std::optional<Instant> windDownDeadline(const StoredSettings& settings, const std::vector<Instant>& wakeUps,
                                                      Instant now, std::optional<Instant> remindedWakeUp);

}  // namespace dawnlet
