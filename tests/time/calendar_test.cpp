/*
 * Checks the conversion between instants and wall-clock times, the search for the next wake-up,
 * and the reading of two stored time formats. Small builders make wall times and patterns, tables
 * pair them with expected instants written out in UTC, and loops run the tables so that a failure
 * names its case. The same clock-change rules are checked twice, for years a zone file lists and
 * for 2045, which the rule string at its end has to cover. The last test compiles a zone of its
 * own, so its offsets do not depend on the installed database.
 */
#include "time/calendar.h"

#include <filesystem>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "support/time_helpers.h"
#include "support/zone_files.h"

namespace dawnlet {
namespace {

using namespace std::chrono;
using testing::utcInstant;
using testing::zone;

// The result belongs to no zone: the date becomes a day count and the hours and minutes are added
// to it. That lets a table name a time such as 02:30 on a day when some zone skips it.
CivilSeconds wall(int year, unsigned month, unsigned day, int hour, int minute) {
    return CivilDays{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} + hours{hour} +
           minutes{minute};
}

// Any combination of fields, as stored data might hold it.
WakeUpPattern pattern(std::optional<std::int64_t> year, std::optional<std::int64_t> month,
                      std::optional<std::int64_t> day, std::optional<std::int64_t> weekday, std::int64_t hour,
                      std::int64_t minute) {
    // Nothing is checked here, so impossible values reach nextMatch untouched. Weekdays count from
    // Sunday as 1, so Monday is 2 and Saturday is 7.
    WakeUpPattern p;
    p.year = year;
    p.month = month;
    p.day = day;
    p.weekday = weekday;
    p.hour = hour;
    p.minute = minute;
    return p;
}

// With the four date fields left empty, the pattern matches on every day.
WakeUpPattern daily(std::int64_t hour, std::int64_t minute) {
    return pattern({}, {}, {}, {}, hour, minute);
}

// A full date without a weekday matches at one moment at most, so a search that starts at or after
// it finds nothing.
WakeUpPattern dated(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                    std::int64_t minute = 0) {
    return pattern(year, month, day, {}, hour, minute);
}

// One wall time in one zone, with the instant it must resolve to. The kind is compared as well,
// because a skipped time and a unique one can share the same instant.
struct ResolveCase {
    const char* zone;
    CivilSeconds wall;
    Instant expected;  // in UTC
    WallTimeKind kind;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The number in
// the message is the wall time as seconds since 1970, with no offset applied.
void expectResolves(const ResolveCase& c) {
    const auto resolved = zone(c.zone).resolve(c.wall);
    EXPECT_EQ(Instant{resolved.instant}, c.expected) << c.zone << " " << c.wall.time_since_epoch().count();
    EXPECT_EQ(resolved.kind, c.kind) << c.zone << " " << c.wall.time_since_epoch().count();
}

TEST(Calendar, ResolvesUniqueSkippedAndRepeatedWallTimes) {
    // A skipped time resolves to the moment of the jump, however far into the gap it lies; a
    // repeated one takes the offset in force before the change. In New York 01:30 on 3 November is
    // first shown at -04, giving 05:30 UTC. For Lord Howe, 02:00 at +10:30 is 15:30 UTC the day
    // before, and 01:45 in April is first shown at +11, giving 14:45 UTC. In São Paulo 00:30 and
    // 01:00 both give 03:00 UTC, but only 00:30 is skipped.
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
    for (const auto& c : cases) expectResolves(c);
}

// The system's zone files list transitions up to 2037; later ones come from
// the rule string at the end of each file.
TEST(Calendar, ResolvesPastTheListedTransitions) {
    // The kinds must come out as they do for listed years. Sydney's gap on 1 October opens at
    // 02:00 at +10, which is 16:00 UTC on 30 September; the repeated 02:30 on 2 April is first
    // shown at +11, so it is 15:30 UTC the day before.
    const ResolveCase cases[] = {
        {"Europe/Berlin", wall(2045, 7, 1, 7, 0), utcInstant(2045, 7, 1, 5, 0), WallTimeKind::unique},
        {"Europe/Berlin", wall(2045, 3, 26, 2, 30), utcInstant(2045, 3, 26, 1, 0), WallTimeKind::skipped},
        {"Europe/Berlin", wall(2045, 10, 29, 2, 30), utcInstant(2045, 10, 29, 0, 30), WallTimeKind::repeated},
        {"Europe/Berlin", wall(2045, 12, 1, 7, 0), utcInstant(2045, 12, 1, 6, 0), WallTimeKind::unique},
        {"America/New_York", wall(2045, 3, 12, 2, 30), utcInstant(2045, 3, 12, 7, 0), WallTimeKind::skipped},
        {"America/New_York", wall(2045, 11, 5, 1, 30), utcInstant(2045, 11, 5, 5, 30), WallTimeKind::repeated},
        // The southern summer spans the new year: AEDT (+11) in January.
        {"Australia/Sydney", wall(2045, 1, 15, 7, 0), utcInstant(2045, 1, 14, 20, 0), WallTimeKind::unique},
        {"Australia/Sydney", wall(2045, 10, 1, 2, 30), utcInstant(2045, 9, 30, 16, 0), WallTimeKind::skipped},
        {"Australia/Sydney", wall(2045, 4, 2, 2, 30), utcInstant(2045, 4, 1, 15, 30), WallTimeKind::repeated},
        // São Paulo keeps -03 all year since 2019.
        {"America/Sao_Paulo", wall(2045, 11, 5, 0, 30), utcInstant(2045, 11, 5, 3, 30), WallTimeKind::unique},
        {"America/Sao_Paulo", wall(2045, 1, 15, 12, 0), utcInstant(2045, 1, 15, 15, 0), WallTimeKind::unique},
    };
    for (const auto& c : cases) expectResolves(c);
}

// Fractions of a second are rounded down, towards the past. This matters before 1970, where the
// count is negative: cutting 23:59:59.5 towards zero would give midnight of Sunday the 28th
// instead of Saturday's last second.
TEST(Calendar, SplitsInstantsIntoFields) {
    const auto fields = zone("Asia/Kathmandu").fields(utcInstant(2024, 12, 31, 18, 20) + milliseconds{999});
    // 18:20 UTC plus 5:45 is 00:05 on the next day, which here also changes the month and the
    // year. The last field is the weekday, 4 for Wednesday.
    EXPECT_EQ(fields, (CivilFields{2025, 1, 1, 0, 5, 0, 4}));  // a Wednesday
    // Before 1970 too: Saturday 1969-12-27, 23:59:59.
    EXPECT_EQ(Calendar::utc().fields(utcInstant(1969, 12, 27, 23, 59, 59) + milliseconds{500}),
              (CivilFields{1969, 12, 27, 23, 59, 59, 7}));
    // At +02 this is already half past midnight on Monday 3 July, so date and weekday must be
    // taken after the offset is added.
    EXPECT_EQ(zone("Europe/Berlin").fields(utcInstant(2045, 7, 2, 22, 30)), (CivilFields{2045, 7, 3, 0, 30, 0, 2}));
    EXPECT_EQ(zone("Australia/Lord_Howe").utcOffset(utcInstant(2024, 12, 1, 0, 0)), minutes{11 * 60});
    EXPECT_EQ(zone("Europe/Berlin").utcOffset(utcInstant(2045, 7, 1, 12, 0)), hours{2});
    EXPECT_EQ(Calendar::utc().zoneName(), "UTC");
    EXPECT_EQ(zone("Europe/Berlin").zoneName(), "Europe/Berlin");
    EXPECT_TRUE(zone("Europe/Berlin").hasZoneName());
    // An unknown name gives an empty result, not a silent fall back to UTC, so the caller can tell
    // the two apart.
    EXPECT_FALSE(Calendar::named("Mars/Olympus"));
    EXPECT_FALSE(Calendar::named(""));
    // Paths are not names, even when they lead to a zone file.
    EXPECT_FALSE(Calendar::named("/usr/share/zoneinfo/Europe/Berlin"));
    EXPECT_FALSE(Calendar::named("file:/usr/share/zoneinfo/Europe/Berlin"));
}

// This day has no 00:00 in São Paulo. Its first moment is 01:00 at -02, or 03:00 UTC; taking noon
// less twelve hours would land an hour too early, still on 3 November.
TEST(Calendar, StartOfDayOnAMidnightJump) {
    const Calendar saoPaulo = zone("America/Sao_Paulo");
    const Instant noon = testing::at(saoPaulo, 2018, 11, 4, 12, 0);
    EXPECT_EQ(Instant{saoPaulo.startOfDay(noon)}, utcInstant(2018, 11, 4, 3, 0));
}

TEST(Calendar, NextMatchFollowsTheClockChangeRules) {
    const Calendar berlin = zone("Europe/Berlin");
    // Hides the helper function of the same name for the rest of this test.
    WakeUpPattern daily;
    daily.hour = 2;
    daily.minute = 30;
    // The search starts at 13:00 in Berlin, after that day's 02:30. The next day skips 02:30, and
    // the match moves to the jump itself, 03:00 CEST, rather than dropping the day.
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 3, 30, 12, 0)), utcInstant(2024, 3, 31, 1, 0));
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 26, 12, 0)), utcInstant(2024, 10, 27, 0, 30));
    // After the first 02:30 has passed, the repeat does not count: next is a day later.
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 27, 0, 45)), utcInstant(2024, 10, 28, 1, 30));
    // Strictly after: at the very instant the next day's match is taken.
    EXPECT_EQ(berlin.nextMatch(daily, utcInstant(2024, 10, 27, 0, 30)), utcInstant(2024, 10, 28, 1, 30));

    const Calendar saoPaulo = zone("America/Sao_Paulo");
    WakeUpPattern halfPastMidnight;
    // The hour keeps its default, which the expected match takes as hour 0. Since 00:30 is skipped
    // that night, the match is 01:00 at -02.
    halfPastMidnight.minute = 30;
    EXPECT_EQ(saoPaulo.nextMatch(halfPastMidnight, utcInstant(2018, 11, 3, 12, 0)), utcInstant(2018, 11, 4, 3, 0));
}

