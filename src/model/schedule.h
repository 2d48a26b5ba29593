#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/uuid.h"
#include "time/calendar.h"

namespace dawnlet {

enum class Frequency { daily, weekly, once };

// Listed Monday first, the order of every listing of all days.
enum class Weekday { monday, tuesday, wednesday, thursday, friday, saturday, sunday };

inline constexpr std::array<Weekday, 7> kAllWeekdays = {
    Weekday::monday, Weekday::tuesday, Weekday::wednesday, Weekday::thursday,
    Weekday::friday, Weekday::saturday, Weekday::sunday};

// "Daily", "Weekly", "Once"; the reverse matches exactly (case, blanks).
[[nodiscard]] std::string_view textValue(Frequency frequency);
[[nodiscard]] std::optional<Frequency> frequencyFromText(std::string_view text);

// "Mo" ... "Su"; the reverse matches exactly.
[[nodiscard]] std::string_view textValue(Weekday day);
[[nodiscard]] std::optional<Weekday> weekdayFromText(std::string_view text);

// The calendar's weekday field: Sunday 1, Monday 2 ... Saturday 7.
[[nodiscard]] int calendarWeekdayNumber(Weekday day);

// A set of weekdays, without order or repeats.
class WeekdaySet {
public:
    constexpr WeekdaySet() = default;
    constexpr WeekdaySet(std::initializer_list<Weekday> days) {
        for (Weekday day : days) insert(day);
    }
    constexpr void insert(Weekday day) { bits_ = static_cast<std::uint8_t>(bits_ | bit(day)); }
    constexpr void erase(Weekday day) { bits_ = static_cast<std::uint8_t>(bits_ & ~bit(day)); }
    [[nodiscard]] constexpr bool contains(Weekday day) const { return (bits_ & bit(day)) != 0; }
    [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
    [[nodiscard]] int size() const;
    friend constexpr bool operator==(WeekdaySet, WeekdaySet) = default;

private:
    static constexpr std::uint8_t bit(Weekday day) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(day));
    }
    std::uint8_t bits_ = 0;
};

// A wall-clock time of day, or (for the countdown window) a length of time
// in hours and minutes, where hour may exceed 23. No range is enforced.
struct TimeOfDay {
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// A day of the Gregorian calendar. No range is enforced.
struct CalendarDate {
    std::int64_t year = 2000;
    std::int64_t month = 1;
    std::int64_t day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// One schedule. Every field is kept whatever the frequency, so switching a
// weekly schedule to daily and back restores its days.
struct ScheduleParameters {
    Uuid id;
    Frequency frequency = Frequency::daily;
    WeekdaySet weekdays;
    CalendarDate date;
    TimeOfDay time{8, 0};
    bool isEnabled = true;
    friend bool operator==(const ScheduleParameters&, const ScheduleParameters&) = default;
};

[[nodiscard]] CalendarDate calendarDate(Instant instant, const Calendar& calendar);
[[nodiscard]] TimeOfDay timeOfDay(Instant instant, const Calendar& calendar);

// Today's date when `time`, counted in plain seconds from the start of
// today, still lies strictly ahead of `now`; otherwise tomorrow's. On a day
// whose clocks change the count is an hour off the wall clock, which only
// moves the choice near the changed hour. A time whose seconds overflow
// counts as now (so: tomorrow).
[[nodiscard]] CalendarDate nextOccurrenceDate(TimeOfDay time, Instant now, const Calendar& calendar);

// What the list's add action creates: a new id, daily, no days, 08:00, the
// next occurrence date of 08:00, enabled.
[[nodiscard]] ScheduleParameters newSchedule(Instant now, const Calendar& calendar);

// All fields copied, with a new id.
[[nodiscard]] ScheduleParameters duplicateSchedule(const ScheduleParameters& schedule);

}  // namespace dawnlet
