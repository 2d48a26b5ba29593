/*
 * Checks how schedules become calendar patterns and how those become whole seconds left until each
 * coming ring. A helper builds the schedules in memory, and a table pairs them with a fixed
 * instant and the expected counts, so nothing depends on the machine's clock or zone. Two further
 * tests hold the instant while the zone changes, and reach fifty years ahead.
 */
#include "clock/wake_up.h"

#include <gtest/gtest.h>

#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::at;
using testing::zone;

ScheduleParameters schedule(Frequency frequency, TimeOfDay time, WeekdaySet days = {},
                            CalendarDate date = {2000, 1, 1}, bool enabled = true) {
    ScheduleParameters s;
    s.id = Uuid::random();
    s.frequency = frequency;
    s.time = time;
    s.weekdays = days;
    s.date = date;
    s.isEnabled = enabled;
    return s;
}

// Weekdays count from Sunday as 1 to Saturday as 7, so Saturday, Monday, Sunday come out as 1, 2,
// 7. Code that takes patterns by index relies on this order, not on the order the days were given
// in.
TEST(WakeUp, WeeklyPatternsComeInCalendarOrder) {
    const auto patterns =
        wakeUpComponents(schedule(Frequency::weekly, {6, 45}, {Weekday::saturday, Weekday::monday, Weekday::sunday}));
    ASSERT_EQ(patterns.size(), 3U);
    EXPECT_EQ(patterns[0].weekday, 1);
    EXPECT_EQ(patterns[1].weekday, 2);
    EXPECT_EQ(patterns[2].weekday, 7);
    EXPECT_EQ(patterns[2].hour, 6);
    EXPECT_EQ(patterns[2].minute, 45);
    EXPECT_TRUE(wakeUpComponents(schedule(Frequency::weekly, {6, 45})).empty());
    // The Monday passed here must be dropped: 5 March 2025 is a Wednesday, so a pattern holding
    // both date and weekday would contradict itself.
    const auto once = wakeUpComponents(schedule(Frequency::once, {6, 45}, {Weekday::monday}, {2025, 3, 5}));
    ASSERT_EQ(once.size(), 1U);
    EXPECT_EQ(once[0].year, 2025);
    EXPECT_FALSE(once[0].weekday);
}

struct SecondsCase {
    const char* name;
    std::vector<ScheduleParameters> schedules;
    Instant now;
    // One count for each pattern that still has a ring ahead, in schedule and pattern order. Equal
    // times are not merged, and an empty list means nothing is coming.
    std::vector<std::int64_t> expected;
};

// A ring must lie strictly after now: at exactly 07:00 the answer is a full day, not 0. Fractions
// are cut, not rounded, so 3599.5 s gives 3599.
TEST(WakeUp, SecondsUntilEveryComingWakeUp) {
    const Calendar berlin = zone("Europe/Berlin");
    const auto daily7 = schedule(Frequency::daily, {7, 0});
    // 2024-05-06 is a Monday.
    const SecondsCase cases[] = {
        {"fraction dropped", {daily7}, at(berlin, 2024, 5, 6, 6, 59, 59, 300'000), {0}},
        {"exactly at the time", {daily7}, at(berlin, 2024, 5, 6, 7, 0), {24 * 3600}},
        {"half a second past the hour", {daily7}, at(berlin, 2024, 5, 6, 6, 0, 0, 500'000), {3599}},
        {"weekly Monday after it rang",
         {schedule(Frequency::weekly, {7, 0}, {Weekday::monday})},
         at(berlin, 2024, 5, 6, 8, 0),
         {6 * 86400 + 23 * 3600}},
        {"weekly without days", {schedule(Frequency::weekly, {7, 0})}, at(berlin, 2024, 5, 6, 8, 0), {}},
        {"disabled", {schedule(Frequency::daily, {7, 0}, {}, {}, false)}, at(berlin, 2024, 5, 6, 6, 0), {}},
        {"once passed", {schedule(Frequency::once, {7, 0}, {}, {2024, 5, 6})}, at(berlin, 2024, 5, 6, 8, 0), {}},
        {"once later today", {schedule(Frequency::once, {9, 30}, {}, {2024, 5, 6})}, at(berlin, 2024, 5, 6, 8, 0),
         {5400}},
        {"same time twice", {daily7, schedule(Frequency::daily, {7, 0})}, at(berlin, 2024, 5, 6, 6, 0), {3600, 3600}},
        {"spring forward: 02:30 rings at 03:00",
         {schedule(Frequency::daily, {2, 30})},
         at(berlin, 2024, 3, 31, 1, 0),
         {3600}},
        {"fall back: first 02:30", {schedule(Frequency::daily, {2, 30})}, at(berlin, 2024, 10, 27, 2, 0), {1800}},
        {"unsorted, in pattern order",
         {schedule(Frequency::weekly, {7, 0}, {Weekday::tuesday, Weekday::sunday}), daily7},
         at(berlin, 2024, 5, 6, 8, 0),
         {5 * 86400 + 23 * 3600, 23 * 3600, 23 * 3600}},
        {"hand-edited nonsense is skipped",
         {schedule(Frequency::daily, {25, 0}), schedule(Frequency::once, {7, 0}, {}, {2024, 2, 30}), daily7},
         at(berlin, 2024, 5, 6, 6, 0),
         {3600}},
    };
    for (const auto& c : cases) EXPECT_EQ(nextWakeUpSeconds(c.schedules, c.now, berlin), c.expected) << c.name;
}

TEST(WakeUp, CountsTowardsTheWallClockOfTheZoneInForce) {
    const auto daily7 = schedule(Frequency::daily, {7, 0});
    // One instant, two answers: 07:00 is three hours ahead in UTC, but already past in Kathmandu,
    // where the next one is 21 h 15 min away.
    const Instant now = testing::utcInstant(2024, 5, 6, 4, 0);  // 09:45 in Kathmandu
    EXPECT_EQ(nextWakeUpSeconds({daily7}, now, Calendar::utc()), std::vector<std::int64_t>{3 * 3600});
    EXPECT_EQ(nextWakeUpSeconds({daily7}, now, zone("Asia/Kathmandu")), std::vector<std::int64_t>{21 * 3600 + 15 * 60});
}

TEST(WakeUp, OnceFiftyYearsAhead) {
    const Calendar utc = Calendar::utc();
    // The time of day equals that of now and UTC has no clock changes, so the answer is a whole
    // number of days: 18,262, or 1,577,836,800 s.
    const auto far = schedule(Frequency::once, {6, 0}, {}, {2074, 5, 6});
    const Instant now = testing::utcInstant(2024, 5, 6, 6, 0);
    const std::int64_t days =
        (CivilDays{std::chrono::year{2074} / 5 / 6} - CivilDays{std::chrono::year{2024} / 5 / 6}).count();
    EXPECT_EQ(nextWakeUpSeconds({far}, now, utc), std::vector<std::int64_t>{days * 86400});
}

}  // namespace
}  // namespace dawnlet
