#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace dawnlet::testing {

// Mounts a tmpfs of `bytes` over `folder` for the calling process alone, so
// that a write there meets a disk that is really full (ENOSPC part way
// through a write), not a file-size limit. Meant for a child process a test
// forks: the mount lives in a mount namespace of the child's own and is gone
// with it, so the parent never sees it. Where the test does not run as root
// it enters a user namespace first. False when the system allows neither
// (user namespaces switched off, a seccomp filter): the test then skips and
// the file-size limit tests stand in.
[[nodiscard]] inline bool mountPrivateTmpfs(const std::filesystem::path& folder, std::size_t bytes) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        const auto writeProc = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return written;
        };
        // The kernel refuses a gid map until setgroups is denied; a missing
        // setgroups file (old kernels) is no reason to give up.
        static_cast<void>(writeProc("/proc/self/setgroups", "deny"));
        if (!writeProc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeProc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    // Without this a shared root would carry the mount back to the host.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace dawnlet::testing
