#include "clock/countdown.h"

#include <limits>

#include <gtest/gtest.h>

#include "clock/tick.h"
#include "model/stored_schedules.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::utcInstant;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Countdown, ParsesTimeOfDayLoosely) {
    struct Case {
        const char* text;
        std::optional<TimeOfDay> expected;
    };
    const Case cases[] = {
        {"08:00", TimeOfDay{8, 0}},
        {"25:99", TimeOfDay{25, 99}},
        {"-1:30", TimeOfDay{-1, 30}},
        {"::08::00", TimeOfDay{8, 0}},
        {"8:5", TimeOfDay{8, 5}},
        {"+8:-0", TimeOfDay{8, 0}},
        {"9223372036854775807:-9223372036854775808", TimeOfDay{kMax, kMin}},
        {"9223372036854775808:00", std::nullopt},
        {"-9223372036854775809:00", std::nullopt},
        {"0800", std::nullopt},
        {"08:00:00", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
        {"8h", std::nullopt},
        {"08 :00", std::nullopt},
        {"+-8:00", std::nullopt},
        {"+:00", std::nullopt},
        {"0x8:00", std::nullopt},
        {"٨:00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTimeOfDay(c.text), c.expected) << c.text;
}

TEST(Countdown, BoundSecondsTreatsOverflowAsUnparsable) {
    EXPECT_EQ(boundSeconds("08:00"), 28800);
    EXPECT_EQ(boundSeconds("-1:30"), -1800);
    EXPECT_EQ(boundSeconds("8h"), 0);
    EXPECT_EQ(boundSeconds("2562047788015215:28"), 2562047788015215 * 3600 + 28 * 60);
    EXPECT_EQ(boundSeconds("2562047788015216:00"), 0);
    EXPECT_EQ(boundSeconds("0:-153722867280912931"), 0);
    EXPECT_EQ(boundSeconds("-2562047788015215:-9223372036854775"), 0);
}

TEST(Countdown, MakeCountdownFormatsWholeMinutes) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00"}, Case{59, "00:00"}, Case{3599, "00:59"}, Case{19800, "05:30"},
                          Case{100 * 3600 + 5 * 60 + 59, "100:05"}, Case{kMax, "2562047788015215:30"}}) {
        const Countdown countdown = makeCountdown(c.seconds, 8 * 3600, 3 * 3600);
        EXPECT_EQ(countdown.text, c.text) << c.seconds;
        EXPECT_EQ(countdown.seconds, c.seconds);
        EXPECT_TRUE(countdown.show);
    }
}

TEST(Countdown, ProgressIsClampedAndSurvivesExtremeBounds) {
    EXPECT_DOUBLE_EQ(makeCountdown(8 * 3600, 8 * 3600, 3 * 3600).progress, 0);
    EXPECT_DOUBLE_EQ(makeCountdown(3 * 3600, 8 * 3600, 3 * 3600).progress, 1);
    EXPECT_DOUBLE_EQ(makeCountdown(19800, 8 * 3600, 3 * 3600).progress, 0.5);
    EXPECT_DOUBLE_EQ(makeCountdown(9 * 3600, 8 * 3600, 3 * 3600).progress, 0);
    EXPECT_DOUBLE_EQ(makeCountdown(60, 8 * 3600, 3 * 3600).progress, 1);
    EXPECT_DOUBLE_EQ(makeCountdown(5 * 3600, 5 * 3600, 5 * 3600).progress, 0);
    EXPECT_DOUBLE_EQ(makeCountdown(100, kMax, kMin).progress, 0.5);
    EXPECT_DOUBLE_EQ(makeCountdown(0, kMin, kMax).progress, 0);
}

TEST(Countdown, BadgeProgressSteps) {
    EXPECT_DOUBLE_EQ(badgeProgress(0.01), 0.02);
    EXPECT_DOUBLE_EQ(badgeProgress(0.009), 0);
    EXPECT_DOUBLE_EQ(badgeProgress(1), 1);
    EXPECT_DOUBLE_EQ(badgeProgress(0.501), 0.5);
    EXPECT_DOUBLE_EQ(badgeProgress(0.509), 0.5);
    EXPECT_DOUBLE_EQ(badgeProgress(30.0 / 18000), 0);
}

// One daily schedule per wake-up, placed the given seconds after a fixed now.
class TickTest : public ::testing::Test {
protected:
    Calendar utc = Calendar::utc();
    Instant now = utcInstant(2024, 5, 6, 0, 0);

    StoredSettings settingsWithWakeUpsIn(std::initializer_list<std::int64_t> secondsAhead) const {
        std::vector<ScheduleParameters> schedules;
        for (std::int64_t ahead : secondsAhead) {
            ScheduleParameters s;
            s.id = Uuid::random();
            s.frequency = Frequency::once;
            const auto fields = utc.fields(now + std::chrono::seconds{ahead});
            s.date = {fields.year, fields.month, fields.day};
            s.time = {fields.hour, fields.minute};
            schedules.push_back(s);
        }
        StoredSettings settings;
        settings.schedules = encodeSchedules(schedules);
        return settings;
    }

