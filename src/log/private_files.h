#pragma once

#include <filesystem>
#include <optional>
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

// An open file descriptor that is closed exactly once.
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

// What a link in the place of a file of ours means: the settings file may be
// a link into a folder of dotfiles, which is read and written through; the
// state files are never linked by anyone, so a link there is refused.
enum class LinkPolicy { follow, refuse };

// A file of ours as read: its bytes, nothing when there is no such file, or
// why it was not read ("/home/u/.config/Dawnlet/Dawnlet.conf: not a regular
// file; left alone").
struct OwnFileContent {
    std::optional<std::string> bytes;
    std::string failure;
};

// Reads `file` whole without ever blocking: a FIFO, device or folder in its
// place is refused rather than opened for reading, and so is a link when
// `links` refuses them.
[[nodiscard]] OwnFileContent readOwnFile(const std::filesystem::path& file, LinkPolicy links);

// Puts `bytes` in the place of `file` whole or not at all: written to
// "<file>.XXXXXX" beside it, flushed to disk, moved over `file` and the
// folder synced, every step checked. On any failure the temporary copy is
// removed and `file` keeps its old content, and the answer says why:
//   "/home/u/.config/Dawnlet/Dawnlet.conf.Ab12Cd: No space left on device".
// Nothing is written over anything but a regular file (a link is followed
// to its target or refused, as `links` says); a new file is private (0600),
// a replaced one keeps its permissions; missing folders are made (0700).
[[nodiscard]] std::optional<std::string> replaceFileWhole(const std::filesystem::path& file, std::string_view bytes,
                                                          LinkPolicy links);

// Removes what replaceFileWhole (or an earlier writer with the same
// "<file>.XXXXXX" naming) left behind when it was killed mid-write: regular
// files in `file`'s folder named as `file` plus a dot and six random letters
// and digits ("Dawnlet.conf.Ab12Cd", not "Dawnlet.conf.backup"). Gives how
// many were removed.
int removeUnfinishedCopies(const std::filesystem::path& file);

}  // namespace dawnlet
