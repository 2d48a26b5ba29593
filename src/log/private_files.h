#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dawnlet {

// The few steps every file of ours is written with: the log, the autostart
// entry and the kept schedule list.

// Like create_directories, but new folders are private (0700), as the XDG
// rules ask for a missing base folder. Gives 0 or the errno of the failure;
// ENOTDIR when something other than a folder is in the way.
[[nodiscard]] int createPrivateFolders(const std::filesystem::path& folder);

// Writes all of `bytes` to `fd`, going on after short writes and
// interruptions. Gives 0 or the errno of the failure.
[[nodiscard]] int writeAll(int fd, std::string_view bytes);

// Makes a rename or a new name in `folder` survive a power cut; best effort,
// as the file itself is already whole.
void syncFolder(const std::filesystem::path& folder);

// A failure as the user reads it: "/home/u/.local/state/Dawnlet: Not a directory".
[[nodiscard]] std::string failureText(const std::filesystem::path& path, int error);

}  // namespace dawnlet
