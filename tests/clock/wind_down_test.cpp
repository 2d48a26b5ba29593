/*
 * Checks when the bedtime reminder tied to the countdown's start is off, waiting, due, sent or
 * missed. Schedules are first turned into wake-up instants for a given now, and these go to the
 * check together with the wake-up last reminded of, so the caller holds the only memory between
 * looks. The later tests join the check to its neighbours: the tick's planned change must land on
 * the first due instant, and the deadline on the first missed one. Both edges are tested to the
 * microsecond.
 */
#include "clock/wind_down.h"

#include <gtest/gtest.h>

#include "clock/tick.h"
#include "clock/wake_up.h"
#include "support/schedule_helpers.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using namespace std::chrono;
using testing::at;
using testing::dailyAt;
using testing::zone;

// The flag is passed as stored text, so cases can try spellings such as "TRUE" or "yes". The
// window runs from 8 h to 3 h before a wake-up, and the times in the tests below are worked out
// from that.
StoredSettings reminderOn(const char* flag = "true") {
    StoredSettings settings;
    settings.countdownStart = "08:00";
    settings.countdownEnd = "03:00";
    settings.windDownReminder = flag;
    return settings;
}

// Times are kept as plain numbers and become instants only in the test, once the case's zone has
// been opened. The same figures therefore mean different instants in different zones.
struct WindDownCase {
    const char* what;
    const char* zone;
    StoredSettings settings;
    std::vector<ScheduleParameters> schedules;
    // Wall-clock times in the zone: now, and the wake-up the last reminder
    // went out for (year 0 for none).
    std::array<int, 6> now;
    // This names the wake-up, not the moment the reminder was sent. A reminder for the 16th thus
    // cannot silence the one for the 17th, while a restart or a clock set back still finds the
    // 17th answered.
    std::array<int, 5> reminded;
    WindDownStatus expected;
    // The wake-up the answer names (year 0 for none).
    std::array<int, 5> wakeUp;
};

// The numbers run year, month, day, hour, minute, second. Month and day are cast because a
// narrowing from int is not wanted in the call.
Instant wall(const Calendar& calendar, const std::array<int, 6>& t) {
    return at(calendar, t[0], static_cast<unsigned>(t[1]), static_cast<unsigned>(t[2]), t[3], t[4], t[5]);
}

// The array's length picks the overload. An empty {} in the table fills all five numbers with
// zero, so its year 0 turns into no instant here.
std::optional<Instant> wall(const Calendar& calendar, const std::array<int, 5>& t) {
    if (t[0] == 0) return std::nullopt;
    // Six values cannot initialise an array of five, so this calls the overload above and not
    // itself.
    return wall(calendar, {t[0], t[1], t[2], t[3], t[4], 0});
}

