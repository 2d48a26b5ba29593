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
    // (and, with followNearest, `nearest`'s text) can look different, or
    // the skipped wake-up passes, whichever comes first.
    Instant nextChange;
    // The stored "skippedWakeUp" while it holds: it parses and is the next
    // wake-up of some enabled schedule at `now`. Then `wakeUps` and all that
    // follows from them pass over it; nothing otherwise (none stored, a
    // text that does not parse, an instant that passed or that no schedule
    // gives any more, after an edit or a change of zone).
    std::optional<Instant> skipped;
};

// The wake-up a "skip" names: the skipped one while a skip holds (choosing
// it again counts it again), else the nearest; nothing with no wake-up
// ahead.
[[nodiscard]] std::optional<Instant> skipTarget(const TickView& tick);

// Whether the stored skip is one that no longer holds and should go at the
// next write: stored, but not in `tick.skipped`.
[[nodiscard]] bool skipIsStale(const StoredSettings& settings, const TickView& tick);

// The tick for `settings` (bounds, "showMenu") and the list decoded from
// them at `now` in `calendar`. `followNearest` is for displays that name the
// nearest wake-up outside the window too (the JSON tooltip), so that its
// minutes count in `nextChange`.
//
// Example: daily 07:00 in Europe/Berlin, window 08:00 to 03:00, at
// 01:30:00.4: countdown "05:29" (19799 s), nearest the same, next change at
// 01:31:00.000001. With skippedWakeUp=<that 07:00 in UTC>: the countdown
// empty, nearest "29:29" (the next day's 07:00), next change at 07:00.
[[nodiscard]] TickView evaluateTick(const StoredSettings& settings, const std::vector<ScheduleParameters>& schedules,
                                    Instant now, const Calendar& calendar, bool followNearest = false);

}  // namespace dawnlet
