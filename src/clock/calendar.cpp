/*
 * Translates between absolute instants and wall-clock time in one zone, and finds the next instant
 * that fits a wake-up pattern. Going to wall time, an instant is floored to seconds and shifted by
 * the zone's offset; going back passes through resolve, which settles times the clocks skipped or
 * repeated. startOfDay and nextMatch combine both directions. A null zone means UTC and is handled
 * before the pointer is used.
 */
#include "clock/calendar.h"

#include <cmath>
#include <exception>

namespace dawnlet {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// date::year holds -32767 ... 32767; staying inside it keeps every instant we
// form well within the range of Instant's microseconds.
constexpr std::int64_t kMinYear = -32767;
constexpr std::int64_t kMaxYear = 32767;

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// 1 = Sunday ... 7 = Saturday, the numbering of the weekday field.
std::int64_t weekdayNumber(CivilDays day) {
    // c_encoding counts from Sunday = 0, so Sunday becomes 1 and Saturday 7.
    return static_cast<std::int64_t>(date::weekday(day).c_encoding()) + 1;
}

std::optional<CivilDays> civilDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    // The ranges are checked before the narrowing casts below; otherwise a day of 4294967297 would
    // wrap to 1 and pass as valid.
    if (!inRange(year, kMinYear, kMaxYear) || !inRange(month, 1, 12) || !inRange(day, 1, 31)) {
        return std::nullopt;
    }
    const date::year_month_day ymd{date::year{static_cast<int>(year)},
                                   date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    // Catches days that their month lacks: 2023-02-29 passes the range check but fails here, while
    // 2024-02-29 is accepted.
    if (!ymd.ok()) return std::nullopt;
    return CivilDays{ymd};
}

}  // namespace

Calendar Calendar::utc() {
    return Calendar(nullptr);
}

std::optional<Calendar> Calendar::named(std::string_view zoneName) {
    if (zoneName.empty()) return std::nullopt;
    try {
        return Calendar(date::locate_zone(zoneName));
    } catch (const std::exception&) {
        // Unknown names and an unreadable zone database both land here.
        return std::nullopt;
    }
}

std::string Calendar::zoneName() const {
    return zone_ != nullptr ? std::string(zone_->name()) : std::string("UTC");
}

std::chrono::seconds Calendar::utcOffset(Instant instant) const {
    if (zone_ == nullptr) return seconds{0};
    // Flooring rounds towards the past, so half a second before the epoch belongs to second -1;
    // truncation would put it in second 0.
    return zone_->get_info(std::chrono::floor<seconds>(instant)).offset;
}

CivilFields Calendar::fields(Instant instant) const {
    const sys_seconds whole = std::chrono::floor<seconds>(instant);
    // The shifted count is relabelled as local time. In Europe/Berlin, 2024-07-01 23:30 UTC plus 2
    // h reads 01:30 on 2 July, so day and weekday (3, Tuesday) come from the shifted value.
    const CivilSeconds wall{(whole + utcOffset(instant)).time_since_epoch()};
    // Flooring keeps the time of day non-negative before 1970 too: a wall time of -1 s gives the
    // day before the epoch and 23:59:59.
    const CivilDays day = std::chrono::floor<date::days>(wall);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<seconds> time{wall - day};
    return CivilFields{
        .year = static_cast<int>(ymd.year()),
        .month = static_cast<unsigned>(ymd.month()),
        .day = static_cast<unsigned>(ymd.day()),
        .hour = time.hours().count(),
        .minute = time.minutes().count(),
        .second = time.seconds().count(),
        .weekday = weekdayNumber(day),
    };
}

