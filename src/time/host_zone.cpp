#include "time/host_zone.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace dawnlet {
namespace {

// "/usr/share/zoneinfo/Europe/Berlin" -> "Europe/Berlin"; also copes with
// relative links ("../usr/share/zoneinfo/...") and the "posix/" and "right/"
// variants some systems link to.
std::optional<std::string> zoneFromPath(std::string_view path) {
    constexpr std::string_view kMarker = "zoneinfo/";
    const auto at = path.rfind(kMarker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view name = path.substr(at + kMarker.size());
    for (std::string_view prefix : {std::string_view("posix/"), std::string_view("right/")}) {
        if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
    }
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> hostZoneCandidates(const HostZoneSources& sources) {
    std::vector<std::string> candidates;
    if (sources.tzVariable) {
        std::string_view name = *sources.tzVariable;
        if (name.starts_with(':')) name.remove_prefix(1);
        // glibc also reads TZ as a file path; a path into the database names its zone.
        if (name.starts_with('/')) {
            if (auto fromPath = zoneFromPath(name)) candidates.push_back(std::move(*fromPath));
        } else if (!name.empty()) {
            candidates.emplace_back(name);
        }
    }
    if (sources.localtimeTarget) {
        if (auto fromLink = zoneFromPath(*sources.localtimeTarget)) candidates.push_back(std::move(*fromLink));
    }
    // Containers often copy the zone file instead of linking it; Debian then
    // still names the zone here.
    if (sources.timezoneFile) {
        if (std::string name = trimmed(*sources.timezoneFile); !name.empty()) candidates.push_back(std::move(name));
    }
    return candidates;
}

std::string chooseHostZoneName(const HostZoneSources& sources, bool (*isKnownZone)(std::string_view)) {
    for (const std::string& name : hostZoneCandidates(sources)) {
        if (isKnownZone(name)) return name;
    }
    return "UTC";
}

HostZoneSources readHostZoneSources(const HostZonePaths& paths) {
    HostZoneSources sources;
    if (const char* tz = std::getenv("TZ")) sources.tzVariable = tz;

    std::array<char, 4096> buffer{};
    const ssize_t length = readlink(paths.localtime.c_str(), buffer.data(), buffer.size() - 1);
    if (length > 0) {
        sources.localtimeTarget = std::string(buffer.data(), static_cast<std::size_t>(length));
    } else if (std::ifstream file{paths.timezone}; file) {
        std::string line;
        if (std::getline(file, line)) sources.timezoneFile = line;
    }
    return sources;
}

Calendar currentCalendarFrom(const HostZonePaths& paths) {
    // One database lookup per candidate, as this runs once a second; a zone
    // once read is held by the library, so a repeat costs a map lookup.
    for (const std::string& name : hostZoneCandidates(readHostZoneSources(paths))) {
        if (auto calendar = Calendar::named(name)) return *calendar;
    }
    // A link into a missing database or a copied file: the file itself still
    // holds the rules. A link is followed to whatever it points at.
    if (auto calendar = Calendar::fromZoneFile(paths.localtime)) return *calendar;
    return Calendar::utc();
}

Calendar currentCalendar() {
    static const HostZonePaths kHostPaths;
    return currentCalendarFrom(kHostPaths);
}

std::string zoneDescription(const Calendar& calendar) {
    if (calendar.hasZoneName()) return calendar.zoneName();
    return "unnamed (the rules in " + calendar.zoneName() + ")";
}

}  // namespace dawnlet