TEST(Calendar, NextMatchPastTheListedTransitions) {
    // The instant in after is itself excluded from the search; a match has to come later.
    struct MatchCase {
        const char* zone;
        WakeUpPattern pattern;
        Instant after;
        Instant expected;
    };
    // The third Berlin row starts between the two showings of 02:30, so it expects the next day at
    // +01, 01:30 UTC. In the Sydney row the search starts at 11:00 local time, past 07:00, so the
    // match is 07:00 on 11 January, which is still 10 January in UTC.
    const MatchCase cases[] = {
        {"Europe/Berlin", daily(2, 30), utcInstant(2045, 3, 25, 12, 0), utcInstant(2045, 3, 26, 1, 0)},
        {"Europe/Berlin", daily(2, 30), utcInstant(2045, 10, 28, 12, 0), utcInstant(2045, 10, 29, 0, 30)},
        {"Europe/Berlin", daily(2, 30), utcInstant(2045, 10, 29, 0, 45), utcInstant(2045, 10, 30, 1, 30)},
        // A once schedule for July 2045, counted from today.
        {"Europe/Berlin", dated(2045, 7, 1, 7), utcInstant(2026, 12, 16, 0, 0),
         utcInstant(2045, 7, 1, 5, 0)},
        // Sunday 02:30 on the day New York's clocks skip it.
        {"America/New_York", pattern({}, {}, {}, 1, 2, 30), utcInstant(2045, 3, 11, 0, 0),
         utcInstant(2045, 3, 12, 7, 0)},
        {"Australia/Sydney", daily(7, 0), utcInstant(2045, 1, 10, 0, 0), utcInstant(2045, 1, 10, 20, 0)},
        {"America/Sao_Paulo", dated(2045, 11, 5, 0, 30), utcInstant(2045, 11, 4, 0, 0),
         utcInstant(2045, 11, 5, 3, 30)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zone(c.zone).nextMatch(c.pattern, c.after), c.expected) << c.zone << " " << c.pattern.hour << ":"
                                                                          << c.pattern.minute;
    }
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
    // The fixed year allows no later match, and the search excludes its own starting instant, so
    // the result is empty.
    EXPECT_FALSE(utc.nextMatch(dated, utcInstant(2074, 2, 28, 6, 0)));
}

