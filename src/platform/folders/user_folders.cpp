/*
 * Works out where the program's files live from environment variables and the password database.
 * Values flow from environmentValue and homeFolder through xdgBaseFolder, and child then appends
 * each name, passing an empty path on as empty. Nothing is cached, so each call reads the
 * environment again. privateRuntimeFolder takes a route of its own, ending in isPrivateFolder, and
 * is the one function here that creates something on disk.
 */
#include "platform/folders/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace dawnlet {
namespace {

bool isAbsolute(const std::optional<std::string>& path) {
    return path && !path->empty() && path->front() == '/';
}

// `name` inside `folder`; nothing inside no folder (no home at all).
std::filesystem::path child(const std::filesystem::path& folder, std::string_view name) {
    // Joining a name to an empty path would give the relative path "Dawnlet", which would resolve
    // against the working directory.
    return folder.empty() ? folder : folder / name;
}

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> homeFolder() {
    if (auto home = environmentValue("HOME"); isAbsolute(home)) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. An
    // entry too big for the buffer is an error and counts as no home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    // pw_dir points into `buffer`, so the text is copied out before the buffer goes.
    return std::string(found->pw_dir);
}

std::filesystem::path xdgBaseFolder(const std::optional<std::string>& variable,
                                    const std::optional<std::string>& home, std::string_view fallbackUnderHome) {
    if (isAbsolute(variable)) return *variable;
    if (isAbsolute(home)) return std::filesystem::path(*home) / fallbackUnderHome;
    return {};
}

namespace {

std::filesystem::path configHome() {
    return xdgBaseFolder(environmentValue("XDG_CONFIG_HOME"), homeFolder(), ".config");
}

// Takes the values as arguments so that stateFolder and logFilePathFor share one rule.
std::filesystem::path stateFolderFor(const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home) {
    return child(xdgBaseFolder(xdgStateHome, home, ".local/state"), "Dawnlet");
}

}  // namespace

std::filesystem::path configFolder() {
    return child(configHome(), "Dawnlet");
}

std::filesystem::path settingsFilePath() {
    return child(configFolder(), "Dawnlet.conf");
}

std::filesystem::path stateFolder() {
    return stateFolderFor(environmentValue("XDG_STATE_HOME"), homeFolder());
}

std::filesystem::path windowStateFilePath() {
    return child(stateFolder(), "windows.conf");
}

std::filesystem::path logFilePathFor(const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home) {
    return child(stateFolderFor(xdgStateHome, home), "Dawnlet.log");
}

std::filesystem::path logFilePath() {
    return child(stateFolder(), "Dawnlet.log");
}

std::filesystem::path reminderStateFilePath() {
    return child(stateFolder(), "reminder.conf");
}

std::filesystem::path autostartFolder() {
    return child(configHome(), "autostart");
}

bool isPrivateFolder(const std::filesystem::path& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link to a directory fails S_ISDIR. Mode 0700 passes, as
    // 0700 & 077 is 0; 0750 leaves 050 and fails.
    if (::lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> privateRuntimeFolder() {
    if (const auto runtime = environmentValue("XDG_RUNTIME_DIR"); isAbsolute(runtime) && isPrivateFolder(*runtime)) {
        return std::filesystem::path(*runtime);
    }
    std::optional<std::string> base = environmentValue("TMPDIR");
    // Only an unset, empty or relative TMPDIR falls back to /tmp; an absolute one that does not
    // exist makes mkdir fail, and nothing is returned.
    if (!isAbsolute(base)) base = "/tmp";
    const std::filesystem::path folder = std::filesystem::path(*base) / ("dawnlet-" + std::to_string(::getuid()));
    // mkdir refuses to follow a link planted under our name, and the check
    // after it refuses a folder someone else made first.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    // EEXIST gets this far, so a folder from an earlier run is used again if it still passes.
    if (!isPrivateFolder(folder)) return std::nullopt;
    return folder;
}

}  // namespace dawnlet
