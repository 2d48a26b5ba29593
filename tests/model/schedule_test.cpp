/*
 * Checks the schedule model on its own: its stored texts, its equality, the day on which a time
 * next comes round, and the making and copying of schedules. Every instant is built from a
 * calendar and fixed numbers, so no result depends on the machine's clock or zone. The texts are
 * the ones the stored list uses, which makes their exact spelling part of the saved format.
 */
#include "model/schedule.h"

#include <limits>

#include <gtest/gtest.h>

#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::at;
using testing::zone;

// Each value must survive the way to text and back. Case, spaces and longer names are refused, not
// corrected.
TEST(Schedule, TextValuesMatchExactly) {
    for (Frequency frequency : {Frequency::daily, Frequency::weekly, Frequency::once}) {
        EXPECT_EQ(frequencyFromText(textValue(frequency)), frequency);
    }
    for (Weekday day : kAllWeekdays) EXPECT_EQ(weekdayFromText(textValue(day)), day);
    EXPECT_EQ(textValue(Frequency::weekly), "Weekly");
    for (const char* text : {"mo", "MO", " Mo", "Mo ", "Monday", ""}) EXPECT_FALSE(weekdayFromText(text)) << text;
    for (const char* text : {"daily", "Monthly", "Once "}) EXPECT_FALSE(frequencyFromText(text)) << text;
}

TEST(Schedule, CalendarWeekdayNumbersStartOnSunday) {
    EXPECT_EQ(calendarWeekdayNumber(Weekday::sunday), 1);
    EXPECT_EQ(calendarWeekdayNumber(Weekday::monday), 2);
    EXPECT_EQ(calendarWeekdayNumber(Weekday::saturday), 7);
}

// Order and repeats of weekdays don't count: Friday, Monday equals Monday, Friday, Monday, which
// holds two days. The id does count, so equal contents alone are not enough.
TEST(Schedule, EqualityComparesWeekdaysAsSetsAndIds) {
    ScheduleParameters a;
    a.weekdays = {Weekday::friday, Weekday::monday};
    ScheduleParameters b = a;
    b.weekdays = {Weekday::monday, Weekday::friday, Weekday::monday};
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.weekdays.size(), 2);
    b.id = Uuid::random();
    EXPECT_NE(a, b);
}

struct OccurrenceCase {
    const char* name;
    TimeOfDay time;
    int hour, minute, second;
    long micros;
    CalendarDate expected;
};

// Today is chosen only if the time is strictly later than now. Hours aren't wrapped: 30:00 still
// lies ahead of 23:00, so it gives the 14th. An hour too large to turn into seconds must not
// overflow and gives the next day.
TEST(Schedule, NextOccurrenceDate) {
    const Calendar berlin = zone("Europe/Berlin");
    const OccurrenceCase cases[] = {
        {"just before", {8, 0}, 7, 59, 59, 999'999, {2024, 3, 14}},
        {"exactly at", {8, 0}, 8, 0, 0, 0, {2024, 3, 15}},
        {"later", {8, 0}, 23, 0, 0, 0, {2024, 3, 15}},
        {"midnight is never ahead", {0, 0}, 0, 0, 0, 0, {2024, 3, 15}},
        {"hour beyond a day", {30, 0}, 23, 0, 0, 0, {2024, 3, 14}},
        {"overflowing hour", {std::numeric_limits<std::int64_t>::max(), 0}, 7, 0, 0, 0, {2024, 3, 15}},
        {"huge negative", {std::numeric_limits<std::int64_t>::min() / 3600, 0}, 7, 0, 0, 0, {2024, 3, 15}},
    };
    for (const auto& c : cases) {
        const Instant now = at(berlin, 2024, 3, 14, c.hour, c.minute, c.second, c.micros);
        EXPECT_EQ(nextOccurrenceDate(c.time, now, berlin), c.expected) << c.name;
    }
}

TEST(Schedule, NextOccurrenceRollsOverMonthAndYear) {
    const Calendar utc = Calendar::utc();
    EXPECT_EQ(nextOccurrenceDate({8, 0}, at(utc, 2023, 12, 31, 9, 0), utc), (CalendarDate{2024, 1, 1}));
    EXPECT_EQ(nextOccurrenceDate({8, 0}, at(utc, 2024, 2, 29, 9, 0), utc), (CalendarDate{2024, 3, 1}));
}

// At 09:00 the default 08:00 has passed, so the date is tomorrow, 2 June.
TEST(Schedule, NewAndDuplicate) {
    const Calendar utc = Calendar::utc();
    const ScheduleParameters fresh = newSchedule(at(utc, 2024, 6, 1, 9, 0), utc);
    EXPECT_EQ(fresh.frequency, Frequency::daily);
    EXPECT_TRUE(fresh.weekdays.empty());
    EXPECT_EQ(fresh.time, (TimeOfDay{8, 0}));
    EXPECT_EQ(fresh.date, (CalendarDate{2024, 6, 2}));
    EXPECT_TRUE(fresh.isEnabled);

    const ScheduleParameters copy = duplicateSchedule(fresh);
    EXPECT_NE(copy.id, fresh.id);
    // With the id put back the copy must equal its source, which shows that nothing else changed.
    ScheduleParameters sameId = copy;
    sameId.id = fresh.id;
    EXPECT_EQ(sameId, fresh);
}

}  // namespace
}  // namespace dawnlet
