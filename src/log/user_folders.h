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

}  // namespace dawnlet