// Daily 07:00 with a window from 8 h to 3 h before: the countdown for the
// wake-up on 17 December starts at 22:59:59.000001 on the 16th (8 h left,
// fraction dropped).
std::vector<WindDownCase> windDownCases() {
    // A reminder is due while fewer than 600 whole seconds have passed since 8 h were left. At
    // 23:09:59 there are 28,201 s left, 599 below 28,800, so it is due; at 23:10:00 it is 600 and
    // missed. A matching reminded wake-up gives sent even before the start or after the window's
    // end. With several wake-ups, one past the window's end gives way to one inside it: at 23:00
    // the 01:00 ring, 2 h off, yields to 07:00.
    return {
        {"switched off", "UTC", reminderOn("false"), {dailyAt(7, 0)}, {2026, 12, 16, 23, 2, 0}, {}, WindDownStatus::off, {}},
        {"switch never set", "UTC", StoredSettings{}, {dailyAt(7, 0)}, {2026, 12, 16, 23, 2, 0}, {}, WindDownStatus::off, {}},
        {"\"TRUE\" is on too", "UTC", reminderOn("TRUE"), {dailyAt(7, 0)}, {2026, 12, 16, 23, 2, 0}, {},
         WindDownStatus::due, {2026, 12, 17, 7, 0}},
        {"a text that is no flag is off", "UTC", reminderOn("yes"), {dailyAt(7, 0)}, {2026, 12, 16, 23, 2, 0}, {},
         WindDownStatus::off, {}},
        {"no wake-up ahead", "UTC", reminderOn(), {}, {2026, 12, 16, 23, 2, 0}, {}, WindDownStatus::none, {}},
        {"an hour before the countdown", "UTC", reminderOn(), {dailyAt(7, 0)}, {2026, 12, 16, 22, 0, 0}, {},
         WindDownStatus::waiting, {2026, 12, 17, 7, 0}},
        {"the countdown started 5 minutes ago", "UTC", reminderOn(), {dailyAt(7, 0)}, {2026, 12, 16, 23, 5, 0}, {},
         WindDownStatus::due, {2026, 12, 17, 7, 0}},
        {"the last second of the grace", "UTC", reminderOn(), {dailyAt(7, 0)}, {2026, 12, 16, 23, 9, 59}, {},
         WindDownStatus::due, {2026, 12, 17, 7, 0}},
        {"10 minutes ago: the machine slept through it", "UTC", reminderOn(), {dailyAt(7, 0)}, {2026, 12, 16, 23, 10, 0},
         {}, WindDownStatus::missed, {2026, 12, 17, 7, 0}},
        {"15 minutes ago: the program was not running", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 16, 23, 15, 0}, {}, WindDownStatus::missed, {2026, 12, 17, 7, 0}},
        {"the laptop opened next morning, last night's countdown long over", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 17, 6, 30, 0}, {2026, 12, 16, 7, 0}, WindDownStatus::missed, {2026, 12, 17, 7, 0}},
        {"a restart 2 minutes into the countdown after the reminder", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 16, 23, 2, 0}, {2026, 12, 17, 7, 0}, WindDownStatus::sent, {2026, 12, 17, 7, 0}},
        {"yesterday's reminder does not count for today", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 16, 23, 2, 0}, {2026, 12, 16, 7, 0}, WindDownStatus::due, {2026, 12, 17, 7, 0}},
        {"the clock set forward from 22:00 to 23:30", "UTC", reminderOn(), {dailyAt(7, 0)}, {2026, 12, 16, 23, 30, 0}, {},
         WindDownStatus::missed, {2026, 12, 17, 7, 0}},
        {"the clock set back before the start after the reminder", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 16, 22, 30, 0}, {2026, 12, 17, 7, 0}, WindDownStatus::sent, {2026, 12, 17, 7, 0}},
        // Moving from London to Berlin at 22:55 London time lands at 23:55, 55
        // minutes into the Berlin countdown.
        {"a zone change into a countdown started long ago", "Europe/Berlin", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 16, 23, 55, 0}, {}, WindDownStatus::missed, {2026, 12, 17, 7, 0}},
        {"a later wake-up's countdown starting while an earlier one is counted", "UTC", reminderOn(),
         {dailyAt(7, 0), dailyAt(8, 0)}, {2026, 12, 17, 0, 0, 0}, {2026, 12, 17, 7, 0}, WindDownStatus::sent,
         {2026, 12, 17, 7, 0}},
        {"past the window's end, the reminder stays sent", "UTC", reminderOn(), {dailyAt(7, 0)},
         {2026, 12, 17, 5, 0, 0}, {2026, 12, 17, 7, 0}, WindDownStatus::sent, {2026, 12, 17, 7, 0}},
        {"a nearer wake-up past the window's end does not hold back the next one's", "UTC", reminderOn(),
         {dailyAt(1, 0), dailyAt(7, 0)}, {2026, 12, 16, 23, 0, 0}, {}, WindDownStatus::due, {2026, 12, 17, 7, 0}},
    };
}

TEST(WindDown, DueOnceAndNeverStale) {
    for (const WindDownCase& c : windDownCases()) {
        const Calendar calendar = zone(c.zone);
        const Instant now = wall(calendar, c.now);
        const WindDownCheck check = checkWindDown(c.settings, nextWakeUpInstants(c.schedules, now, calendar), now,
                                                  wall(calendar, c.reminded));
        // The statuses are compared as text so that a failure prints their names.
        EXPECT_EQ(textValue(check.status), textValue(c.expected)) << c.what;
        // The wake-up is checked too, as the caller needs it to remember what it has reminded of.
        // Off and none must name no wake-up.
        EXPECT_EQ(check.wakeUp, wall(calendar, c.wakeUp)) << c.what;
    }
}

