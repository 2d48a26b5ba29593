#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// The variable as this process has it, or nothing when it is unset.
[[nodiscard]] std::optional<std::string> environmentValue(const char* name);

// The user's home: $HOME when it is an absolute path, else the home folder of
// the password database; nothing when neither gives one.
[[nodiscard]] std::optional<std::string> homeFolder();

// An XDG base folder as the base-directory rules read it: the variable's
// value when it is an absolute path (unset, empty and relative values are
// ignored), else `fallbackUnderHome` inside the home folder, else empty.
// ("/x/state", _, _) gives "/x/state"; ("relative", "/home/u", ".local/state")
// gives "/home/u/.local/state".
[[nodiscard]] std::filesystem::path xdgBaseFolder(const std::optional<std::string>& variable,
                                                  const std::optional<std::string>& home,
                                                  std::string_view fallbackUnderHome);

// Every folder and file of ours, found through the one home lookup above, so
// that the programs and the log agree on them even when HOME is unset. Each is empty when there
// is no home at all.
// $XDG_CONFIG_HOME/Dawnlet (default ~/.config/Dawnlet): the settings file and
// what is kept beside it.
[[nodiscard]] std::filesystem::path configFolder();
// configFolder() / "Dawnlet.conf", the settings.
[[nodiscard]] std::filesystem::path settingsFilePath();
// $XDG_STATE_HOME/Dawnlet (default ~/.local/state/Dawnlet): the log, the
// state of windows and of the reminder, which the user never edits.
[[nodiscard]] std::filesystem::path stateFolder();
// stateFolder() / "windows.conf": where the settings window keeps its frame.
[[nodiscard]] std::filesystem::path windowStateFilePath();
// stateFolder() / "Dawnlet.log", which main hands to the log.
[[nodiscard]] std::filesystem::path logFilePath();
// The same for given XDG_STATE_HOME and HOME values: ("/x/state", _) gives
// "/x/state/Dawnlet/Dawnlet.log"; (unset, "/home/u") gives
// "/home/u/.local/state/Dawnlet/Dawnlet.log"; no absolute home gives "".
[[nodiscard]] std::filesystem::path logFilePathFor(const std::optional<std::string>& xdgStateHome,
                                                   const std::optional<std::string>& home);
// stateFolder() / "reminder.conf": which wake-up the last wind-down
// reminder went out for, so that a restart does not repeat it.
[[nodiscard]] std::filesystem::path reminderStateFilePath();
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart): where the
// desktop's session looks for what to start at login.
[[nodiscard]] std::filesystem::path autostartFolder();

// The folder for this user's private runtime files: $XDG_RUNTIME_DIR when it
// is an absolute path to a directory of ours that nobody else can enter;
// otherwise "dawnlet-<uid>" in $TMPDIR (or /tmp), created 0700 when missing.
// Nothing when no such folder can be had, e.g. when "/tmp/dawnlet-1000" is a
// symbolic link or belongs to someone else.
[[nodiscard]] std::optional<std::filesystem::path> privateRuntimeFolder();

// Whether `path` is a real directory (not a link) owned by this user and
// closed to group and others.
[[nodiscard]] bool isPrivateFolder(const std::filesystem::path& path);

}  // namespace dawnlet
