#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/schedule.h"

namespace dawnlet {

// Another executable of our name found on disk.
struct InstalledCopy {
    std::string path;
    // Its `versionText`, read from the file's embedded marker; nothing when
    // the file holds none that can be read.
    std::optional<std::string> version;
    friend bool operator==(const InstalledCopy&, const InstalledCopy&) = default;
};

// A running process of our executable's name.
struct RunningInstance {
    std::optional<std::string> path;  // nothing when its executable can't be read
    std::int32_t pid = 0;
    friend bool operator==(const RunningInstance&, const RunningInstance&) = default;
};

// A screen as the windowing system reports it, in device-independent pixels.
struct ScreenInfo {
    std::string name;
    double x = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// Everything the launch report shows, gathered by the platform layer
// (platform/desktop/launch_snapshot.h) so that the texts are built without it.
struct LaunchSnapshot {
    std::string version;         // `versionText` of the running build
    std::string executablePath;  // absolute path of the running executable
    std::string systemName;      // os-release PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"
    std::optional<std::string> machineModel;  // DMI product name; nothing when unreadable
    std::string zoneName;        // "Europe/Berlin", or "unnamed (the rules in /etc/localtime)"
    // Every copy found, possibly including the running one, in search order;
    // the report skips the one whose path equals `executablePath`.
    std::vector<InstalledCopy> installedCopies;
    // Every instance found, possibly including this process, in pid order;
    // the report skips the one whose pid equals `ownPid`.
    std::vector<RunningInstance> runningInstances;
    std::int32_t ownPid = 0;
    bool openAtLogin = false;
    std::vector<ScreenInfo> screens;
    // Raw stored texts; nothing where the key is unset.
    std::optional<std::string> showMenu;
    std::optional<std::string> countdownStart;
    std::optional<std::string> countdownEnd;
    std::vector<ScheduleParameters> schedules;  // decoded, in stored order
    // The whole settings domain as (key, plain text) pairs; the report keeps
    // only the status-item keys and sorts them itself.
    std::vector<std::pair<std::string, std::string>> storedEntries;
    friend bool operator==(const LaunchSnapshot&, const LaunchSnapshot&) = default;
};

// The environment report, one line each, in this order:
//   Dawnlet 0.1.0 (12) at /usr/bin/dawnlet
//   Debian GNU/Linux 12 (bookworm), ThinkPad X1 Carbon, time zone Europe/Berlin
//   Also installed: /usr/local/bin/dawnlet 0.0.9 (3)    (one per other copy)
//   Also running: /usr/local/bin/dawnlet, pid 4711      (one per other instance)
//   Open at Login: off
//   Screen eDP-1: 1920×1200 at x 0                      (one per screen)
//   Show Menu Item: default, countdown from default to default before wake up
//   Schedule: Daily at 07:30                            (one per schedule, the first 100)
//   ... and 19900 more                                  (only past 100 schedules)
//   NSStatusItem Preferred Position DawnletCountdown = 812   (one per status-item key)
// "unknown machine" stands for a missing model, "?" for a missing path, an
// unnamed screen and a screen measurement that is no finite whole number; an unreadable
// copy's line ends with the space after its path. Status-item keys are
// those beginning with "NSStatusItem" or "menuItemSavedPosition", in
// ascending byte order.
[[nodiscard]] std::vector<std::string> launchReport(const LaunchSnapshot& snapshot);
// How many schedules the report lists by name.
inline constexpr std::size_t kReportedSchedules = 100;

// "1.4 (27)"; "?" for a missing part: "? (?)".
[[nodiscard]] std::string versionText(const std::optional<std::string>& version,
                                      const std::optional<std::string>& buildNumber);
// The running build's, from the build's version and build number.
[[nodiscard]] std::string versionText();

// What each executable carries so that another copy's version can be read
// without running it: kVersionMarkerPrefix + versionText(), then a zero byte.
inline constexpr std::string_view kVersionMarkerPrefix = "DAWNLET-VERSION:";
// The running build's marker text, "DAWNLET-VERSION:0.1.0 (12)". Linking
// anything of this library keeps the marker in the executable.
[[nodiscard]] std::string_view versionMarker();
// The version text of the first well-formed marker in `bytes` ("0.1.0 (12)"),
// skipping bare prefixes; nothing when there is none.
[[nodiscard]] std::optional<std::string> findVersionMarker(std::string_view bytes);

// "Daily at 07:30", "Weekly on Mo We Fr at 06:45",
// "Once on 2024-05-01 at 09:00, off". A weekly schedule without days reads
// "Weekly on  at 07:30".
[[nodiscard]] std::string scheduleSummary(const ScheduleParameters& schedule);

// The menu-bar item's status line for the Show Log command:
// "The item DawnletCountdown is shown at x 812, width 40. Show Menu Item: Always, counting down".
// `autosaveName` nothing → "unnamed"; not visible → "hidden" in place of
// the position text; `loggedSummary` nothing → "not checked yet".
[[nodiscard]] std::string menuBarItemStatus(const std::optional<std::string>& autosaveName, bool visible,
                                            std::string_view positionText,
                                            const std::optional<std::string>& loggedSummary);

}  // namespace dawnlet