ResolvedWallTime Calendar::resolve(CivilSeconds wallTime) const {
    if (zone_ == nullptr) {
        return {sys_seconds{wallTime.time_since_epoch()}, WallTimeKind::unique};
    }
    const date::local_info info = zone_->get_info(wallTime);
    switch (info.result) {
        case date::local_info::nonexistent:
            // `second` is the period that begins when the skipped stretch ends.
            return {info.second.begin, WallTimeKind::skipped};
        case date::local_info::ambiguous:
            // The first period is the one before the change. For 02:30 on 2024-10-27 in Berlin its
            // offset of +2 h gives 00:30 UTC; the second period's +1 h would give 01:30 UTC, the
            // later of the two.
            return {sys_seconds{wallTime.time_since_epoch()} - info.first.offset, WallTimeKind::repeated};
        case date::local_info::unique:
        default:
            return {sys_seconds{wallTime.time_since_epoch()} - info.first.offset, WallTimeKind::unique};
    }
}

CivilDays Calendar::civilDay(Instant instant) const {
    const sys_seconds whole = std::chrono::floor<seconds>(instant);
    return std::chrono::floor<date::days>(CivilSeconds{(whole + utcOffset(instant)).time_since_epoch()});
}

std::chrono::sys_seconds Calendar::startOfDay(Instant instant) const {
    return resolve(CivilSeconds{civilDay(instant)}).instant;
}

std::optional<Instant> Calendar::nextMatch(const WakeUpPattern& pattern, Instant after) const {
    if (!inRange(pattern.hour, 0, 23) || !inRange(pattern.minute, 0, 59)) return std::nullopt;
    if (pattern.weekday && !inRange(*pattern.weekday, 1, 7)) return std::nullopt;
    // The range checks above keep this below one day; 07:30 gives 27000 s.
    const seconds timeOfDay{pattern.hour * 3600 + pattern.minute * 60};

    const bool anyDateField = pattern.year || pattern.month || pattern.day;
    if (anyDateField) {
        // A date counts only when complete; a year, month or day without the other two matches
        // nothing.
        if (!(pattern.year && pattern.month && pattern.day)) return std::nullopt;
        const std::optional<CivilDays> day = civilDate(*pattern.year, *pattern.month, *pattern.day);
        // A weekday given along with a date must agree with it: 2024-07-01 is a Monday (2), so
        // asking for 3 yields nothing.
        if (!day || (pattern.weekday && weekdayNumber(*day) != *pattern.weekday)) return std::nullopt;
        const Instant match{resolve(CivilSeconds{*day} + timeOfDay).instant};
        if (match > after) return match;
        return std::nullopt;
    }

    // Starting a day early covers a previous day's time that the clocks pushed
    // past midnight; ten days cover every weekday with room for a skipped day.
    const CivilDays today = civilDay(after);
    // Days are tried in ascending order, so the first match later than `after` is the nearest. For
    // Mondays at 07:30 with `after` exactly on such a time, offset 0 fails the strict comparison
    // and offset 7 is returned.
    for (int offset = -1; offset <= 9; ++offset) {
        const CivilDays day = today + date::days{offset};
        if (pattern.weekday && weekdayNumber(day) != *pattern.weekday) continue;
        const Instant match{resolve(CivilSeconds{day} + timeOfDay).instant};
        if (match > after) return match;
    }
    return std::nullopt;
}

std::optional<Instant> instantFromReferenceSeconds(double secondsSince2001) {
    // About year -28000 to 32000 around the reference instant.
    constexpr double kLimit = 9.4e11;
    // NaN compares false with everything, so the limit alone would let it through; isfinite has to
    // reject it.
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > kLimit) return std::nullopt;
    constexpr std::chrono::sys_seconds kReference{seconds{978307200}};
    // The limit keeps the product at 9.4e17 or less in magnitude, within 64 bits, so the cast is
    // defined. Fractions of a microsecond are cut towards zero; 1.5 becomes 1500000.
    const auto micros = std::chrono::microseconds{static_cast<std::int64_t>(secondsSince2001 * 1e6)};
    return Instant{kReference} + micros;
}

}  // namespace dawnlet
