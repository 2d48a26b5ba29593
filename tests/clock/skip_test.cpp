// The skip of one wake-up, as every display gets it from the tick.
#include <gtest/gtest.h>

#include "clock/tick.h"
#include "clock/wind_down.h"
#include "support/schedule_helpers.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::at;
using testing::dailyAt;
using testing::zone;

ScheduleParameters weekdaysAt(std::int64_t hour, std::int64_t minute, bool enabled = true) {
    ScheduleParameters s;
    s.id = Uuid::random();
    s.frequency = Frequency::weekly;
    s.weekdays = {Weekday::monday, Weekday::tuesday, Weekday::wednesday, Weekday::thursday, Weekday::friday};
    s.time = {hour, minute};
    s.isEnabled = enabled;
    return s;
}

ScheduleParameters onceOn(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                          std::int64_t minute) {
    ScheduleParameters s;
    s.id = Uuid::random();
    s.frequency = Frequency::once;
    s.date = {year, month, day};
    s.time = {hour, minute};
    return s;
}

// Wall-clock times in the case's zone, year 0 for none.
using SkipWall = std::array<int, 6>;

std::optional<Instant> wallOrNone(const Calendar& calendar, const SkipWall& t) {
    if (t[0] == 0) return std::nullopt;
    return at(calendar, t[0], static_cast<unsigned>(t[1]), static_cast<unsigned>(t[2]), t[3], t[4], t[5]);
}

struct SkipCase {
    const char* what;
    const char* zone;
    std::vector<ScheduleParameters> schedules;
    const char* stored;  // skippedWakeUp; nullptr for none
    SkipWall now;
    SkipWall skipped;  // the skip that holds
    SkipWall nearest;  // the wake-up counted towards
    const char* countdown;
    WindDownStatus reminder;
    SkipWall nextChange;  // checked when given
};

