/*
 * Turns the text of a desktop entry into the program it would start at login, or nothing.
 * autostartEntryProgram collects the relevant keys of the main group, then sends Exec through two
 * decoding stages, the entry format's escapes and the command's quotes, before the result is
 * looked up on disk. The order of the stages matters, since a backslash that survives the first
 * can still quote a character in the second. Nothing is cached, so an answer holds for the PATH
 * and files at the time of the call.
 */
#include "platform/readers/autostart_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/folders/user_folders.h"
#include "platform/readers/trimmed.h"

namespace dawnlet {
namespace {

// A desktop entry written on another system may end its lines in CR LF.
constexpr std::string_view kEntryBlanks = " \t\r";

// The string-value escapes of desktop entries, which come before the quoting
// rules of Exec.
std::string unescapedValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and stays as text.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            // An unknown escape keeps its backslash, so that "\$" reaches the quoting stage whole
            // and is resolved there.
            out += '\\';
            out += next;
        }
    }
    return out;
}

// Where a session would find the program: a path as it is (only absolute
// ones mean the same to every session), a bare name on PATH.
std::optional<std::string> foundProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        if (program.front() == '/' && isExecutableFile(program)) return program;
        return std::nullopt;
    }
    const std::string path = environmentValue("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    for (;;) {
        // With no further colon, find gives npos and min turns it into the end of the text:
        // "/usr/bin:/bin" yields ends 8 and 13. After a trailing colon, start equals the size,
        // which gives one empty folder and then ends the loop.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        // An empty PATH element is the working folder, which differs by session.
        if (!folder.empty() && isExecutableFile(folder + "/" + program)) return folder + "/" + program;
        if (end == path.size()) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit too, so the regular file test is what keeps them out.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> autostartProgram(std::string_view value) {
    const std::string command = unescapedValue(value);
    std::size_t i = command.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    std::string program;
    // Quoted and bare pieces join into one word until a blank outside quotes: /opt/"my app"/run
    // gives "/opt/my app/run".
    for (; i < command.size() && command[i] != ' ' && command[i] != '\t'; ++i) {
        const char c = command[i];
        if (c == '"') {
            for (++i;; ++i) {
                if (i == command.size()) return std::nullopt;
                if (command[i] == '"') break;
                // Inside double quotes a backslash disappears only before one of these four
                // characters; before any other it is kept as text.
                if (command[i] == '\\' && i + 1 < command.size() &&
                    std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                program += command[i];
            }
        } else if (c == '\'') {
            const std::size_t close = command.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            program.append(command, i + 1, close - i - 1);
            // Stops on the closing quote, which the outer loop's ++i then steps over.
            i = close;
        } else if (c == '\\' && i + 1 < command.size()) {
            program += command[++i];
        } else {
            program += c;
        }
    }
    // A pair of quotes with nothing inside gets this far but names no program.
    if (program.empty()) return std::nullopt;
    return program;
}

std::optional<std::filesystem::path> autostartEntryProgram(std::string_view desktopFileText) {
    bool inMainGroup = false;
    bool hidden = false;
    bool gnomeDisabled = false;
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    std::istringstream lines{std::string(desktopFileText)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = trimmed(raw, kEntryBlanks);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches reading off again, so an Exec of an action group
            // cannot replace the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals), kEntryBlanks);
        const std::string_view value = trimmed(line.substr(equals + 1), kEntryBlanks);
        // The last line for a key wins: Hidden=true followed by Hidden=false leaves the flag
        // clear.
        if (key == "Hidden") hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") gnomeDisabled = value == "false";
        // Copied because `value` points into `raw`, which the next getline overwrites.
        if (key == "Exec") exec = std::string(value);
        if (key == "TryExec") tryExec = std::string(value);
    }
    if (hidden || gnomeDisabled || !exec) return std::nullopt;
    const std::optional<std::string> program = autostartProgram(*exec);
    const std::optional<std::string> found = program ? foundProgram(*program) : std::nullopt;
    if (!found) return std::nullopt;
    // TryExec is a file name and not a command line, so its escapes are undone but quotes in it
    // stay part of the name.
    if (tryExec && !tryExec->empty() && !foundProgram(unescapedValue(*tryExec))) return std::nullopt;
    return std::filesystem::path(*found);
}

bool autostartEntryIsActive(std::string_view desktopFileText) {
    return autostartEntryProgram(desktopFileText).has_value();
}

}  // namespace dawnlet
