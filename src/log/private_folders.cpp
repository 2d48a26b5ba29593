/*
 * Creates a folder and its missing ancestors, outermost first, and reports a failure as an errno
 * value.
 */
#include "log/private_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace dawnlet {

int createPrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return 0;
    if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
        if (const int parentError = createPrivateFolders(parent); parentError != 0) return parentError;
    }
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return std::filesystem::is_directory(folder, error) ? 0 : ENOTDIR;
}

}  // namespace dawnlet