// The text in what names the broken field when a row fails.
struct OutOfRangeCase {
    const char* what;
    WakeUpPattern pattern;
};

TEST(Calendar, OutOfRangePatternsNeverMatch) {
    // The extremes catch arithmetic that overflows and values cut to a narrower type. Cut to 32
    // bits, the smallest 64-bit value becomes 0, which would pass for a valid minute and match at
    // 06:00.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // Two rows hold only values that are in range one by one: a month and day without a year, and
    // 1 January 2030 asked for as a Monday although it is a Tuesday. Both must find nothing, and
    // the search has to end rather than run on through the years.
    const OutOfRangeCase cases[] = {
        {"hour 25", dated(2030, 1, 1, 25)},
        {"minute -5", dated(2030, 1, 1, 6, -5)},
        {"minute 60", dated(2030, 1, 1, 6, 60)},
        {"month 13", dated(2030, 13, 1, 6)},
        {"month 0", dated(2030, 0, 1, 6)},
        {"30 February", dated(2030, 2, 30, 6)},
        {"29 February of a common year", dated(2031, 2, 29, 6)},
        {"day 0", dated(2030, 1, 0, 6)},
        {"largest year", dated(kMax, 1, 1, 6)},
        {"smallest year", dated(kMin, 1, 1, 6)},
        {"largest hour", dated(2030, 1, 1, kMax)},
        {"smallest minute", dated(2030, 1, 1, 6, kMin)},
        {"largest day", dated(2030, 1, kMax, 6)},
        {"weekday 8", pattern(2030, 1, 1, 8, 6, 0)},
        {"no year", pattern({}, 1, 1, {}, 6, 0)},
        {"a Monday that is a Tuesday", pattern(2030, 1, 1, 2, 6, 0)},
    };
    const Calendar berlin = zone("Europe/Berlin");
    // Starting in 2024 puts the 2030 and 2031 dates in the future, so an empty result there comes
    // from the bad field and not from a date already past.
    for (const auto& c : cases) EXPECT_FALSE(berlin.nextMatch(c.pattern, utcInstant(2024, 1, 1, 0, 0))) << c.what;
}

