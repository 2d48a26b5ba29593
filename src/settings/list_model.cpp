/*
 * Holds the arithmetic and the list edits behind the schedule list, without touching a widget. The
 * edits find a schedule by id and tell through their result whether they found or moved it. For a
 * drag, dragLayout turns the pointer and scroll movement into a slot and an offset, rowOffset
 * reads that layout for a single row, and autoScrollStep gives the scrolling of one tick.
 */
#include "settings/list_model.h"

#include <algorithm>
#include <cmath>

namespace dawnlet {
namespace {

constexpr std::size_t kFewestVisibleRows = 3;
constexpr std::size_t kMostVisibleRows = 10;

}  // namespace

int visibleRows(std::size_t scheduleCount) {
    return static_cast<int>(std::clamp(scheduleCount, kFewestVisibleRows, kMostVisibleRows));
}

int listBoxHeight(std::size_t scheduleCount) {
    return (visibleRows(scheduleCount) + 1) * kRowPitch;
}

bool listScrolls(std::size_t scheduleCount) {
    return scheduleCount > kMostVisibleRows;
}

ScheduleParameters withFrequency(ScheduleParameters schedule, Frequency frequency, Instant now,
                                 const Calendar& calendar) {
    // This compares with the old frequency, so the new one may be stored only afterwards.
    if (frequency == Frequency::once && schedule.frequency != Frequency::once) {
        schedule.date = nextOccurrenceDate(schedule.time, now, calendar);
    }
    schedule.frequency = frequency;
    return schedule;
}

std::optional<std::size_t> indexOf(const std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    const auto found = std::find_if(schedules.begin(), schedules.end(),
                                    [&id](const ScheduleParameters& schedule) { return schedule.id == id; });
    if (found == schedules.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - schedules.begin());
}

std::optional<std::size_t> duplicateInList(std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    const auto index = indexOf(schedules, id);
    if (!index) {
        return std::nullopt;
    }
    // The copy is a value of its own, so it stays valid while insert shifts or reallocates the
    // vector. Below the last schedule, index + 1 is the end, where insert appends.
    const ScheduleParameters copy = duplicateSchedule(schedules[*index]);
    schedules.insert(schedules.begin() + static_cast<std::ptrdiff_t>(*index + 1), copy);
    return *index + 1;
}

bool removeFromList(std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    return std::erase_if(schedules, [&id](const ScheduleParameters& schedule) { return schedule.id == id; }) > 0;
}

bool swapWithNeighbour(std::vector<ScheduleParameters>& schedules, const Uuid& id, int direction) {
    const auto index = indexOf(schedules, id);
    if (!index) {
        return false;
    }
    // Signed, so that going up from index 0 gives -1 and is refused, where an unsigned index would
    // wrap round.
    const auto target = static_cast<std::ptrdiff_t>(*index) + direction;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(schedules.size())) {
        return false;
    }
    std::swap(schedules[*index], schedules[static_cast<std::size_t>(target)]);
    return true;
}

DragLayout dragLayout(const RowDrag& drag, std::size_t from, std::size_t count) {
    const double pitch = kRowPitch;
    const double lowest = -pitch * static_cast<double>(from);
    // Needs `from` below `count` unless the list is empty, as the unsigned subtraction would wrap.
    // For row 1 of 5 the offset stays within -42 and 126: a drag of 70 gives 70 / 42 = 1.67,
    // rounded to 2, so slot 3; a drag of 200 is held at 126, slot 4.
    const double highest = count == 0 ? 0 : pitch * static_cast<double>(count - 1 - from);
    const double offset = std::clamp(drag.translation + drag.scroll - drag.scrollAtStart, lowest, highest);
    const double slot = static_cast<double>(from) + std::round(offset / pitch);
    const double last = count == 0 ? 0 : static_cast<double>(count - 1);
    return {from, static_cast<std::size_t>(std::clamp(slot, 0.0, last)), offset};
}

double rowOffset(const DragLayout& layout, std::size_t index) {
    if (index == layout.from) {
        return layout.offset;
    }
    // When `to` equals `from` neither range holds a row, so nothing moves aside. From 3 to 1, rows
    // 1 and 2 fall in the second range and are drawn 42 lower.
    if (layout.from < index && index <= layout.to) {
        return -kRowPitch;
    }
    if (layout.to <= index && index < layout.from) {
        return kRowPitch;
    }
    return 0;
}

double autoScrollStep(double top, double translation, double visibleTop, double visibleBottom) {
    constexpr double kEdgeZone = kRowPitch / 2.0;
    constexpr double kLargestStep = 8;
    // The sign of the translation decides which edge counts, so a row picked up near the top and
    // pulled down does not scroll the list up. With the visible top at 100 and the row's top at
    // 110, the step is -8 × 11 / 21, about -4.2.
    if (translation < 0 && top < visibleTop + kEdgeZone) {
        return -kLargestStep * std::min(1.0, (visibleTop + kEdgeZone - top) / kEdgeZone);
    }
    if (translation > 0 && top + kRowPitch > visibleBottom - kEdgeZone) {
        return kLargestStep * std::min(1.0, (top + kRowPitch - visibleBottom + kEdgeZone) / kEdgeZone);
    }
    return 0;
}

}  // namespace dawnlet
