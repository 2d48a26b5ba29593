#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dawnlet {

// An open file descriptor that is closed exactly once: when it goes, when
// another is moved into it, or at close().
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd();
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    [[nodiscard]] int release();
    // Closes now: 0 or the errno, as some file systems report a failed write
    // only here.
    [[nodiscard]] int close();

private:
    int fd_ = -1;
};

// Writes all of `bytes` to `fd`, going on after short writes and
// interruptions. Gives 0 or the errno of the failure.
[[nodiscard]] int writeAll(int fd, std::string_view bytes);

// Appends to `into` what `fd` holds from where it stands to its end, or its
// next `limit` bytes when there are more (the rest is left unread), going on
// after short reads and interruptions. Gives 0 or the errno of the failure,
// `into` then holding what came before it. Reading a 10 MB file with a limit
// of 65536 gives its first 65536 bytes.
[[nodiscard]] int readUpTo(int fd, std::size_t limit, std::string& into);

}  // namespace dawnlet
