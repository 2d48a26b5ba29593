#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/schedule.h"
#include "model/settings_keys.h"
#include "time/calendar.h"

namespace dawnlet {

// What the tray shows for one tick.
struct Countdown {
    std::string text;          // "05:30"; empty when nothing is counted down
    std::int64_t seconds = 0;  // to the wake-up counted; 0 when none
    bool show = false;         // whether the tray item is visible
    double progress = 0;       // share of the window passed, 0 ... 1
    friend bool operator==(const Countdown&, const Countdown&) = default;
};

// "hh:mm" as hours and minutes, loosely: pieces split at colons with empty
// pieces dropped, exactly two left, each an optional sign and digits within
// 64 bits. "25:99", "-1:30", "::08::00", "8:5" parse; "0800", "08:00:00",
// "8h" and "" do not. No range check.
[[nodiscard]] std::optional<TimeOfDay> parseTimeOfDay(std::string_view text);

// hour * 3600 + minute * 60 of the parsed text; 0 when it does not parse or
// the arithmetic would overflow.
[[nodiscard]] std::int64_t boundSeconds(std::string_view text);

// Text "%02d:%02d" of whole hours and minutes (3599 s is "00:59", 100 h 5 min
// is "100:05"); progress (start - s) / max(start - end, 1) clamped to 0 ... 1;
// show true.
[[nodiscard]] Countdown makeCountdown(std::int64_t seconds, std::int64_t start, std::int64_t end);

// The countdown a tick shows for the coming wake-ups (nextWakeUpInstants):
// the nearest one whose seconds lie in [end, start], or, when none does, an
// empty countdown shown unless "showMenu" is "counting". Displays take it
// from evaluateTick (clock/tick.h).
[[nodiscard]] Countdown currentCountdown(const StoredSettings& settings, const std::vector<Instant>& wakeUps,
                                         Instant now);

// The nearest of the coming wake-ups, with no window filter; nothing when
// there is none.
[[nodiscard]] std::optional<Countdown> nextWakeUpCountdown(const std::vector<Instant>& wakeUps, Instant now,
                                                           std::string_view startText, std::string_view endText);

// Progress in steps of 1/50, halves away from zero: 0.01 -> 0.02, 0.009 -> 0.
[[nodiscard]] double badgeProgress(double progress);

}  // namespace dawnlet
