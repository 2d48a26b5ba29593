/*
 * Makes missing folders from the outermost inwards and flushes a folder's entries to disk, both
 * answering 0 or an errno; replaceFileWhole uses the first before it writes and the second after
 * its rename.
 */
#include "files/private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/owned_fd.h"

namespace dawnlet {

int createPrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return 0;
    if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
        if (const int parentError = createPrivateFolders(parent); parentError != 0) return parentError;
    }
    // EEXIST is no failure yet: another process may have made the folder meanwhile, and the check
    // below gives ENOTDIR when it is something else.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return std::filesystem::is_directory(folder, error) ? 0 : ENOTDIR;
}

int syncFolder(const std::filesystem::path& folder) {
    const OwnedFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    // File systems that cannot sync a folder say EINVAL.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace dawnlet
