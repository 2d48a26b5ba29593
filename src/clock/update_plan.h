#pragma once

#include <vector>

#include "model/schedule.h"
#include "model/settings_keys.h"
#include "time/calendar.h"

namespace dawnlet {

// The first instant after `now` at which what `currentCountdown` gives for
// these settings and the coming wake-ups (nextWakeUpInstants at `now`) can
// differ from what it gives at `now`, so that a display may sleep until
// then instead of asking every second.
//
// The countdown depends on the moment only through the whole seconds left
// until each coming wake-up (absolute instants, worked out with the zone's
// rules, so a clock change between now and then is already inside them) and
// through today's date (a schedule stored without one takes it). So the
// answer is the earliest of:
//   - the shown wake-up's text (whole minutes) or progress step (1/50) changing,
//   - a wake-up entering the window [end, start] or leaving it,
//   - a wake-up passing, when its next occurrence takes its place,
//   - the next midnight.
// With `followNearest`, also the minutes of the nearest wake-up, window or not
// (a tooltip that says "Next wake up in 26:15").
//
// Example: daily 07:00 in Europe/Berlin, window 08:00 to 03:00, at
// 01:30:00.4 "05:29" is shown (5 h 29 min 59 s left); it turns "05:28" once
// 5 h 28 min 59 s are left, so the answer is 01:31:00.000001.
//
// A zone change, a settings change or a step of the wall clock are outside
// this answer: the caller watches for those itself.
//
// Displays take it from evaluateTick (clock/tick.h), which searches the
// wake-ups once for the countdown and the plan alike.
[[nodiscard]] Instant nextDisplayChange(const StoredSettings& settings, const std::vector<Instant>& wakeUps,
                                        Instant now, const Calendar& calendar, bool followNearest = false);

}  // namespace dawnlet
