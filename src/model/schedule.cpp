/*
 * Maps frequencies and weekdays to their stored texts and back, reads dates and times off instants
 * through a Calendar, and builds new and copied schedules. Two constant tables hold the texts: a
 * value finds its row with its enum number as the index, a text by scanning the rows. newSchedule
 * takes its date from nextOccurrenceDate, which weighs a time of day against now. No state is kept
 * between calls.
 */
#include "model/schedule.h"

#include <bit>
#include <limits>

namespace dawnlet {
namespace {

struct FrequencyText {
    Frequency frequency;
    std::string_view text;
};
// The rows must stay in the order of the Frequency enumerators, as textValue indexes by the enum
// number: weekly is 1, so row 1 must be "Weekly".
constexpr std::array<FrequencyText, 3> kFrequencyTexts = {{
    {Frequency::daily, "Daily"},
    {Frequency::weekly, "Weekly"},
    {Frequency::once, "Once"},
}};

struct WeekdayInfo {
    Weekday day;
    std::string_view text;
    int calendarNumber;
};
// In enumerator order too, since info() indexes without a search; calendarNumber differs from the
// index because that count starts on Sunday.
constexpr std::array<WeekdayInfo, 7> kWeekdayInfo = {{
    {Weekday::monday, "Mo", 2},
    {Weekday::tuesday, "Tu", 3},
    {Weekday::wednesday, "We", 4},
    {Weekday::thursday, "Th", 5},
    {Weekday::friday, "Fr", 6},
    {Weekday::saturday, "Sa", 7},
    {Weekday::sunday, "Su", 1},
}};

const WeekdayInfo& info(Weekday day) {
    return kWeekdayInfo[static_cast<std::size_t>(day)];
}

// Nothing when the sum leaves 64 bits, since TimeOfDay enforces no range; 8:30 gives 28800 + 1800
// = 30600.
std::optional<std::int64_t> secondsOfTime(TimeOfDay time) {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t total = 0;
    if (__builtin_mul_overflow(time.hour, std::int64_t{3600}, &hours) ||
        __builtin_mul_overflow(time.minute, std::int64_t{60}, &minutes) ||
        __builtin_add_overflow(hours, minutes, &total)) {
        return std::nullopt;
    }
    return total;
}

CalendarDate dateOf(CivilDays day) {
    const std::chrono::year_month_day ymd{day};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

}  // namespace

std::string_view textValue(Frequency frequency) {
    return kFrequencyTexts[static_cast<std::size_t>(frequency)].text;
}

std::optional<Frequency> frequencyFromText(std::string_view text) {
    for (const auto& entry : kFrequencyTexts) {
        if (entry.text == text) return entry.frequency;
    }
    return std::nullopt;
}

std::string_view textValue(Weekday day) {
    return info(day).text;
}

std::optional<Weekday> weekdayFromText(std::string_view text) {
    for (const auto& entry : kWeekdayInfo) {
        if (entry.text == text) return entry.day;
    }
    return std::nullopt;
}

int calendarWeekdayNumber(Weekday day) {
    return info(day).calendarNumber;
}

int WeekdaySet::size() const {
    // One bit stands for each day, so Monday and Friday (bits 0 and 4) count as 2.
    return std::popcount(bits_);
}

CalendarDate calendarDate(Instant instant, const Calendar& calendar) {
    const CivilFields fields = calendar.fields(instant);
    return {fields.year, fields.month, fields.day};
}

TimeOfDay timeOfDay(Instant instant, const Calendar& calendar) {
    const CivilFields fields = calendar.fields(instant);
    return {fields.hour, fields.minute};
}

CalendarDate nextOccurrenceDate(TimeOfDay time, Instant now, const Calendar& calendar) {
    const CivilDays today = calendar.civilDay(now);
    const auto startOfToday = calendar.resolve(CivilSeconds{today}).instant;

    // Counted in plain seconds from the start of the day, as a clock-change
    // day's wall time is not what matters here; a count that cannot be
    // formed stands for now itself.
    Instant candidate = now;
    if (const auto offset = secondsOfTime(time)) {
        constexpr std::int64_t kLimit = std::int64_t{1} << 40;  // some 35,000 years, inside Instant's range
        // Keeps the addition below from overflowing; a larger offset leaves the candidate at now.
        if (*offset > -kLimit && *offset < kLimit) {
            candidate = Instant{startOfToday + std::chrono::seconds{*offset}};
        }
    }
    // Strict, so at exactly 08:00 a time of 8:00 gives tomorrow, as does a candidate left at now.
    if (candidate > now) return dateOf(today);
    return dateOf(today + std::chrono::days{1});
}

ScheduleParameters newSchedule(Instant now, const Calendar& calendar) {
    ScheduleParameters schedule;
    schedule.id = Uuid::random();
    schedule.frequency = Frequency::daily;
    schedule.time = TimeOfDay{8, 0};
    // Reads schedule.time, so the time must be set first.
    schedule.date = nextOccurrenceDate(schedule.time, now, calendar);
    schedule.isEnabled = true;
    return schedule;
}

ScheduleParameters duplicateSchedule(const ScheduleParameters& schedule) {
    ScheduleParameters copy = schedule;
    copy.id = Uuid::random();
    return copy;
}

}  // namespace dawnlet
