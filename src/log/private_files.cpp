/*
 * Reads and replaces whole files so that a reader finds either the old content or the new.
 * replaceFileWhole settles the link question, makes the folder, fills a temporary file beside the
 * target, syncs it and renames it over the target; removeUnfinishedCopies later clears temporaries
 * that a killed run left. readOwnFile applies the same link policy and accepts regular files only.
 * The low-level steps hand back errno values, which the public read and replace functions turn
 * into text, and OwnedFd closes descriptors on every return path.
 */
#include "log/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <variant>

namespace dawnlet {

// Recurses up to the nearest existing folder, then creates downwards: with only /a present, /a/b/c
// makes /a/b first. Folders that already exist keep their permissions.
int createPrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return 0;
    // The parent of "/" is "/" itself and a bare relative name has an empty parent; both must end
    // the recursion.
    if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
        if (const int parentError = createPrivateFolders(parent); parentError != 0) return parentError;
    }
    // Another process may create the folder after the check above, so EEXIST is no failure yet;
    // the last line decides whether it is a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return std::filesystem::is_directory(folder, error) ? 0 : ENOTDIR;
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // If write takes 4 of 10 bytes, the next round offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void syncFolder(const std::filesystem::path& folder) {
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        static_cast<void>(::fsync(fd));
        static_cast<void>(::close(fd));
    }
}

std::string failureText(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::generic_category().message(error);
}

// An error from closing is lost here, so whoever needs it calls close() first, as replaceFileWhole
// does.
OwnedFd::~OwnedFd() {
    static_cast<void>(close());
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    // Without this check a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        static_cast<void>(close());
        fd_ = other.release();
    }
    return *this;
}

// The caller must close the result; this object is then empty and its destructor does nothing.
int OwnedFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int OwnedFd::close() {
    if (fd_ < 0) return 0;
    const int fd = release();
    // Linux frees the descriptor even when close is interrupted, so it is
    // never closed twice.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

namespace {

constexpr const char* kLinkRefused = "a symbolic link, not ours; left alone";
constexpr const char* kNotRegular = "not a regular file; left alone";

// The file a chain of links ends at, or the errno of the failure (ELOOP for
// a chain too long to be anything but a loop).
std::variant<std::filesystem::path, int> linkTarget(std::filesystem::path file) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A missing file is a valid end of the chain: a link to a file not yet there yields that
        // file's path, and replaceFileWhole creates it.
        if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? std::variant<std::filesystem::path, int>(file)
                                                                       : std::variant<std::filesystem::path, int>(errno);
        if (!S_ISLNK(info.st_mode)) return file;
        std::array<char, 4096> target{};
        // readlink adds no terminating zero, so the path is built from the returned length.
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size() - 1);
        if (length < 0) return errno;
        const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
        // A relative target counts from the folder of the link, not from the working directory:
        // /h/a.conf pointing to dots/b.conf leads to /h/dots/b.conf.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return ELOOP;
}

// Whether six characters after "<file>." look like what mkstemp picks rather
// than a name a person gave a copy of their own ("backup", "Backup",
// "old123"): letters and digits with both cases in them, not a capitalised
// word. About one random name in twelve has no mix of cases and stays.
bool looksRandom(std::string_view tail) {
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(tail.begin(), tail.end(), [&](char c) { return lower(c) || upper(c) || digit(c); })) return false;
    // "Backup" is a word and is rejected; "Ab12Cd" is not, because of its digits, and passes with
    // both cases present. The tail must not be empty, which the length check in
    // removeUnfinishedCopies ensures.
    const bool word = upper(tail.front()) && std::all_of(tail.begin() + 1, tail.end(), lower);
    return !word && std::any_of(tail.begin(), tail.end(), lower) && std::any_of(tail.begin(), tail.end(), upper);
}

}  // namespace

// There are three outcomes: bytes set, possibly to an empty string for an empty file; both members
// empty when the file is missing; or only failure set.
OwnFileContent readOwnFile(const std::filesystem::path& file, LinkPolicy links) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer that never comes.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == LinkPolicy::refuse ? O_NOFOLLOW : 0);
    OwnedFd fd(::open(file.c_str(), flags));
    if (!fd.valid()) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        if (error == ENOENT) return {};
        struct stat info {};
        // ELOOP can also come from looping links in the folder part of the path, so lstat confirms
        // that the file itself is the link.
        if (error == ELOOP && links == LinkPolicy::refuse && ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return {.bytes = std::nullopt, .failure = file.string() + ": " + kLinkRefused};
        }
        return {.bytes = std::nullopt, .failure = failureText(file, error)};
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the name is given to another file meanwhile.
    if (::fstat(fd.get(), &info) != 0) return {.bytes = std::nullopt, .failure = failureText(file, errno)};
    if (!S_ISREG(info.st_mode)) return {.bytes = std::nullopt, .failure = file.string() + ": " + kNotRegular};
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return {.bytes = std::nullopt, .failure = failureText(file, errno)};
        }
        if (got == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return {.bytes = std::move(bytes), .failure = {}};
}

std::optional<std::string> replaceFileWhole(const std::filesystem::path& file, std::string_view bytes,
                                            LinkPolicy links) {
    std::filesystem::path target = file;
    if (links == LinkPolicy::follow) {
        // Resolved first because rename replaces a link itself; aiming at the final target keeps
        // the link in place.
        auto resolved = linkTarget(file);
        if (const int* error = std::get_if<int>(&resolved)) return failureText(file, *error);
        target = std::get<std::filesystem::path>(std::move(resolved));
    }
    mode_t mode = 0600;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return target.string() + ": " + kLinkRefused;
        if (!S_ISREG(info.st_mode)) return target.string() + ": " + kNotRegular;
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failureText(target, errno);
    }

    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        if (const int error = createPrivateFolders(folder); error != 0) return failureText(folder, error);
    }
    // Has to be in the target's folder, since rename cannot move a file between file systems.
    std::string temporary = target.string() + ".XXXXXX";
    // mkostemp writes the chosen name into the string, so temporary names the real file for the
    // rename and unlink below.
    OwnedFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return failureText(folder, errno);
    // From here error keeps the first failure and each later step runs only while it is 0, apart
    // from the close, which is always done. fchmod ignores the umask, so a replaced file gets its
    // exact old mode.
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = writeAll(fd.get(), bytes);
    // Must come before the rename, or a power cut could leave the final name on a file whose data
    // never reached the disk.
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (const int closeError = fd.close(); error == 0) error = closeError;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        static_cast<void>(::unlink(temporary.c_str()));
        return failureText(temporary, error);
    }
    // The new content is in place; what is left is making its name last.
    OwnedFd folderFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return failureText(folder, errno);
    // File systems that cannot sync a folder say EINVAL; their renames are
    // as lasting as they get.
    if (::fsync(folderFd.get()) != 0 && errno != EINVAL) return failureText(folder, errno);
    return std::nullopt;
}

// Call this only while no replaceFileWhole is running for the same file: its temporary has the
// same kind of name and would be deleted before the rename.
int removeUnfinishedCopies(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string prefix = file.filename().string() + ".";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // For "Dawnlet.conf" the prefix has 13 characters, so only names of 19 can match.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!looksRandom(name.substr(prefix.size()))) continue;
        struct stat info {};
        // Both calls go through the listed folder's descriptor, so they act on that folder even if
        // its path changes. Links are not followed and so never count as regular files.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace dawnlet
