#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/schedule.h"
#include "time/calendar.h"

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
bool swapWithNeighbour(std::vector<ScheduleParameters>& schedules, const Uuid& id, int direction);

// One drag of a schedule row, in pixels, positive downwards: how far the
// pointer moved since the drag began (in window coordinates, so scrolling
// under a still pointer does not change it) and the list's scroll offset
// then and at the last look.
struct RowDrag {
    Uuid id;
    double translation = 0;
    double scrollAtStart = 0;
    double scroll = 0;
};

// Where a drag puts things, for a dragged row at index `from` of `count`:
// `offset`, how far it is drawn from its slot, is translation + scroll -
// scrollAtStart kept between the first and the last slot; `to`, the slot it
// would drop into, is from + offset / 42 rounded half away from zero.
// Row 2 of 5 (from 1) dragged 50 down: offset 50, to 2.
struct DragLayout {
    std::size_t from = 0;
    std::size_t to = 0;
    double offset = 0;
};
[[nodiscard]] DragLayout dragLayout(const RowDrag& drag, std::size_t from, std::size_t count);
// How far row `index` is drawn from its slot: the dragged row by the
// offset, the rows it passed by one row the other way, the rest not at all.
// With from 1 and to 2, row 2 is drawn 42 higher.
[[nodiscard]] double rowOffset(const DragLayout& layout, std::size_t index);

// The list with the element at `from` moved to `to`, the ones between
// shifting one place towards `from`; the schedules and their rows move alike.
template <typename Element>
void moveToIndex(std::vector<Element>& list, std::size_t from, std::size_t to) {
    if (from >= list.size() || to >= list.size() || from == to) {
        return;
    }
    const auto at = [&list](std::size_t index) { return list.begin() + static_cast<std::ptrdiff_t>(index); };
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else {
        std::rotate(at(to), at(from), at(from + 1));
    }
}

// The auto-scroll step of one tick while a row is dragged: once the dragged
// row's leading edge (its top going up, its bottom going down) comes within
// half a row of the visible edge, a step growing linearly to 8 pixels when
// it reaches the edge, 8 beyond. `top` is the row's top in content
// coordinates; a pointer that has not moved never scrolls.
[[nodiscard]] double autoScrollStep(double top, double translation, double visibleTop, double visibleBottom);

}  // namespace dawnlet
