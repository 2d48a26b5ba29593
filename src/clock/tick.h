#pragma once

#include <optional>
#include <vector>

#include "clock/countdown.h"
#include "model/schedule.h"
#include "model/settings_keys.h"
#include "time/calendar.h"

namespace dawnlet {

// Everything a display of the countdown shows at one moment, and when that
// can next change. The tray works it out at each tick, dawnlet-status for
// each line, the settings form for its preview; each reads the settings, the
// time and the zone itself and decodes the list (ScheduleDecoder), so that
// this stays one plain calculation.
struct TickView {
    Instant now;
    // nextWakeUpInstants at `now`: the one search of the tick, handed on to
    // whatever follows it (the wind-down reminder).
    std::vector<Instant> wakeUps;
    // currentCountdown: the wake-up counted inside the window [end, start],
    // or the empty countdown, with whether the tray item is shown.
    Countdown countdown;
    // nextWakeUpCountdown: the nearest wake-up with no window filter
    // ("Next wake up in 26:15"); nothing when none lies ahead.
    std::optional<Countdown> nearest;
    // nextDisplayChange: the first instant after `now` at which `countdown`
    // (and, with followNearest, `nearest`'s text) can look different.
    Instant nextChange;
};

// The tick for `settings` (bounds, "showMenu") and the list decoded from
// them at `now` in `calendar`. `followNearest` is for displays that name the
// nearest wake-up outside the window too (the JSON tooltip), so that its
// minutes count in `nextChange`.
//
// Example: daily 07:00 in Europe/Berlin, window 08:00 to 03:00, at
// 01:30:00.4: countdown "05:29" (19799 s), nearest the same, next change at
// 01:31:00.000001.
[[nodiscard]] TickView evaluateTick(const StoredSettings& settings, const std::vector<ScheduleParameters>& schedules,
                                    Instant now, const Calendar& calendar, bool followNearest = false);

}  // namespace dawnlet
