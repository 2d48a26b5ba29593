#pragma once

#include <filesystem>

namespace dawnlet {

// Like create_directories, but new folders are private (0700), as the XDG
// rules ask for a missing base folder. Gives 0 or the errno of the failure;
// ENOTDIR when something other than a folder is in the way.
[[nodiscard]] int createPrivateFolders(const std::filesystem::path& folder);

// Makes a rename or a new name in `folder` survive a power cut. Gives 0 or
// the errno of the failure; a file system that cannot sync a folder counts
// as done, its renames being as lasting as they get. Callers whose file is
// already whole may take this as best effort.
[[nodiscard]] int syncFolder(const std::filesystem::path& folder);

}  // namespace dawnlet
