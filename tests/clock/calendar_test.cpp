#include "clock/calendar.h"

#include <limits>

#include <gtest/gtest.h>

#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using namespace std::chrono;
using testing::utcInstant;
using testing::zone;

CivilSeconds wall(int year, unsigned month, unsigned day, int hour, int minute) {
    return CivilDays{date::year{year} / date::month{month} / date::day{day}} + hours{hour} + minutes{minute};
}

struct ResolveCase {
    const char* zone;
    CivilSeconds wall;
    Instant expected;  // in UTC
    WallTimeKind kind;
};

TEST(Calendar, ResolvesUniqueSkippedAndRepeatedWallTimes) {
    const ResolveCase cases[] = {
        {"Europe/Berlin", wall(2024, 3, 31, 1, 30), utcInstant(2024, 3, 31, 0, 30), WallTimeKind::unique},
        // Clocks jump 02:00 -> 03:00 CEST: the skipped stretch ends at 01:00 UTC.
        {"Europe/Berlin", wall(2024, 3, 31, 2, 30), utcInstant(2024, 3, 31, 1, 0), WallTimeKind::skipped},
        // 02:00-03:00 happens twice on 27 October: the earlier one is CEST.
        {"Europe/Berlin", wall(2024, 10, 27, 2, 30), utcInstant(2024, 10, 27, 0, 30), WallTimeKind::repeated},
        {"America/New_York", wall(2024, 3, 10, 2, 15), utcInstant(2024, 3, 10, 7, 0), WallTimeKind::skipped},
        {"America/New_York", wall(2024, 11, 3, 1, 30), utcInstant(2024, 11, 3, 5, 30), WallTimeKind::repeated},
        // São Paulo's clocks jumped at midnight on 4 November 2018.
        {"America/Sao_Paulo", wall(2018, 11, 4, 0, 30), utcInstant(2018, 11, 4, 3, 0), WallTimeKind::skipped},
        {"America/Sao_Paulo", wall(2018, 11, 4, 1, 0), utcInstant(2018, 11, 4, 3, 0), WallTimeKind::unique},
        // Lord Howe moves by half an hour: 02:00 -> 02:30 on 6 October 2024.
        {"Australia/Lord_Howe", wall(2024, 10, 6, 2, 15), utcInstant(2024, 10, 5, 15, 30), WallTimeKind::skipped},
        {"Australia/Lord_Howe", wall(2024, 4, 7, 1, 45), utcInstant(2024, 4, 6, 14, 45), WallTimeKind::repeated},
        {"Asia/Kathmandu", wall(2024, 1, 1, 7, 0), utcInstant(2024, 1, 1, 1, 15), WallTimeKind::unique},
    };
    for (const auto& c : cases) {
        const auto resolved = zone(c.zone).resolve(c.wall);
        EXPECT_EQ(Instant{resolved.instant}, c.expected) << c.zone << " " << c.wall;
        EXPECT_EQ(resolved.kind, c.kind) << c.zone << " " << c.wall;
    }
}

TEST(Calendar, SplitsInstantsIntoFields) {
    const auto fields = zone("Asia/Kathmandu").fields(utcInstant(2024, 12, 31, 18, 20) + milliseconds{999});
    EXPECT_EQ(fields, (CivilFields{2025, 1, 1, 0, 5, 0, 4}));  // a Wednesday
    EXPECT_EQ(zone("Australia/Lord_Howe").utcOffset(utcInstant(2024, 12, 1, 0, 0)), minutes{11 * 60});
    EXPECT_EQ(Calendar::utc().zoneName(), "UTC");
    EXPECT_EQ(zone("Europe/Berlin").zoneName(), "Europe/Berlin");
    EXPECT_FALSE(Calendar::named("Mars/Olympus"));
    EXPECT_FALSE(Calendar::named(""));
}

TEST(Calendar, StartOfDayOnAMidnightJump) {
    const Calendar saoPaulo = zone("America/Sao_Paulo");
    const Instant noon = testing::at(saoPaulo, 2018, 11, 4, 12, 0);
    EXPECT_EQ(Instant{saoPaulo.startOfDay(noon)}, utcInstant(2018, 11, 4, 3, 0));
}

