#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "time/calendar.h"

namespace dawnlet {

// Where the host keeps its zone setting; tests point these elsewhere.
struct HostZonePaths {
    std::string localtime = "/etc/localtime";
    std::string timezone = "/etc/timezone";
};

// Where the host's current zone comes from, gathered without judging it.
struct HostZoneSources {
    std::optional<std::string> tzVariable;      // $TZ as set, or nothing
    std::optional<std::string> localtimeTarget;  // where /etc/localtime links to
    std::optional<std::string> timezoneFile;     // first line of /etc/timezone
};

// The zone names to try, best first: TZ (a leading ':' ignored; a path into
// the zone database names its zone), the zone /etc/localtime links to (the
// part after "zoneinfo/"), the name in /etc/timezone. The first that the
// database ($TZDIR, else /usr/share/zoneinfo) holds is the host's zone; with
// none, the rules in /etc/localtime itself; without those, UTC.
[[nodiscard]] std::vector<std::string> hostZoneCandidates(const HostZoneSources& sources);

// The first candidate `isKnownZone` accepts, or "UTC".
[[nodiscard]] std::string chooseHostZoneName(const HostZoneSources& sources,
                                             bool (*isKnownZone)(std::string_view));

[[nodiscard]] HostZoneSources readHostZoneSources(const HostZonePaths& paths = {});

// How far ahead of UTC a POSIX TZ rule without summer time puts the clock:
// a name of three or more letters (or one in angle brackets) and an offset
// west of Greenwich, [+-]hh[:mm[:ss]] up to 24:59:59. "IST-5:30" gives
// +5 h 30 min, "<-03>3" gives -3 h; a rule with summer time
// ("CET-1CEST,M3.5.0,M10.5.0/3"), a zone name or anything else gives nothing.
[[nodiscard]] std::optional<std::chrono::seconds> posixStandardOffset(std::string_view rule);

// The calendar of the host's current zone, looked up anew on every call so
// that a change of zone shows at the next evaluation. A TZ that names no zone
// of the database but is a rule posixStandardOffset reads comes before the
// other sources, as the C library has it. A container that copies
// its zone file and names it nowhere still gets that file's rules, under the
// file's path as zone name.
[[nodiscard]] Calendar currentCalendarFrom(const HostZonePaths& paths);
[[nodiscard]] Calendar currentCalendar();

// The zone as the launch report names it: "Europe/Berlin", or for rules
// read from a file that names no zone
// "unnamed (the rules in /etc/localtime)".
[[nodiscard]] std::string zoneDescription(const Calendar& calendar);

}  // namespace dawnlet
