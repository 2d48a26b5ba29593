#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dawnlet {

// How files of ours are read and written whole: the settings and state
// files, the log, the autostart entry and the kept schedule list, and the
// small system files the launch report quotes.

// A failure as the user reads it: "/home/u/.local/state/Dawnlet: Not a directory".
[[nodiscard]] std::string failureText(const std::filesystem::path& path, int error);

// What a link in the place of a file of ours means: the settings file may be
// a link into a folder of dotfiles, which is read and written through; the
// state files are never linked by anyone, so a link there is refused.
enum class LinkPolicy { follow, refuse };

// A file as read: its bytes, nothing when there is no such file, or why it
// was not read ("/home/u/.config/Dawnlet/Dawnlet.conf: not a regular file;
// left alone").
struct OwnFileContent {
    std::optional<std::string> bytes;
    std::string failure;
};

// No limit on what readOwnFile reads.
inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max();

// Reads `file` from its start to its end, or its first `limit` bytes when it
// is longer, without ever blocking: a FIFO, device or folder in its place is
// refused rather than opened for reading, and so is a link when `links`
// refuses them.
[[nodiscard]] OwnFileContent readOwnFile(const std::filesystem::path& file, LinkPolicy links,
                                         std::size_t limit = kWholeFile);

// A failed step of writing a file: its errno and the file or folder it was
// about; text() gives it as failureText does.
struct FileFailure {
    std::filesystem::path path;
    int error = 0;
    [[nodiscard]] std::string text() const { return failureText(path, error); }
};

// Writes `bytes` to a new file named as `pattern` with its last six
// characters, "XXXXXX", made unique ("/home/u/.config/autostart/.a.desktop.XXXXXX"
// may give ".a.desktop.Ab12Cd"), with permissions `mode`, flushed to disk and
// closed, every step checked. Gives the new file, for the caller to move
// into its place, or the failure: about the folder when no file could be
// made, else about the new file, which is then removed again.
[[nodiscard]] std::variant<std::filesystem::path, FileFailure> writeNewFile(std::string pattern, std::string_view bytes,
                                                                            mode_t mode);

// Puts `bytes` in the place of `file` whole or not at all: written to
// "<file>.XXXXXX" beside it (writeNewFile), moved over `file` and the
// folder synced, every step checked. On any failure the temporary copy is
// removed and `file` keeps its old content, and the answer says why:
//   "/home/u/.config/Dawnlet/Dawnlet.conf.Ab12Cd: No space left on device".
// Nothing is written over anything but a regular file (a link is followed
// to its target or refused, as `links` says); a new file is private (0600),
// a replaced one keeps its permissions; missing folders are made (0700).
[[nodiscard]] std::optional<std::string> replaceFileWhole(const std::filesystem::path& file, std::string_view bytes,
                                                          LinkPolicy links);

// How long a temporary copy must have lain unchanged before it counts as
// left behind: a younger one may be another running copy's write in progress.
inline constexpr std::chrono::seconds kLeftoverAge{60};

// Whether the file `info` describes last changed kLeftoverAge or more from
// now, before or after: a clock set back must not keep a copy for ever.
[[nodiscard]] bool lainLongEnough(const struct stat& info);

// Removes what replaceFileWhole (or an earlier writer with the same
// "<file>.XXXXXX" naming) left behind when it was killed mid-write: regular
// files in `file`'s folder named as `file` plus a dot and six random letters
// and digits ("Dawnlet.conf.Ab12Cd", not "Dawnlet.conf.backup") that have
// lain long enough (lainLongEnough). Gives how many were removed.
int removeUnfinishedCopies(const std::filesystem::path& file);

}  // namespace dawnlet