TEST(Calendar, ReferenceSecondsOfTheOlderForm) {
    // The count starts at the beginning of 2001 in UTC, not at 1970. In the next check 23400.5 is
    // 6 hours, 30 minutes and half a second.
    EXPECT_EQ(instantFromReferenceSeconds(0), utcInstant(2001, 1, 1, 0, 0));
    EXPECT_EQ(instantFromReferenceSeconds(23400.5), utcInstant(2001, 1, 1, 6, 30) + milliseconds{500});
    // Converting a double that does not fit into an integer is undefined in C++, so the range has
    // to be checked first. As seconds -1e18 would still fit 64 bits, but not as microseconds,
    // where it is -1e24.
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300,
                       -1e18}) {
        EXPECT_FALSE(instantFromReferenceSeconds(bad)) << bad;
    }
}

TEST(Calendar, UtcTextToTheSecondAndBack) {
    // The fraction is cut, not rounded: one microsecond short of 05:45:01 is still written as
    // 05:45:00.
    EXPECT_EQ(utcText(utcInstant(2025, 12, 19, 5, 45, 0, 999'999)), "2025-12-19T05:45:00Z");
    // Reading accepts a fraction although writing leaves it out. The whole text must fit the
    // format, so a space at either end or absent seconds make it fail.
    const struct {
        const char* text;
        std::optional<Instant> expected;
    } cases[] = {
        {"2025-12-19T05:45:00Z", utcInstant(2025, 12, 19, 5, 45)},
        {"2025-12-19T05:45:00.5Z", utcInstant(2025, 12, 19, 5, 45, 0, 500'000)},
        {"2025-12-19T05:45:00", std::nullopt},        // local time
        {"2025-12-19T05:45:00+01:00", std::nullopt},  // an offset other than Z
        {"2025-12-19T05:45Z", std::nullopt},
        {"2025-12-19 05:45:00Z", std::nullopt},
        {" 2025-12-19T05:45:00Z", std::nullopt},
        {"2025-12-19T05:45:00Z ", std::nullopt},
        {"2025-13-19T05:45:00Z", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseUtcText(c.text), c.expected) << c.text;
}

// A zone of our own, compiled "slim": its file lists transitions only up to
// the last change of rules (2010) and leaves the rest to its rule string.
// Standard time +03, summer time +04 from the last Sunday of March 02:00 to
// the last Sunday of October 03:00; +02 all year before 2010.
TEST(Calendar, ReadsSlimZoneFilesUnderTzdir) {
    // Declared before tzdir, so the folder outlives the variable that points into it.
    testing::TemporaryFolder folder;
    const auto zoneDir = folder.path() / "zoneinfo";
    ASSERT_TRUE(testing::compileSlimZone(zoneDir, "Dawnlet/SlimCalendar"));
    // Has to be set before the first lookup of the name, or the loader would search the system's
    // database, which has no such zone.
    testing::ScopedEnv tzdir("TZDIR", zoneDir.string());

    const auto slim = Calendar::named("Dawnlet/SlimCalendar");
    // An ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(slim);
    EXPECT_EQ(slim->zoneName(), "Dawnlet/SlimCalendar");
    struct OffsetCase {
        Instant at;
        seconds offset;
    };
    // July 2009 checks that summer time does not reach back before 2010. The dates in 2026 and
    // 2045 lie after the last listed transition, so their offsets depend on the rule string.
    const OffsetCase offsets[] = {
        {utcInstant(2009, 7, 15, 12, 0), hours{2}},   {utcInstant(2026, 1, 15, 12, 0), hours{3}},
        {utcInstant(2026, 7, 15, 12, 0), hours{4}},   {utcInstant(2026, 12, 16, 12, 0), hours{3}},
        {utcInstant(2045, 7, 15, 12, 0), hours{4}},   {utcInstant(2045, 12, 15, 12, 0), hours{3}},
    };
    for (const auto& c : offsets) {
        EXPECT_EQ(slim->utcOffset(c.at), c.offset) << c.at.time_since_epoch().count();
    }
    // These rows look the zone up by name again through expectResolves, so they run while TZDIR
    // still points at the folder.
    const ResolveCase changes[] = {
        // Sunday 29 March 2026: 02:00 -> 03:00, at 23:00 UTC the evening before.
        {"Dawnlet/SlimCalendar", wall(2026, 3, 29, 2, 30), utcInstant(2026, 3, 28, 23, 0), WallTimeKind::skipped},
        // Sunday 29 October 2045: 03:00 -> 02:00, so 02:30 is first shown at +04.
        {"Dawnlet/SlimCalendar", wall(2045, 10, 29, 2, 30), utcInstant(2045, 10, 28, 22, 30),
         WallTimeKind::repeated},
    };
    for (const auto& c : changes) expectResolves(c);
}

}  // namespace
}  // namespace dawnlet
