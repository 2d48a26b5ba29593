#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "log/launch_report.h"
#include "platform/desktop/login_item.h"
#include "platform/store/settings_store.h"

namespace dawnlet {

// Gathers what the launch report shows, at the moment of the call: this
// executable (/proc/self/exe), os-release, the DMI product name, the current
// zone, other copies of this executable on PATH and in the usual install
// folders (their versions read from their bytes; they are never run), other
// running processes of this user with the same executable name, the login
// item, the screens of the running QGuiApplication (none without one), and
// the stored settings, schedules and status-item keys. Writes nothing.
[[nodiscard]] LaunchSnapshot gatherLaunchSnapshot(const SettingsStore& store, const LoginItemService& loginItem);

// The pieces, with their sources passed in so tests can point them elsewhere.

// The most read of a system file the report quotes (os-release, the DMI
// product name, a process's command name), each a few hundred bytes at most:
// whatever stands in their place costs no more memory than this.
inline constexpr std::size_t kSystemFileLimit = 65536;

// PRETTY_NAME of an os-release text (quotes and escapes undone); nothing when
// the text has none.
[[nodiscard]] std::optional<std::string> osReleasePrettyName(std::string_view osReleaseText);
// From /etc/os-release, else /usr/lib/os-release; "Linux" when neither names it.
[[nodiscard]] std::string systemName(const std::vector<std::filesystem::path>& osReleaseFiles = {
                                         "/etc/os-release", "/usr/lib/os-release"});
// The first line of the DMI product name, trimmed; nothing when unreadable or blank.
[[nodiscard]] std::optional<std::string> machineModel(
    const std::filesystem::path& productNameFile = "/sys/class/dmi/id/product_name");

// The folders searched for other copies: the absolute entries of `pathVariable`
// (a PATH value) in order, then /usr/local/bin, /usr/bin, /opt/dawnlet/bin and
// `home`/.local/bin (when `home` is absolute), without repeats.
[[nodiscard]] std::vector<std::filesystem::path> copySearchFolders(const std::optional<std::string>& pathVariable,
                                                                   const std::optional<std::string>& home);
// Executable regular files named `executableName` in those folders, each
// reported once under its real path, in search order; their versions are
// read with `readVersionMarker`. The caller's own copy is not removed here.
[[nodiscard]] std::vector<InstalledCopy> findInstalledCopies(std::string_view executableName,
                                                             const std::vector<std::filesystem::path>& folders);
// The version text of the first marker in the file, reading it in chunks;
// nothing when the file can't be read or holds none. Never runs the file.
[[nodiscard]] std::optional<std::string> readVersionMarker(const std::filesystem::path& file);

// Processes of user `uid` under `procRoot` whose executable is named
// `executableName`, in pid order. A process whose executable link can't be
// read is matched by its command name (the first 15 bytes of the name) and
// gets no path.
[[nodiscard]] std::vector<RunningInstance> findRunningInstances(std::string_view executableName, uid_t uid,
                                                                const std::filesystem::path& procRoot = "/proc");

// The screens of the running QGuiApplication, in its order; empty without one.
[[nodiscard]] std::vector<ScreenInfo> currentScreens();

}  // namespace dawnlet
