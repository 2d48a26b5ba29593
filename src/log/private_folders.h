#pragma once

#include <filesystem>

namespace dawnlet {

// Like create_directories, but new folders are private (0700), as the XDG
// rules ask for a missing base folder; the log, the autostart entry and the
// kept schedule list all create theirs through it. Gives 0 or the errno of
// the failure; ENOTDIR when something other than a folder is in the way.
[[nodiscard]] int createPrivateFolders(const std::filesystem::path& folder);

}  // namespace dawnlet
