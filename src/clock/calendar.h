#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <date/tz.h>

namespace dawnlet {

// Absolute time: a point on the universal time line, microseconds since the
// Unix epoch. It has no zone; only a Calendar turns it into wall-clock fields.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// Civil (wall-clock) time: what a clock on the wall shows, with no zone.
// A civil time may name no instant (clocks skipped it) or two (clocks went back).
using CivilSeconds = date::local_seconds;
using CivilDays = date::local_days;

// What a wall-clock time is in a zone.
enum class WallTimeKind {
    unique,    // exactly one instant shows this time
    skipped,   // the clocks jumped over it
    repeated,  // the clocks showed it twice
};

struct ResolvedWallTime {
    std::chrono::sys_seconds instant;
    WallTimeKind kind;
    friend bool operator==(const ResolvedWallTime&, const ResolvedWallTime&) = default;
};

// The Gregorian fields of an instant in a zone. weekday: 1 = Sunday ... 7 = Saturday.
struct CivilFields {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t weekday = 0;
    friend bool operator==(const CivilFields&, const CivilFields&) = default;
};

// A partial set of calendar fields that a wake-up must match: hour and minute
// always, and either nothing else (every day), a weekday (1 = Sunday), or a
// full date. Seconds are always 0. Other combinations never match.
struct WakeUpPattern {
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month;
    std::optional<std::int64_t> day;
    std::optional<std::int64_t> weekday;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    friend bool operator==(const WakeUpPattern&, const WakeUpPattern&) = default;
};

// The Gregorian calendar in one time zone. Cheap to copy; the zone data lives
// for the whole run. Nothing here throws.
class Calendar {
public:
    // A zone of the system database; nullptr stands for UTC, which is what
    // is left when the database itself cannot be read.
    explicit Calendar(const date::time_zone* zone) : zone_(zone) {}

    [[nodiscard]] static Calendar utc();
    // A zone by its database name ("Europe/Berlin"); nothing when unknown.
    [[nodiscard]] static std::optional<Calendar> named(std::string_view zoneName);

    // "Europe/Berlin"; "UTC" for the fallback.
    [[nodiscard]] std::string zoneName() const;

    [[nodiscard]] CivilFields fields(Instant instant) const;
    [[nodiscard]] std::chrono::seconds utcOffset(Instant instant) const;

    // The one place where a wall-clock time becomes an instant:
    // - unique: that instant;
    // - skipped: the instant at which the skipped stretch ends, so 02:30 on
    //   2024-03-31 in Europe/Berlin (clocks jump 02:00 -> 03:00) gives 03:00
    //   CEST, and 00:30 on 2018-11-04 in America/Sao_Paulo gives 01:00;
    // - repeated: the earlier instant, so 02:30 on 2024-10-27 in
    //   Europe/Berlin gives 02:30 CEST (00:30 UTC), not 02:30 CET.
    [[nodiscard]] ResolvedWallTime resolve(CivilSeconds wallTime) const;

    // The wall-clock day that contains the instant.
    [[nodiscard]] CivilDays civilDay(Instant instant) const;
    // The first instant of the day containing the instant (resolve of its midnight).
    [[nodiscard]] std::chrono::sys_seconds startOfDay(Instant instant) const;

    // The first instant strictly after `after` whose fields match the pattern,
    // each day's match resolved as `resolve` says. Nothing when no future
    // instant matches, or when a field is out of range (hour 25, month 13,
    // 30 February, weekday 0, a year beyond +/-32767). A daily or weekly
    // pattern looks at no more than ten days; a dated one at one.
    [[nodiscard]] std::optional<Instant> nextMatch(const WakeUpPattern& pattern, Instant after) const;

    friend bool operator==(const Calendar&, const Calendar&) = default;

private:
    const date::time_zone* zone_ = nullptr;
};

// Seconds since 2001-01-01 00:00:00 UTC, the reference instant of the older
// stored form; nothing for values that are not finite or lie beyond year
// +/-30000.
[[nodiscard]] std::optional<Instant> instantFromReferenceSeconds(double secondsSince2001);

}  // namespace dawnlet