// 18 December 2025 is a Thursday; 06:45 on Friday the 19th in Berlin is
// 05:45 UTC. The window runs from 8 h to 3 h before a wake-up.
std::vector<SkipCase> skipCases() {
    const char* friday = "2025-12-19T05:45:00Z";
    return {
        {"no skip: Friday's is counted", "Europe/Berlin", {weekdaysAt(6, 45)}, nullptr, {2025, 12, 18, 22, 50, 0},
         {}, {2025, 12, 19, 6, 45, 0}, "07:55", WindDownStatus::due, {}},
        {"the nearest skipped: Monday's instead, no countdown, no reminder", "Europe/Berlin", {weekdaysAt(6, 45)},
         friday, {2025, 12, 18, 22, 50, 0}, {2025, 12, 19, 6, 45, 0}, {2025, 12, 22, 6, 45, 0}, "",
         WindDownStatus::waiting, {}},
        {"two schedules at that instant are skipped together", "Europe/Berlin",
         {weekdaysAt(6, 45), onceOn(2025, 12, 19, 6, 45)}, friday, {2025, 12, 18, 22, 50, 0},
         {2025, 12, 19, 6, 45, 0}, {2025, 12, 22, 6, 45, 0}, "", WindDownStatus::waiting, {}},
        {"a daily schedule skips to the day after", "Europe/Berlin", {dailyAt(6, 45)}, friday,
         {2025, 12, 18, 22, 50, 0}, {2025, 12, 19, 6, 45, 0}, {2025, 12, 20, 6, 45, 0}, "", WindDownStatus::waiting,
         {}},
        {"another schedule at another time still counts", "Europe/Berlin", {weekdaysAt(6, 45), dailyAt(9, 0)},
         friday,
         {2025, 12, 18, 22, 50, 0}, {2025, 12, 19, 6, 45, 0}, {2025, 12, 19, 9, 0, 0}, "",
         WindDownStatus::waiting, {}},
        {"the schedule moved to 07:00: the skip no longer holds", "Europe/Berlin", {weekdaysAt(7, 0)}, friday,
         {2025, 12, 18, 22, 50, 0}, {}, {2025, 12, 19, 7, 0, 0}, "", WindDownStatus::waiting, {}},
        {"the schedule switched off", "Europe/Berlin", {weekdaysAt(6, 45, false)}, friday, {2025, 12, 18, 22, 50, 0},
         {}, {}, "", WindDownStatus::none, {}},
        {"a zone change moves the wake-up off the skipped instant", "Europe/London", {weekdaysAt(6, 45)}, friday,
         {2025, 12, 18, 22, 50, 0}, {}, {2025, 12, 19, 6, 45, 0}, "07:55", WindDownStatus::due, {}},
        {"a zone change that keeps the instant keeps the skip", "Europe/Paris", {weekdaysAt(6, 45)}, friday,
         {2025, 12, 18, 22, 50, 0}, {2025, 12, 19, 6, 45, 0}, {2025, 12, 22, 6, 45, 0}, "", WindDownStatus::waiting,
         {}},
        {"a second before the instant the skip holds", "Europe/Berlin", {weekdaysAt(6, 45)}, friday,
         {2025, 12, 19, 6, 44, 59}, {2025, 12, 19, 6, 45, 0}, {2025, 12, 22, 6, 45, 0}, "", WindDownStatus::waiting,
         {2025, 12, 19, 6, 45, 0}},
        {"the instant passed: the skip is gone", "Europe/Berlin", {weekdaysAt(6, 45)}, friday,
         {2025, 12, 19, 6, 45, 0}, {}, {2025, 12, 22, 6, 45, 0}, "", WindDownStatus::waiting, {}},
        {"the tick wakes when the skipped instant passes, before midnight", "UTC", {dailyAt(23, 30)},
         "2025-12-18T23:30:00Z", {2025, 12, 18, 23, 0, 0}, {2025, 12, 18, 23, 30, 0}, {2025, 12, 19, 23, 30, 0}, "",
         WindDownStatus::waiting, {2025, 12, 18, 23, 30, 0}},
        {"a text that does not parse", "Europe/Berlin", {weekdaysAt(6, 45)}, "Friday", {2025, 12, 18, 22, 50, 0}, {},
         {2025, 12, 19, 6, 45, 0}, "07:55", WindDownStatus::due, {}},
    };
}

TEST(SkippedWakeUp, FollowsTheRule) {
    for (const SkipCase& c : skipCases()) {
        SCOPED_TRACE(c.what);
        const Calendar calendar = zone(c.zone);
        StoredSettings settings;
        settings.windDownReminder = "true";
        if (c.stored) settings.skippedWakeUp = c.stored;
        const Instant now = *wallOrNone(calendar, c.now);
        const TickView tick = evaluateTick(settings, c.schedules, now, calendar);

        EXPECT_EQ(tick.skipped, wallOrNone(calendar, c.skipped));
        EXPECT_EQ(skipIsStale(settings, tick), c.stored != nullptr && c.skipped[0] == 0);
        EXPECT_EQ(tick.countdown.text, c.countdown);
        const std::optional<Instant> nearest = wallOrNone(calendar, c.nearest);
        EXPECT_EQ(tick.nearest.has_value(), nearest.has_value());
        if (nearest && tick.nearest) {
            EXPECT_EQ(tick.nearest->seconds, std::chrono::duration_cast<std::chrono::seconds>(*nearest - now).count());
        }
        // The menu names the skipped wake-up while the skip holds, else the nearest.
        EXPECT_EQ(skipTarget(tick), tick.skipped ? tick.skipped : nearest);
        EXPECT_EQ(checkWindDown(settings, tick.wakeUps, now, std::nullopt).status, c.reminder);
        if (c.nextChange[0] != 0) {
            EXPECT_EQ(tick.nextChange, wallOrNone(calendar, c.nextChange));
        }
    }
}

}  // namespace
}  // namespace dawnlet
