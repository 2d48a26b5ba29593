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

// Digits `text` begins with, as a number up to `most`, taken off its front.
std::optional<int> number(std::string_view& text, int most) {
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && length < 2 && text[length] >= '0' && text[length] <= '9') {
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length == 0 || value > most) return std::nullopt;
    text.remove_prefix(length);
    return value;
}

}  // namespace

std::optional<std::chrono::seconds> posixStandardOffset(std::string_view rule) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t name = 0;
    if (rule.starts_with('<')) {
        const std::size_t close = rule.find('>');
        if (close == std::string_view::npos || close < 4) return std::nullopt;
        for (const char c : rule.substr(1, close - 1)) {
            if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-') return std::nullopt;
        }
        name = close + 1;
    } else {
        while (name < rule.size() && isLetter(rule[name])) ++name;
        if (name < 3) return std::nullopt;
    }
    std::string_view offset = rule.substr(name);
    int sign = 1;
    if (offset.starts_with('+') || offset.starts_with('-')) {
        sign = offset.front() == '-' ? -1 : 1;
        offset.remove_prefix(1);
    }
    const std::optional<int> hours = number(offset, 24);
    if (!hours) return std::nullopt;
    int minutes = 0;
    int seconds = 0;
    if (offset.starts_with(':')) {
        offset.remove_prefix(1);
        const std::optional<int> value = number(offset, 59);
        if (!value) return std::nullopt;
        minutes = *value;
        if (offset.starts_with(':')) {
            offset.remove_prefix(1);
            const std::optional<int> more = number(offset, 59);
            if (!more) return std::nullopt;
            seconds = *more;
        }
    }
    // Anything after the offset is summer time, which this does not read.
    if (!offset.empty()) return std::nullopt;
    // POSIX counts west of Greenwich; the clock is that far behind UTC.
    return std::chrono::seconds(-sign * (*hours * 3600 + minutes * 60 + seconds));
}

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
    const HostZoneSources sources = readHostZoneSources(paths);
    // A rule in TZ outranks the system's setting, as it does for the C
    // library; a zone file of the same name ("GMT0") still comes first.
    if (sources.tzVariable) {
        if (const auto offset = posixStandardOffset(*sources.tzVariable); offset && !Calendar::named(*sources.tzVariable)) {
            return Calendar::fixedOffset(*offset);
        }
    }
    for (const std::string& name : hostZoneCandidates(sources)) {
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
