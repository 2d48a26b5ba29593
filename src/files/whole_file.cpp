/*
 * Reads files whole and replaces them through a temporary copy. A replacement settles links first,
 * then checks the target and takes over its permissions, makes missing folders, writes and syncs
 * the copy beside the target, renames it over and syncs the folder. The order matters: the data
 * must be on disk before the rename, and the copy must share the target's folder because rename
 * works only within one file system. A process killed before the rename leaves its copy behind,
 * which removeUnfinishedCopies finds by name and age.
 */
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <variant>

#include "files/owned_fd.h"
#include "files/private_folders.h"

namespace dawnlet {

std::string failureText(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::generic_category().message(error);
}

namespace {

constexpr const char* kLinkRefused = "a symbolic link, not ours; left alone";
constexpr const char* kNotRegular = "not a regular file; left alone";

// The file a chain of links ends at, or the errno of the failure (ELOOP for
// a chain too long to be anything but a loop).
std::variant<std::filesystem::path, int> linkTarget(std::filesystem::path file) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A missing name is an answer too, so that a link to a file not yet made gets that file
        // made.
        if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? std::variant<std::filesystem::path, int>(file)
                                                                       : std::variant<std::filesystem::path, int>(errno);
        if (!S_ISLNK(info.st_mode)) return file;
        std::array<char, 4096> target{};
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size() - 1);
        if (length < 0) return errno;
        const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
        // A relative target counts from the link's own folder: /home/u/a.conf linking to
        // dots/a.conf goes on at /home/u/dots/a.conf.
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
    // "Backup" falls here as a capitalised word, "old123" on the next line for want of an
    // upper-case letter, while "Ab12Cd" passes. front() needs a tail that isn't empty, which the
    // caller's length check ensures.
    const bool word = upper(tail.front()) && std::all_of(tail.begin() + 1, tail.end(), lower);
    return !word && std::any_of(tail.begin(), tail.end(), lower) && std::any_of(tail.begin(), tail.end(), upper);
}

}  // namespace

OwnFileContent readOwnFile(const std::filesystem::path& file, LinkPolicy links, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer that never comes.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == LinkPolicy::refuse ? O_NOFOLLOW : 0);
    OwnedFd fd(::open(file.c_str(), flags));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT) return {};
        struct stat info {};
        // ELOOP also comes from a loop of links among the folders above, so lstat confirms that
        // the name itself is a link.
        if (error == ELOOP && links == LinkPolicy::refuse && ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return {.bytes = std::nullopt, .failure = file.string() + ": " + kLinkRefused};
        }
        return {.bytes = std::nullopt, .failure = failureText(file, error)};
    }
    struct stat info {};
    // Asked of the open descriptor, not the name, so that the file checked is the one read even if
    // the name changes hands meanwhile.
    if (::fstat(fd.get(), &info) != 0) return {.bytes = std::nullopt, .failure = failureText(file, errno)};
    if (!S_ISREG(info.st_mode)) return {.bytes = std::nullopt, .failure = file.string() + ": " + kNotRegular};
    std::string bytes;
    if (const int error = readUpTo(fd.get(), limit, bytes); error != 0) {
        return {.bytes = std::nullopt, .failure = failureText(file, error)};
    }
    return {.bytes = std::move(bytes), .failure = {}};
}

std::variant<std::filesystem::path, FileFailure> writeNewFile(std::string pattern, std::string_view bytes,
                                                              mode_t mode) {
    // mkostemp writes the chosen name into pattern itself, which from here on names the new file.
    OwnedFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) return FileFailure{std::filesystem::path(pattern).parent_path(), errno};
    // Sets the mode exactly, whatever the umask, and before any content is in the file.
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = writeAll(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // Closes after a failed step too, but the earlier error is the one kept.
    if (const int closeError = fd.close(); error == 0) error = closeError;
    if (error != 0) {
        static_cast<void>(::unlink(pattern.c_str()));
        return FileFailure{std::move(pattern), error};
    }
    return std::filesystem::path(std::move(pattern));
}

std::optional<std::string> replaceFileWhole(const std::filesystem::path& file, std::string_view bytes,
                                            LinkPolicy links) {
    std::filesystem::path target = file;
    if (links == LinkPolicy::follow) {
        auto resolved = linkTarget(file);
        if (const int* error = std::get_if<int>(&resolved)) return failureText(file, *error);
        target = std::get<std::filesystem::path>(std::move(resolved));
    }
    mode_t mode = 0600;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return target.string() + ": " + kLinkRefused;
        if (!S_ISREG(info.st_mode)) return target.string() + ": " + kNotRegular;
        // Permission bits with set-user-ID, set-group-ID and sticky, without the file type:
        // 0100644 gives 0644.
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failureText(target, errno);
    }

    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        if (const int error = createPrivateFolders(folder); error != 0) return failureText(folder, error);
    }
    auto written = writeNewFile(target.string() + ".XXXXXX", bytes, mode);
    if (const FileFailure* failure = std::get_if<FileFailure>(&written)) return failure->text();
    const std::filesystem::path& temporary = std::get<std::filesystem::path>(written);
    // The name changes over in one step, so a reader opening it gets the old file or the new one,
    // never a mix.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, as unlink may change errno.
        const int error = errno;
        static_cast<void>(::unlink(temporary.c_str()));
        return failureText(temporary, error);
    }
    // The new content is in place; what is left is making its name last.
    if (const int error = syncFolder(folder); error != 0) return failureText(folder.empty() ? "." : folder, error);
    return std::nullopt;
}

bool lainLongEnough(const struct stat& info) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto since = [](const timespec& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    const auto age = since(now) - since(info.st_mtim);
    // With a limit of 60 seconds, a copy dated 75 seconds ago or 75 seconds ahead counts as left
    // behind; one 20 seconds off either way doesn't.
    return age >= kLeftoverAge || age <= -kLeftoverAge;
}

int removeUnfinishedCopies(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string prefix = file.filename().string() + ".";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // For Dawnlet.conf the prefix has 13 characters, so only names of 19 go on.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!looksRandom(name.substr(prefix.size()))) continue;
        struct stat info {};
        // dirfd ties check and removal to the folder that was opened, even if its path is renamed
        // meanwhile. Without AT_SYMLINK_NOFOLLOW a link to a regular file would pass as one.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            !lainLongEnough(info)) {
            continue;
        }
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace dawnlet
