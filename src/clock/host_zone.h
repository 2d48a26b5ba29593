#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/calendar.h"

namespace dawnlet {

// Where the host's current zone comes from, gathered without judging it.
struct HostZoneSources {
    std::optional<std::string> tzVariable;      // $TZ as set, or nothing
    std::optional<std::string> localtimeTarget;  // where /etc/localtime links to
    std::optional<std::string> timezoneFile;     // first line of /etc/timezone
};

// The zone names to try, best first: TZ (a leading ':' ignored; a path into
// the zone database names its zone), the zone /etc/localtime links to (the
// part after "zoneinfo/"), the name in /etc/timezone. The first that the
// database holds is the host's zone; with none, UTC.
[[nodiscard]] std::vector<std::string> hostZoneCandidates(const HostZoneSources& sources);

// The first candidate `isKnownZone` accepts, or "UTC".
[[nodiscard]] std::string chooseHostZoneName(const HostZoneSources& sources,
                                             bool (*isKnownZone)(std::string_view));

[[nodiscard]] HostZoneSources readHostZoneSources();

// The calendar of the host's current zone, looked up anew on every call so
// that a change of zone shows at the next evaluation.
[[nodiscard]] Calendar currentCalendar();

}  // namespace dawnlet
