#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <absl/time/time.h>

namespace dawnlet {

// Absolute time: a point on the universal time line, microseconds since the
// Unix epoch. It has no zone; only a Calendar turns it into wall-clock fields.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// Civil (wall-clock) time: what a clock on the wall shows, with no zone.
// A civil time may name no instant (clocks skipped it) or two (clocks went back).
using CivilSeconds = std::chrono::local_seconds;
using CivilDays = std::chrono::local_days;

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

// The Gregorian calendar in one time zone. Cheap to copy (a handle); the zone
// data, once read, stays loaded for the whole run. Zones come from the system
// database under $TZDIR (else /usr/share/zoneinfo), with the rule string at
// the end of each file carrying the rules past its last listed transition, so
// July 2045 in Europe/Berlin is CEST and "slim" zone files work. Nothing here
// throws.
class Calendar {
public:
    [[nodiscard]] static Calendar utc();
    // A zone by its database name ("Europe/Berlin"); nothing when unknown or
    // when the text is a path rather than a name.
    [[nodiscard]] static std::optional<Calendar> named(std::string_view zoneName);
    // The rules of one zone file given by its absolute path ("/etc/localtime"
    // when it is a copy, not a link); nothing when it cannot be read as one.
    // Its zoneName() is the path. A file is read once per run: a later change
    // of the same path's contents is not seen.
    [[nodiscard]] static std::optional<Calendar> fromZoneFile(const std::string& path);

    // A zone `offset` ahead of UTC all year, as a POSIX TZ rule without
    // summer time sets it ("IST-5:30" is 5 h 30 min ahead); its zoneName()
    // is "Fixed/UTC+05:30:00".
    [[nodiscard]] static Calendar fixedOffset(std::chrono::seconds offset);

    // "Europe/Berlin"; "UTC" for the fallback; the path for fromZoneFile.
    [[nodiscard]] std::string zoneName() const;
    // False when the rules came from a file without a zone name.
    [[nodiscard]] bool hasZoneName() const;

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
    explicit Calendar(absl::TimeZone zone) : zone_(zone) {}

    absl::TimeZone zone_;
};

// Seconds since 2001-01-01 00:00:00 UTC, the reference instant of the older
// stored form; nothing for values that are not finite or lie beyond year
// +/-30000.
[[nodiscard]] std::optional<Instant> instantFromReferenceSeconds(double secondsSince2001);

// An instant as UTC text to the second, the fraction dropped:
// "2026-12-19T05:45:00Z".
[[nodiscard]] std::string utcText(Instant instant);
// The instant of such a text (a fraction of a second is allowed:
// "2026-12-19T05:45:00.5Z"); nothing for any other text, an offset other
// than Z or a local time among them.
[[nodiscard]] std::optional<Instant> parseUtcText(std::string_view text);

}  // namespace dawnlet
