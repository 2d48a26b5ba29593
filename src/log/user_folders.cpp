/*
 * Works out where the user's settings and state live, and can create those folders. The path
 * functions pass an environment variable and the home folder to xdgBaseFolder, then append the
 * program's own names. An empty path means no base was found and is handed on unchanged. Nothing
 * is cached, so each call looks at the environment again.
 */
#include "log/user_folders.h"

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

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> homeFolder() {
    if (auto home = environmentValue("HOME"); isAbsolute(home)) return home;
    // Holds the strings that entry points to, so it must outlive the copy made in the last line.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return value of 0 with found null, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::filesystem::path xdgBaseFolder(const std::optional<std::string>& variable,
                                    const std::optional<std::string>& home, std::string_view fallbackUnderHome) {
    if (isAbsolute(variable)) return *variable;
    if (isAbsolute(home)) return std::filesystem::path(*home) / fallbackUnderHome;
    return {};
}

std::filesystem::path configFolder() {
    const std::filesystem::path base = xdgBaseFolder(environmentValue("XDG_CONFIG_HOME"), homeFolder(), ".config");
    // Appending to an empty base would give the relative path "Dawnlet", which depends on the
    // working directory.
    return base.empty() ? base : base / "Dawnlet";
}

std::filesystem::path settingsFilePath() {
    const std::filesystem::path folder = configFolder();
    return folder.empty() ? folder : folder / "Dawnlet.conf";
}

std::filesystem::path stateFolder() {
    const std::filesystem::path base = xdgBaseFolder(environmentValue("XDG_STATE_HOME"), homeFolder(), ".local/state");
    return base.empty() ? base : base / "Dawnlet";
}

std::filesystem::path windowStateFilePath() {
    const std::filesystem::path folder = stateFolder();
    return folder.empty() ? folder : folder / "windows.conf";
}

int createPrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return 0;
    // Stops at "/", which is its own parent, and at a bare relative name.
    if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
        if (const int parentError = createPrivateFolders(parent); parentError != 0) return parentError;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return std::filesystem::is_directory(folder, error) ? 0 : ENOTDIR;
}

}  // namespace dawnlet
