/*
 * Tells whether the login entry is on: isEnabled reads the whole file at entry_, and
 * autostartEntryIsActive scans its text line by line. An empty path or a file that cannot be
 * opened counts as off.
 */
#include "platform/login_item.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "build_info.h"
#include "log/user_folders.h"

namespace dawnlet {
namespace {

// getline leaves the '\r' of a CRLF line, which would keep "true\r" from matching "true".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::filesystem::path autostartEntryPath() {
    const std::filesystem::path config = xdgBaseFolder(environmentValue("XDG_CONFIG_HOME"), homeFolder(), ".config");
    if (config.empty()) return {};
    return config / "autostart" / (std::string(build::kAppId) + ".desktop");
}

bool autostartEntryIsActive(std::string_view desktopFileText) {
    bool inMainGroup = false;
    std::istringstream lines{std::string(desktopFileText)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Another group's header clears the flag, so a Hidden key below it is ignored.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // "Hidden = true" matches, "Hidden=True" does not, and the first match decides.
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
