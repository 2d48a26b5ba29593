/*
 * Turns a gathered LaunchSnapshot into lines of text, and embeds a version marker in the
 * executable that can be found again in raw bytes. The marker is assembled at compile time from
 * the build's constants; findVersionMarker searches for the same prefix and accepts only text in
 * the shape that versionText produces. launchReport works from the snapshot alone, passing its
 * parts through scheduleSummary and the small formatting helpers, so the same snapshot gives the
 * same lines. Missing values become placeholders instead of failures.
 */
#include "log/launch_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "build_info.h"

namespace dawnlet {
namespace {

// Has to work in constant expressions, because the result sizes the marker array.
constexpr std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// versionText() also writes "?" for an empty constant, so the marker and the running build's text
// agree.
constexpr const char* orQuestionMark(const char* text) { return text[0] == '\0' ? "?" : text; }

constexpr const char* kMarkerVersion = orQuestionMark(build::kVersion);
constexpr const char* kMarkerBuild = orQuestionMark(build::kBuildNumber);
// The 2 counts " (" and the 1 counts ")". Version 0.1.0 and build 12 give 16 + 5 + 2 + 2 + 1 = 26
// characters.
constexpr std::size_t kMarkerLength =
    kVersionMarkerPrefix.size() + length(kMarkerVersion) + 2 + length(kMarkerBuild) + 1;

constexpr std::array<char, kMarkerLength + 1> makeMarker() {
    // The braces zero the array and the appends fill exactly kMarkerLength characters, so the last
    // one stays zero; findVersionMarker needs that zero to find the end. Any change to the
    // appended parts needs the same change in kMarkerLength.
    std::array<char, kMarkerLength + 1> marker{};
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
        for (char c : part) marker[at++] = c;
    };
    append(kVersionMarkerPrefix);
    append(kMarkerVersion);
    append(" (");
    append(kMarkerBuild);
    append(")");
    return marker;
}

// Longer texts are not ours: a version and a build number are short.
constexpr std::size_t kLongestMarkedVersion = 64;

bool isWellFormedVersion(std::string_view text) {
    // "<version> (<build>)", both parts non-empty, no blanks or brackets inside.
    const auto open = text.find(" (");
    // The 4 is " (", at least one build character and the closing bracket. "1.4 (27)" has open 3
    // and size 8, and 8 is not below 7, so it goes on to the character checks.
    if (open == std::string_view::npos || open == 0 || text.size() < open + 4 || text.back() != ')') return false;
    const auto plain = [](std::string_view part) {
        // Bytes beyond ASCII fail whether char is signed or not: as negative values they are below
        // the blank, as positive ones above 0x7f.
        return std::all_of(part.begin(), part.end(), [](char c) { return c > ' ' && c < 0x7f && c != '(' && c != ')'; });
    };
    // For "1.4 (27)" the parts are the first 3 characters, "1.4", and 8 - 3 - 3 = 2 characters
    // from index 5, "27".
    return plain(text.substr(0, open)) && plain(text.substr(open + 2, text.size() - open - 3));
}

std::string wholeNumber(double value) {
    // Real screens never give these; a marked gap beats an invented number.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) return "?";
    // Rounds toward zero: 1279.9 gives 1279 and -0.5 gives 0. The range check has to come first,
    // since converting a double that long long cannot hold is undefined.
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

bool isStatusItemKey(std::string_view key) {
    return key.starts_with("NSStatusItem") || key.starts_with("menuItemSavedPosition");
}

std::string orDefault(const std::optional<std::string>& stored) { return stored ? *stored : "default"; }

}  // namespace

// The linker is told to keep this symbol in every executable that links the
// library, so another copy's version can be read from its bytes.
extern "C" [[gnu::used]] const std::array<char, kMarkerLength + 1> dawnlet_version_marker = makeMarker();

std::string_view versionMarker() { return {dawnlet_version_marker.data(), kMarkerLength}; }

std::optional<std::string> findVersionMarker(std::string_view bytes) {
    // A prefix that fails a check below does not end the search, which resumes one byte further
    // on. A bare prefix, such as a string constant in the same executable, therefore cannot hide a
    // real marker behind it.
    for (auto at = bytes.find(kVersionMarkerPrefix); at != std::string_view::npos;
         at = bytes.find(kVersionMarkerPrefix, at + 1)) {
        const std::string_view rest = bytes.substr(at + kVersionMarkerPrefix.size());
        // Looks one character past the longest version, so 64 characters followed by a zero still
        // count and 65 do not.
        const auto end = rest.substr(0, kLongestMarkedVersion + 1).find('\0');
        if (end == std::string_view::npos) continue;
        const std::string_view version = rest.substr(0, end);
        if (isWellFormedVersion(version)) return std::string(version);
    }
    return std::nullopt;
}

std::string versionText(const std::optional<std::string>& version, const std::optional<std::string>& buildNumber) {
    return (version ? *version : "?") + " (" + (buildNumber ? *buildNumber : "?") + ")";
}

std::string versionText() {
    const auto value = [](const char* text) -> std::optional<std::string> {
        if (text[0] == '\0') return std::nullopt;
        return std::string(text);
    };
    return versionText(value(build::kVersion), value(build::kBuildNumber));
}

std::string scheduleSummary(const ScheduleParameters& schedule) {
    std::string summary(textValue(schedule.frequency));
    // Holds the date and then the time; the date is added to summary before the buffer is written
    // again.
    char text[96];
    switch (schedule.frequency) {
    case Frequency::daily:
        break;
    case Frequency::weekly: {
        summary += " on ";
        bool first = true;
        // Days appear in the order of kAllWeekdays, however the schedule holds them.
        for (Weekday day : kAllWeekdays) {
            if (!schedule.weekdays.contains(day)) continue;
            if (!first) summary += ' ';
            summary += textValue(day);
            first = false;
        }
        break;
    }
    case Frequency::once:
        // The casts make the arguments match %lld whatever integer types the fields have.
        std::snprintf(text, sizeof text, " on %04lld-%02lld-%02lld", static_cast<long long>(schedule.date.year),
                      static_cast<long long>(schedule.date.month), static_cast<long long>(schedule.date.day));
        summary += text;
        break;
    }
    std::snprintf(text, sizeof text, " at %02lld:%02lld", static_cast<long long>(schedule.time.hour),
                  static_cast<long long>(schedule.time.minute));
    summary += text;
    if (!schedule.isEnabled) summary += ", off";
    return summary;
}

std::vector<std::string> launchReport(const LaunchSnapshot& snapshot) {
    std::vector<std::string> lines;
    lines.push_back("Dawnlet " + snapshot.version + " at " + snapshot.executablePath);
    lines.push_back(snapshot.systemName + ", " + snapshot.machineModel.value_or("unknown machine") + ", time zone " +
                    snapshot.zoneName);
    for (const InstalledCopy& copy : snapshot.installedCopies) {
        if (copy.path == snapshot.executablePath) continue;
        lines.push_back("Also installed: " + copy.path + " " + copy.version.value_or(""));
    }
    for (const RunningInstance& instance : snapshot.runningInstances) {
        if (instance.pid == snapshot.ownPid) continue;
        lines.push_back("Also running: " + instance.path.value_or("?") + ", pid " + std::to_string(instance.pid));
    }
    lines.push_back(std::string("Open at Login: ") + (snapshot.openAtLogin ? "on" : "off"));
    for (const ScreenInfo& screen : snapshot.screens) {
        lines.push_back("Screen " + (screen.name.empty() ? std::string("?") : screen.name) + ": " + wholeNumber(screen.width) + "\u00D7" +
                        wholeNumber(screen.height) + " at x " + wholeNumber(screen.x));
    }
    lines.push_back("Show Menu Item: " + orDefault(snapshot.showMenu) + ", countdown from " +
                    orDefault(snapshot.countdownStart) + " to " + orDefault(snapshot.countdownEnd) +
                    " before wake up");
    // Every launch writes this report; a list of thousands would push the
    // whole history out of the log each time.
    const std::size_t listed = std::min(snapshot.schedules.size(), kReportedSchedules);
    for (std::size_t i = 0; i < listed; ++i) lines.push_back("Schedule: " + scheduleSummary(snapshot.schedules[i]));
    // With 20000 schedules, listed is 100 and the line says 19900; with exactly 100 there is no
    // such line.
    if (listed < snapshot.schedules.size()) {
        lines.push_back("... and " + std::to_string(snapshot.schedules.size() - listed) + " more");
    }

    std::vector<std::pair<std::string, std::string>> keys;
    std::copy_if(snapshot.storedEntries.begin(), snapshot.storedEntries.end(), std::back_inserter(keys),
                 [](const auto& entry) { return isStatusItemKey(entry.first); });
    // Stable, so entries with equal keys keep their stored order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : keys) lines.push_back(key + " = " + value);
    return lines;
}

std::string menuBarItemStatus(const std::optional<std::string>& autosaveName, bool visible,
                              std::string_view positionText, const std::optional<std::string>& loggedSummary) {
    return "The item " + autosaveName.value_or("unnamed") + " is " +
           (visible ? std::string(positionText) : std::string("hidden")) + ". Show Menu Item: " +
           loggedSummary.value_or("not checked yet");
}

}  // namespace dawnlet
