/*
 * Owns a file descriptor and closes it once, and moves whole runs of bytes through plain
 * descriptors. Failures come back as errno values, with 0 for success.
 */
#include "files/owned_fd.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace dawnlet {

OwnedFd::~OwnedFd() {
    // An error from closing is lost here; a caller that needs it calls close() first.
    static_cast<void>(close());
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    // Without this check, a self-move would close the very descriptor it should keep.
    if (this != &other) {
        static_cast<void>(close());
        fd_ = other.release();
    }
    return *this;
}

int OwnedFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int OwnedFd::close() {
    if (fd_ < 0) return 0;
    // The member is already -1 when ::close runs, so the destructor does not try again after an
    // error.
    const int fd = release();
    // Linux frees the descriptor even when close is interrupted, so it is
    // never closed twice.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Appends to `into` without clearing it, and bytes read before an error stay there.
int readUpTo(int fd, std::size_t limit, std::string& into) {
    std::array<char, 65536> buffer{};
    while (limit > 0) {
        const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), limit));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        into.append(buffer.data(), static_cast<std::size_t>(got));
        limit -= static_cast<std::size_t>(got);
    }
    return 0;
}

}  // namespace dawnlet
