#include "platform/login_item.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "build_info.h"

namespace dawnlet {
namespace {

std::optional<std::string> absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> homeFolder() {
    if (auto home = absoluteEnvironmentPath("HOME")) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::filesystem::path autostartEntryPath() {
    std::filesystem::path config;
    if (auto xdg = absoluteEnvironmentPath("XDG_CONFIG_HOME")) {
        config = *xdg;
    } else if (auto home = homeFolder()) {
        config = std::filesystem::path(*home) / ".config";
    } else {
        return {};
    }
    return config / "autostart" / (std::string(build::kAppId) + ".desktop");
}

bool autostartEntryIsActive(std::string_view desktopFileText) {
    bool inMainGroup = false;
    std::istringstream lines{std::string(desktopFileText)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(line.substr(0, equals)) == "Hidden" && trimmed(line.substr(equals + 1)) == "true") return false;
    }
    return true;
}

bool XdgAutostartLoginItem::isEnabled() const {
    if (entry_.empty()) return false;
    std::ifstream file(entry_, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    return autostartEntryIsActive(text.str());
}

}  // namespace dawnlet