TEST(Calendar, NextMatchFollowsTheClockChangeRules) {
    const Calendar berlin = zone("Europe/Berlin");
    WakeUpPattern daily;
    daily.hour = 2;
    daily.minute = 30;
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 3, 30, 12, 0)), utcInstant(2024, 3, 31, 1, 0));
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 26, 12, 0)), utcInstant(2024, 10, 27, 0, 30));
    // After the first 02:30 has passed, the repeat does not count: next is a day later.
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 27, 0, 45)), utcInstant(2024, 10, 28, 1, 30));
    // Strictly after: at the very instant the next day's match is taken.
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 27, 0, 30)), utcInstant(2024, 10, 28, 1, 30));

    const Calendar saoPaulo = zone("America/Sao_Paulo");
    WakeUpPattern halfPastMidnight;
    halfPastMidnight.minute = 30;
    EXPECT_EQ(saoPaulo.nextMatch(halfPastMidnight, utcInstant(2018, 11, 3, 12, 0)), utcInstant(2018, 11, 4, 3, 0));
}

TEST(Calendar, WeeklyAndDatedMatches) {
    const Calendar utc = Calendar::utc();
    WakeUpPattern monday;
    monday.weekday = 2;
    monday.hour = 7;
    // Monday 2024-05-06 08:00: next Monday 07:00 is six days and 23 hours on.
    EXPECT_EQ(utc.nextMatch(monday, utcInstant(2024, 5, 6, 8, 0)), utcInstant(2024, 5, 13, 7, 0));

    WakeUpPattern dated;
    dated.year = 2074;
    dated.month = 2;
    dated.day = 28;
    dated.hour = 6;
    EXPECT_EQ(utc.nextMatch(dated, utcInstant(2024, 5, 6, 8, 0)), utcInstant(2074, 2, 28, 6, 0));
    EXPECT_FALSE(utc.nextMatch(dated, utcInstant(2074, 2, 28, 6, 0)));
}

TEST(Calendar, OutOfRangePatternsNeverMatch) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    auto pattern = [](auto change) {
        WakeUpPattern p;
        p.year = 2030;
        p.month = 1;
        p.day = 1;
        p.hour = 6;
        change(p);
        return p;
    };
    const WakeUpPattern cases[] = {
        pattern([](WakeUpPattern& p) { p.hour = 25; }),
        pattern([](WakeUpPattern& p) { p.minute = -5; }),
        pattern([](WakeUpPattern& p) { p.minute = 60; }),
        pattern([](WakeUpPattern& p) { p.month = 13; }),
        pattern([](WakeUpPattern& p) { p.month = 0; }),
        pattern([](WakeUpPattern& p) { p.month = 2, p.day = 30; }),
        pattern([](WakeUpPattern& p) { p.year = 2031, p.month = 2, p.day = 29; }),
        pattern([](WakeUpPattern& p) { p.day = 0; }),
        pattern([kMax](WakeUpPattern& p) { p.year = kMax; }),
        pattern([kMin](WakeUpPattern& p) { p.year = kMin; }),
        pattern([kMax](WakeUpPattern& p) { p.hour = kMax; }),
        pattern([kMin](WakeUpPattern& p) { p.minute = kMin; }),
        pattern([kMax](WakeUpPattern& p) { p.day = kMax; }),
        pattern([](WakeUpPattern& p) { p.weekday = 8; }),
        pattern([](WakeUpPattern& p) { p.year.reset(); }),  // a partial date
        pattern([](WakeUpPattern& p) { p.weekday = 2; }),   // 2030-01-01 is a Tuesday
    };
    const Calendar berlin = zone("Europe/Berlin");
    for (const auto& c : cases) {
        EXPECT_FALSE(berlin.nextMatch(c, utcInstant(2024, 1, 1, 0, 0))) << c.year.value_or(-1) << "-"
                                                                      << c.month.value_or(-1) << "-"
                                                                      << c.day.value_or(-1) << " " << c.hour
                                                                      << ":" << c.minute;
    }
}

TEST(Calendar, ReferenceSecondsOfTheOlderForm) {
    EXPECT_EQ(instantFromReferenceSeconds(0), utcInstant(2001, 1, 1, 0, 0));
    EXPECT_EQ(instantFromReferenceSeconds(23400.5), utcInstant(2001, 1, 1, 6, 30) + milliseconds{500});
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300,
                       -1e18}) {
        EXPECT_FALSE(instantFromReferenceSeconds(bad)) << bad;
    }
}

}  // namespace
}  // namespace dawnlet
