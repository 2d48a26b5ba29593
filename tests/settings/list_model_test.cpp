/*
 * Checks the arithmetic and the plain list edits behind the schedule list without opening a
 * window. Inputs and expected results stand side by side in tables or are built in place, and the
 * instant and the UTC calendar are passed in, so no result hangs on the machine's clock. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include "model/stored_schedules.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::utcInstant;

// The height is one 42 high row per schedule plus one more, with the count clamped to 3 to 10: 0
// gives (3 + 1) * 42 = 168 and 4 gives (4 + 1) * 42 = 210. Scrolling starts at 11, the first count
// the clamp cuts off.
TEST(ListBox, HeightFollowsTheVisibleRowsClampedToThreeToTen) {
    const struct {
        std::size_t count;
        int height;
        bool scrolls;
    } cases[] = {{0, 168, false}, {3, 168, false}, {4, 210, false}, {10, 462, false}, {11, 462, true}, {100, 462, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(listBoxHeight(c.count), c.height) << c.count;
        EXPECT_EQ(listScrolls(c.count), c.scrolls) << c.count;
    }
}

// A time equal to now counts as gone by: 10:00 asked for at 10:00 on the 10th gives the 11th.
TEST(FrequencyChange, OnceProposesTheNextDayTheTimeLiesAheadAndNothingElseChanges) {
    const Instant tenInTheMorning = utcInstant(2026, 3, 10, 10, 0);
    const struct {
        const char* name;
        Frequency from;
        TimeOfDay time;
        Frequency to;
        CalendarDate expectedDate;
    } cases[] = {
        {"later today", Frequency::daily, {23, 59}, Frequency::once, {2026, 3, 10}},
        {"earlier today", Frequency::daily, {6, 0}, Frequency::once, {2026, 3, 11}},
        {"exactly now", Frequency::weekly, {10, 0}, Frequency::once, {2026, 3, 11}},
        {"once again keeps its date", Frequency::once, {23, 59}, Frequency::once, {1999, 5, 5}},
        {"away from once keeps the date", Frequency::once, {6, 0}, Frequency::daily, {1999, 5, 5}},
    };
    for (const auto& c : cases) {
        ScheduleParameters schedule;
        schedule.frequency = c.from;
        schedule.time = c.time;
        // Far from both proposed dates, so a date that was merely kept cannot pass for a proposed
        // one.
        schedule.date = {1999, 5, 5};
        schedule.weekdays = {Weekday::monday, Weekday::sunday};
        const ScheduleParameters changed = withFrequency(schedule, c.to, tenInTheMorning, Calendar::utc());
        EXPECT_EQ(changed.frequency, c.to) << c.name;
        EXPECT_EQ(changed.date, c.expectedDate) << c.name;
        EXPECT_EQ(changed.weekdays, schedule.weekdays) << c.name;
        EXPECT_EQ(changed.time, schedule.time) << c.name;
        EXPECT_EQ(changed.id, schedule.id) << c.name;
    }
}

TEST(Spring, StartsAtRestSettlesWithinItsDurationAndBarelyOvershoots) {
    EXPECT_DOUBLE_EQ(springPosition(0), 0);
    EXPECT_NEAR(springPosition(kSpringMs / 1000.0), 1, 1e-3);
    double highest = 0;
    // One sample per millisecond, both ends included, finds the peak between them.
    for (int ms = 0; ms <= kSpringMs; ++ms) {
        highest = std::max(highest, springPosition(ms / 1000.0));
    }
    EXPECT_GT(highest, 1);
    EXPECT_LT(highest, 1.005);
    const QEasingCurve curve = springCurve();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    // The curve has to end on exactly 1, although the position it follows is only within 0.001 of
    // 1 by then.
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    EXPECT_NEAR(curve.valueForProgress(0.5), springPosition(kSpringMs / 2000.0), 1e-9);
}

TEST(ListOperations, DuplicateInsertsBelowAndMovesStopAtTheEnds) {
    std::vector<ScheduleParameters> list(5);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = Uuid::random();
        // A different hour per row, so equal contents can only come from copying.
        list[i].time = {static_cast<std::int64_t>(i), 0};
    }
    const auto original = list;
    EXPECT_FALSE(swapWithNeighbour(list, original[0].id, -1));
    EXPECT_FALSE(swapWithNeighbour(list, original[4].id, +1));
    EXPECT_EQ(list, original);

    const auto copyIndex = duplicateInList(list, original[2].id);
    ASSERT_EQ(copyIndex, 3U);
    ASSERT_EQ(list.size(), 6U);
    EXPECT_NE(list[3].id, original[2].id);
    // With the id set back to the source's, one comparison covers the remaining fields.
    ScheduleParameters copy = list[3];
    copy.id = original[2].id;
    EXPECT_EQ(copy, original[2]);
    EXPECT_FALSE(duplicateInList(list, Uuid::random()).has_value());
    EXPECT_EQ(list.size(), 6U);
}

}  // namespace
}  // namespace dawnlet
