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

// Like create_directories, but new folders are private (0700), as the XDG
// rules ask for a missing base folder. Gives 0 or the errno of the failure;
// ENOTDIR when something other than a folder is in the way.
[[nodiscard]] int createPrivateFolders(const std::filesystem::path& folder);

// Every file of ours, found through the one home lookup above, so that the
// programs agree on them even when HOME is unset. Each is empty when there
// is no home at all.
// $XDG_CONFIG_HOME/Dawnlet (default ~/.config/Dawnlet): the settings file and
// what is kept beside it.
[[nodiscard]] std::filesystem::path configFolder();
// configFolder() / "Dawnlet.conf", the settings.
[[nodiscard]] std::filesystem::path settingsFilePath();
// $XDG_STATE_HOME/Dawnlet (default ~/.local/state/Dawnlet): the log and the
// state of windows, which the user never edits.
[[nodiscard]] std::filesystem::path stateFolder();
// stateFolder() / "windows.conf": where the settings window keeps its frame.
[[nodiscard]] std::filesystem::path windowStateFilePath();

}  // namespace dawnlet
