#include "time/calendar.h"

#include <cmath>

namespace dawnlet {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// std::chrono::year holds -32767 ... 32767; staying inside it keeps every
// instant we form well within the range of Instant's microseconds.
constexpr std::int64_t kMinYear = -32767;
constexpr std::int64_t kMaxYear = 32767;

// Civil seconds are counted from this wall-clock time, as instants are from
// the Unix epoch.
constexpr absl::CivilSecond kCivilEpoch{1970, 1, 1, 0, 0, 0};

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

absl::Time toAbsl(Instant instant) {
    return absl::FromUnixSeconds(std::chrono::floor<seconds>(instant).time_since_epoch().count());
}

sys_seconds fromAbsl(absl::Time time) {
    return sys_seconds{seconds{absl::ToUnixSeconds(time)}};
}

// Through the date's fields rather than `kCivilEpoch + seconds`: the
// library walks a large count of days forward in steps, which made every
// resolve several times slower.
absl::CivilSecond toAbsl(CivilSeconds wall) {
    const CivilDays day = std::chrono::floor<std::chrono::days>(wall);
    const std::chrono::year_month_day date{day};
    const std::int64_t second = (wall - day).count();
    return absl::CivilSecond(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()), second / 3600, second / 60 % 60, second % 60);
}

CivilSeconds fromAbsl(absl::CivilSecond wall) {
    return CivilSeconds{seconds{wall - kCivilEpoch}};
}

// `resolve` for a wall-clock time already in the library's form.
ResolvedWallTime resolveIn(const absl::TimeZone& zone, absl::CivilSecond wallTime) {
    const absl::TimeZone::TimeInfo info = zone.At(wallTime);
    switch (info.kind) {
        case absl::TimeZone::TimeInfo::SKIPPED:
            // `trans` is the instant at which the skipped stretch ends.
            return {fromAbsl(info.trans), WallTimeKind::skipped};
        case absl::TimeZone::TimeInfo::REPEATED:
            // `pre` reads the time with the offset before the change: the earlier one.
            return {fromAbsl(info.pre), WallTimeKind::repeated};
        case absl::TimeZone::TimeInfo::UNIQUE:
        default:
            return {fromAbsl(info.pre), WallTimeKind::unique};
    }
}

// 1 = Sunday ... 7 = Saturday, the numbering of the weekday field.
std::int64_t weekdayNumber(CivilDays day) {
    return static_cast<std::int64_t>(std::chrono::weekday(day).c_encoding()) + 1;
}

std::optional<CivilDays> civilDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (!inRange(year, kMinYear, kMaxYear) || !inRange(month, 1, 12) || !inRange(day, 1, 31)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(year)},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;
    return CivilDays{ymd};
}

}  // namespace

Calendar Calendar::utc() {
    return Calendar(absl::UTCTimeZone());
}

std::optional<Calendar> Calendar::named(std::string_view zoneName) {
    // The loader would also take a path or a "file:" prefix; a name must stay a name.
    if (zoneName.empty() || zoneName.starts_with('/') || zoneName.starts_with("file:")) return std::nullopt;
    absl::TimeZone zone;
    if (!absl::LoadTimeZone(absl::string_view(zoneName.data(), zoneName.size()), &zone)) return std::nullopt;
    return Calendar(zone);
}

Calendar Calendar::fixedOffset(std::chrono::seconds offset) {
    return Calendar(absl::FixedTimeZone(static_cast<int>(offset.count())));
}

std::optional<Calendar> Calendar::fromZoneFile(const std::string& path) {
    if (!path.starts_with('/')) return std::nullopt;
    absl::TimeZone zone;
    if (!absl::LoadTimeZone(path, &zone)) return std::nullopt;
    return Calendar(zone);
}

std::string Calendar::zoneName() const {
    return zone_.name();
}

bool Calendar::hasZoneName() const {
    return !zone_.name().starts_with('/');
}

std::chrono::seconds Calendar::utcOffset(Instant instant) const {
    return seconds{zone_.At(toAbsl(instant)).offset};
}

