#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/schedule.h"
#include "time/calendar.h"

namespace dawnlet {

// The schedule's wake-up patterns, enabled or not: daily one (hour, minute);
// weekly one per chosen day in calendar weekday order, Sunday first; once one
// with the full date.
[[nodiscard]] std::vector<WakeUpPattern> wakeUpComponents(const ScheduleParameters& schedule);

// Whole seconds (fraction dropped) from `now` to the next match of every
// pattern of every enabled schedule, in pattern order; patterns without a
// future match add nothing. Unsorted; may hold repeats.
// Daily 07:00 at 06:59:59.3 gives {0}; at 07:00:00.000 it gives {86400}.
[[nodiscard]] std::vector<std::int64_t> nextWakeUpSeconds(
    const std::vector<ScheduleParameters>& schedules, Instant now, const Calendar& calendar);

// The instants behind `nextWakeUpSeconds`, in the same order: the one
// search a tick makes, handed to whatever else it works out. With
// `skipped`, a pattern whose next match is that instant gives its match
// after it instead, so that every schedule ringing then is passed over
// once: weekdays at 06:45, skipping Friday's, give Monday's and the next
// Friday's in its place. A `skipped` that no pattern matches next changes
// nothing.
[[nodiscard]] std::vector<Instant> nextWakeUpInstants(const std::vector<ScheduleParameters>& schedules,
                                                      Instant now, const Calendar& calendar,
                                                      std::optional<Instant> skipped = std::nullopt);

// Whole seconds (fraction dropped) from `now` to each of `wakeUps`, in order.
[[nodiscard]] std::vector<std::int64_t> secondsUntil(const std::vector<Instant>& wakeUps, Instant now);

}  // namespace dawnlet
