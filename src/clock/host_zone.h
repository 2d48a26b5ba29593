#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clock/calendar.h"

namespace dawnlet {

// Where the host's current zone comes from, gathered without judging it.
struct HostZoneSources {
    std::optional<std::string> tzVariable;      // $TZ as set, or nothing
    std::optional<std::string> localtimeTarget;  // where /etc/localtime links to
    std::optional<std::string> timezoneFile;     // first line of /etc/timezone
};

// Picks the zone name: TZ when it names a zone of the database (a leading ':'
// ignored), else the zone /etc/localtime links to (the part after
// "zoneinfo/"), else the name in /etc/timezone, else "UTC".
// `isKnownZone` decides what the database holds.
[[nodiscard]] std::string chooseHostZoneName(const HostZoneSources& sources,
                                             bool (*isKnownZone)(std::string_view));

[[nodiscard]] HostZoneSources readHostZoneSources();

// The calendar of the host's current zone, looked up anew on every call so
// that a change of zone shows at the next evaluation.
[[nodiscard]] Calendar currentCalendar();

}  // namespace dawnlet