CivilFields Calendar::fields(Instant instant) const {
    const absl::CivilSecond wall = zone_.At(toAbsl(instant)).cs;
    const absl::Weekday weekday = absl::GetWeekday(absl::CivilDay(wall));
    return CivilFields{
        .year = wall.year(),
        .month = wall.month(),
        .day = wall.day(),
        .hour = wall.hour(),
        .minute = wall.minute(),
        .second = wall.second(),
        // The library counts from Monday = 0.
        .weekday = (static_cast<std::int64_t>(weekday) + 1) % 7 + 1,
    };
}

ResolvedWallTime Calendar::resolve(CivilSeconds wallTime) const {
    return resolveIn(zone_, toAbsl(wallTime));
}

CivilDays Calendar::civilDay(Instant instant) const {
    return std::chrono::floor<std::chrono::days>(fromAbsl(zone_.At(toAbsl(instant)).cs));
}

std::chrono::sys_seconds Calendar::startOfDay(Instant instant) const {
    return resolve(CivilSeconds{civilDay(instant)}).instant;
}

std::optional<Instant> Calendar::nextMatch(const WakeUpPattern& pattern, Instant after) const {
    if (!inRange(pattern.hour, 0, 23) || !inRange(pattern.minute, 0, 59)) return std::nullopt;
    if (pattern.weekday && !inRange(*pattern.weekday, 1, 7)) return std::nullopt;
    const seconds timeOfDay{pattern.hour * 3600 + pattern.minute * 60};

    const bool anyDateField = pattern.year || pattern.month || pattern.day;
    if (anyDateField) {
        if (!(pattern.year && pattern.month && pattern.day)) return std::nullopt;
        const std::optional<CivilDays> day = civilDate(*pattern.year, *pattern.month, *pattern.day);
        if (!day || (pattern.weekday && weekdayNumber(*day) != *pattern.weekday)) return std::nullopt;
        // Straight from the fields, which are known to be in range.
        const absl::CivilSecond wall(*pattern.year, *pattern.month, *pattern.day, pattern.hour, pattern.minute, 0);
        const Instant match{resolveIn(zone_, wall).instant};
        if (match > after) return match;
        return std::nullopt;
    }

    // Starting a day early covers a previous day's time that the clocks pushed
    // past midnight; ten days cover every weekday with room for a skipped day.
    const CivilDays today = civilDay(after);
    for (int offset = -1; offset <= 9; ++offset) {
        const CivilDays day = today + std::chrono::days{offset};
        if (pattern.weekday && weekdayNumber(day) != *pattern.weekday) continue;
        const Instant match{resolve(CivilSeconds{day} + timeOfDay).instant};
        if (match > after) return match;
    }
    return std::nullopt;
}

std::optional<Instant> instantFromReferenceSeconds(double secondsSince2001) {
    // About year -28000 to 32000 around the reference instant.
    constexpr double kLimit = 9.4e11;
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > kLimit) return std::nullopt;
    constexpr std::chrono::sys_seconds kReference{seconds{978307200}};
    const auto micros = std::chrono::microseconds{static_cast<std::int64_t>(secondsSince2001 * 1e6)};
    return Instant{kReference} + micros;
}

std::string utcText(Instant instant) {
    return absl::FormatTime("%Y-%m-%dT%H:%M:%SZ", toAbsl(instant), absl::UTCTimeZone());
}

std::optional<Instant> parseUtcText(std::string_view text) {
    absl::Time time;
    std::string error;
    // ParseTime forgives surrounding blanks; a stored value has none.
    if (text.empty() || text.front() < '0' || text.front() > '9' || text.back() != 'Z') return std::nullopt;
    if (!absl::ParseTime("%Y-%m-%dT%H:%M:%E*SZ", absl::string_view(text.data(), text.size()), absl::UTCTimeZone(),
                         &time, &error)) {
        return std::nullopt;
    }
    if (time == absl::InfinitePast() || time == absl::InfiniteFuture()) return std::nullopt;
    return Instant{std::chrono::microseconds{absl::ToUnixMicros(time)}};
}

}  // namespace dawnlet
