#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock/calendar.h"
#include "model/schedule.h"

namespace dawnlet {

// Every row of the list box, schedule or plus row, is this tall.
inline constexpr int kRowPitch = 42;

// The schedule rows the box has room for: the count clamped to 3 ... 10.
[[nodiscard]] int visibleRows(std::size_t scheduleCount);
// (visible rows + 1) × 42: 168 for up to 3 schedules, 210 for 4, 462 from 10.
[[nodiscard]] int listBoxHeight(std::size_t scheduleCount);
// Only a list longer than the box scrolls.
[[nodiscard]] bool listScrolls(std::size_t scheduleCount);

// The schedule with a new frequency, as the row's menu sets it: a change to
// once from another frequency first proposes the next day on which the
// schedule's time still lies ahead; nothing else but the frequency changes.
// A daily 06:00 switched to once at 10:00 gets tomorrow's date; a once
// schedule chosen as once again keeps its date.
[[nodiscard]] ScheduleParameters withFrequency(ScheduleParameters schedule, Frequency frequency, Instant now,
                                               const Calendar& calendar);

// Where a schedule is in the list, by id.
[[nodiscard]] std::optional<std::size_t> indexOf(const std::vector<ScheduleParameters>& schedules, const Uuid& id);

// The copy (new id) inserted right below the schedule `id`; its index, or
// nothing (and no change) when no schedule has that id.
std::optional<std::size_t> duplicateInList(std::vector<ScheduleParameters>& schedules, const Uuid& id);
// Removes every schedule with that id; whether one was removed.
bool removeFromList(std::vector<ScheduleParameters>& schedules, const Uuid& id);
// Swaps the schedule with its neighbour one place up (-1) or down (+1);
// whether it moved (the first cannot go up, the last not down).
bool moveInList(std::vector<ScheduleParameters>& schedules, const Uuid& id, int direction);

// Whether stored list bytes are unreadable: present and non-empty, and yet
// not a list that decodes (an empty JSON array is a readable empty list).
[[nodiscard]] bool isUnreadableList(const std::optional<std::string>& bytes,
                                    const std::vector<ScheduleParameters>& decoded);

}  // namespace dawnlet