// The tray looks again where the update planner says; the first look at or
// after the countdown's start must find the reminder due, the one before it
// waiting.
TEST(WindDown, DueAtThePlannersWindowEdge) {
    const Calendar calendar = zone("Europe/Berlin");
    const StoredSettings settings = reminderOn();
    const std::vector<ScheduleParameters> schedules = {dailyAt(7, 0)};
    // A quarter second past the full second, so that an edge found by stepping whole seconds from
    // now would miss the expected instant.
    const Instant before = at(calendar, 2026, 12, 16, 22, 58, 30, 250'000);
    const Instant edge = evaluateTick(settings, schedules, before, calendar).nextChange;
    // At 22:59:59 sharp, 28,801 s are left. One microsecond later it is 28,800.999999, which is
    // cut to 28,800, exactly the window's 8 h.
    EXPECT_EQ(edge, at(calendar, 2026, 12, 16, 22, 59, 59, 1));

    // The last argument is empty in all three looks, so only the passing of time can change the
    // status.
    const auto check = [&](Instant now) {
        return checkWindDown(settings, nextWakeUpInstants(schedules, now, calendar), now, std::nullopt);
    };
    EXPECT_EQ(check(before).status, WindDownStatus::waiting);
    EXPECT_EQ(check(edge - microseconds{1}).status, WindDownStatus::waiting);
    const WindDownCheck atEdge = check(edge);
    EXPECT_EQ(atEdge.status, WindDownStatus::due);
    // The cut value is reported, without the 0.999999 s that really remain on top of it.
    EXPECT_EQ(atEdge.secondsLeft, 8 * 3600);
    EXPECT_EQ(atEdge.wakeUp, at(calendar, 2026, 12, 17, 7, 0));
}

// A watching display wakes where the reminder turns from due to missed, as
// it does for the countdown's own changes; other states change with those.
TEST(WindDown, TheGracesEndIsPlanned) {
    const Calendar calendar = zone("UTC");
    const std::vector<ScheduleParameters> schedules = {dailyAt(7, 0)};
    // 7 h 50 min 1 s before the ring, the last instant at which 599 whole seconds have passed
    // since the start. Any fraction more makes it 600.
    const Instant lastDue = at(calendar, 2026, 12, 16, 23, 9, 59);
    const struct {
        const char* what;
        Instant now;
        std::optional<Instant> reminded;
        // Only a due reminder has a deadline, so missed, sent and waiting expect none.
        std::optional<Instant> deadline;
    } cases[] = {
        {"at the countdown's start", at(calendar, 2026, 12, 16, 22, 59, 59, 1), std::nullopt, lastDue + microseconds{1}},
        {"5 minutes in, part way into a second", at(calendar, 2026, 12, 16, 23, 5, 0, 400'000), std::nullopt,
         lastDue + microseconds{1}},
        {"its last microsecond", lastDue, std::nullopt, lastDue + microseconds{1}},
        {"missed", lastDue + microseconds{1}, std::nullopt, std::nullopt},
        {"sent", at(calendar, 2026, 12, 16, 23, 5), at(calendar, 2026, 12, 17, 7, 0), std::nullopt},
        {"waiting", at(calendar, 2026, 12, 16, 22, 0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<Instant> wakeUps = nextWakeUpInstants(schedules, c.now, calendar);
        const std::optional<Instant> deadline = windDownDeadline(reminderOn(), wakeUps, c.now, c.reminded);
        EXPECT_EQ(deadline, c.deadline) << c.what;
        // The two checks below read the deadline, so states without one stop here.
        if (!deadline) continue;
        // The wake-ups found for the case's now are used again: 07:00 is still ahead at the
        // deadline, so the list has not gone stale.
        EXPECT_EQ(checkWindDown(reminderOn(), wakeUps, *deadline - microseconds{1}, c.reminded).status, WindDownStatus::due)
            << c.what;
        EXPECT_EQ(checkWindDown(reminderOn(), wakeUps, *deadline, c.reminded).status, WindDownStatus::missed) << c.what;
    }
}

// Bounds from hand-edited settings that reach the ends of 64 bits must not
// overflow the arithmetic.
TEST(WindDown, ExtremeBounds) {
    StoredSettings settings = reminderOn();
    // In seconds this is 9,223,372,036,854,774,000, just 1,807 short of the largest signed 64-bit
    // value. Subtracting the negative end from it, or one more hour, would overflow.
    settings.countdownStart = "2562047788015215:00";
    settings.countdownEnd = "-2562047788015215:00";
    const Instant now = testing::utcInstant(2026, 12, 16, 23, 0);
    const std::vector<Instant> wakeUps = {now + hours{1}};
    // One hour left lies between the two bounds, and the start is far more than ten minutes back,
    // so the answer is missed.
    EXPECT_EQ(checkWindDown(settings, wakeUps, now, std::nullopt).status, WindDownStatus::missed);
}

}  // namespace
}  // namespace dawnlet