    // The tick as the tray works it out, the stored list decoded first.
    TickView tickAt(const StoredSettings& settings, Instant when) const {
        return evaluateTick(settings, decodeSchedules(settings.schedules, when, utc), when, utc);
    }
};

TEST_F(TickTest, DefaultWindow) {
    struct Case {
        const char* name;
        std::initializer_list<std::int64_t> ahead;
        std::int64_t secondsShift;  // now moved forward by this many seconds
        const char* text;
        double progress;
    };
    const Case cases[] = {
        {"exactly 8 h", {8 * 3600}, 0, "08:00", 0},
        {"a second beyond 8 h", {8 * 3600 + 60}, 59, "", 0},
        {"exactly 3 h", {3 * 3600}, 0, "03:00", 1},
        {"a second inside 3 h", {3 * 3600}, 1, "", 0},
        {"5 h 30 min", {5 * 3600 + 1800}, 0, "05:30", 0.5},
        {"7:59:30", {8 * 3600}, 30, "07:59", 30.0 / 18000},
        {"filter before minimum", {2 * 3600, 6 * 3600}, 0, "06:00", 2.0 / 5},
        {"nearer of two inside", {7 * 3600, 4 * 3600}, 0, "04:00", 0.8},
        {"none", {}, 0, "", 0},
    };
    for (const auto& c : cases) {
        const Countdown countdown =
            tickAt(settingsWithWakeUpsIn(c.ahead), now + std::chrono::seconds{c.secondsShift}).countdown;
        EXPECT_EQ(countdown.text, c.text) << c.name;
        EXPECT_DOUBLE_EQ(countdown.progress, c.progress) << c.name;
        EXPECT_TRUE(countdown.show) << c.name;
        if (countdown.text.empty()) {
            EXPECT_EQ(countdown.seconds, 0) << c.name;
        }
    }
    EXPECT_EQ(badgeProgress(tickAt(settingsWithWakeUpsIn({5 * 3600 + 1800}), now).countdown.progress), 0.5);
}

TEST_F(TickTest, VisibilityWhenNothingIsCounted) {
    StoredSettings settings = settingsWithWakeUpsIn({3600});
    EXPECT_TRUE(tickAt(settings, now).countdown.show);
    settings.showMenu = "always";
    EXPECT_TRUE(tickAt(settings, now).countdown.show);
    settings.showMenu = "Counting";
    EXPECT_TRUE(tickAt(settings, now).countdown.show);
    settings.showMenu = "counting";
    EXPECT_FALSE(tickAt(settings, now).countdown.show);
    settings.countdownEnd = "00:30";
    EXPECT_TRUE(tickAt(settings, now).countdown.show);  // now counted
}

TEST_F(TickTest, OtherBounds) {
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        std::int64_t ahead;
        const char* text;
    };
    const Case cases[] = {
        {"equal bounds, exact", "05:00", "05:00", 5 * 3600, "05:00"},
        {"equal bounds, off by a minute", "05:00", "05:00", 5 * 3600 - 60, ""},
        {"start below end", "02:00", "05:00", 3 * 3600, ""},
        {"unparsable start", "8h", "03:00", 4 * 3600, ""},
        {"seconds in the start", "08:00:00", "03:00", 4 * 3600, ""},
        {"long window", "100:00", "00:00", 99 * 3600, "99:00"},
        {"overflowing start", "9223372036854775807:00", "03:00", 4 * 3600, ""},
        {"extreme but valid bounds", "2562047788015215:00", "-2562047788015215:00", 4 * 3600, "04:00"},
    };
    for (const auto& c : cases) {
        StoredSettings settings = settingsWithWakeUpsIn({c.ahead});
        settings.countdownStart = c.start;
        settings.countdownEnd = c.end;
        const Countdown countdown = tickAt(settings, now).countdown;
        EXPECT_EQ(countdown.text, c.text) << c.name;
        EXPECT_GE(countdown.progress, 0) << c.name;
        EXPECT_LE(countdown.progress, 1) << c.name;
    }
}

TEST_F(TickTest, UndecodableScheduleDataCountsNothing) {
    StoredSettings settings;
    settings.schedules = "[{\"selectedFrequency\":\"Monthly\"}]";
    EXPECT_EQ(tickAt(settings, now).countdown, (Countdown{"", 0, true, 0}));
}

TEST_F(TickTest, NextWakeUpCountdownIgnoresTheWindow) {
    const auto nearest = [&](std::optional<std::int64_t> ahead) {
        StoredSettings settings = ahead ? settingsWithWakeUpsIn({*ahead}) : StoredSettings{};
        settings.countdownStart = "08:00";
        settings.countdownEnd = "03:00";
        return tickAt(settings, now).nearest;
    };
    const auto farAhead = nearest(4 * 86400 + 5 * 3600);
    ASSERT_TRUE(farAhead);
    EXPECT_EQ(farAhead->text, "101:00");
    EXPECT_DOUBLE_EQ(farAhead->progress, 0);
    const auto soon = nearest(3600);
    ASSERT_TRUE(soon);
    EXPECT_EQ(soon->text, "01:00");
    EXPECT_DOUBLE_EQ(soon->progress, 1);
    EXPECT_FALSE(nearest(std::nullopt));
}

}  // namespace
}  // namespace dawnlet
