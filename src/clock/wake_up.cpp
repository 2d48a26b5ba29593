/*
 * Finds when the enabled schedules ring next. Each schedule is broken into patterns, the calendar
 * searches the next match of each one after `now`, and secondsUntil turns the instants found into
 * whole seconds. The results stay in pattern order, unsorted, so callers pick the nearest
 * themselves.
 */
#include "clock/wake_up.h"

#include <algorithm>

namespace dawnlet {

std::vector<WakeUpPattern> wakeUpComponents(const ScheduleParameters& schedule) {
    WakeUpPattern atTime;
    atTime.hour = schedule.time.hour;
    atTime.minute = schedule.time.minute;
    switch (schedule.frequency) {
        case Frequency::daily:
            return {atTime};
        // One pattern per chosen day; with no day chosen the list is empty and the schedule adds
        // no wake-up.
        case Frequency::weekly: {
            std::vector<Weekday> days;
            for (Weekday day : kAllWeekdays) {
                if (schedule.weekdays.contains(day)) days.push_back(day);
            }
            // Sorting by calendar number fixes the order of the patterns, whatever order
            // kAllWeekdays has.
            std::sort(days.begin(), days.end(), [](Weekday a, Weekday b) {
                return calendarWeekdayNumber(a) < calendarWeekdayNumber(b);
            });
            std::vector<WakeUpPattern> patterns;
            patterns.reserve(days.size());
            for (Weekday day : days) {
                WakeUpPattern pattern = atTime;
                pattern.weekday = calendarWeekdayNumber(day);
                patterns.push_back(pattern);
            }
            return patterns;
        }
        case Frequency::once: {
            WakeUpPattern pattern = atTime;
            pattern.year = schedule.date.year;
            pattern.month = schedule.date.month;
            pattern.day = schedule.date.day;
            return {pattern};
        }
    }
    // Reached only by a frequency value outside the three cases, which then gives no patterns.
    return {};
}

std::vector<Instant> nextWakeUpInstants(const std::vector<ScheduleParameters>& schedules, Instant now,
                                        const Calendar& calendar, std::optional<Instant> skipped) {
    std::vector<Instant> instants;
    for (const ScheduleParameters& schedule : schedules) {
        if (!schedule.isEnabled) continue;
        for (const WakeUpPattern& pattern : wakeUpComponents(schedule)) {
            auto match = calendar.nextMatch(pattern, now);
            // `match &&` matters: two empty optionals compare equal, and *match would then read an
            // empty one. Searching from the match itself moves on to the pattern's following one.
            if (match && match == skipped) match = calendar.nextMatch(pattern, *match);
            if (match) instants.push_back(*match);
        }
    }
    return instants;
}

// The result has one value per wake-up at the same index; checkWindDown relies on this to get from
// a count back to its instant.
std::vector<std::int64_t> secondsUntil(const std::vector<Instant>& wakeUps, Instant now) {
    std::vector<std::int64_t> values;
    values.reserve(wakeUps.size());
    for (const Instant wakeUp : wakeUps) {
        // duration_cast truncates toward zero: 0.7 s left is 0.
        values.push_back(std::chrono::duration_cast<std::chrono::seconds>(wakeUp - now).count());
    }
    return values;
}

std::vector<std::int64_t> nextWakeUpSeconds(const std::vector<ScheduleParameters>& schedules, Instant now,
                                            const Calendar& calendar) {
    return secondsUntil(nextWakeUpInstants(schedules, now, calendar), now);
}

}  // namespace dawnlet
