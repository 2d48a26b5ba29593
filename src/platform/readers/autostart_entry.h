#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Reading an autostart entry as a desktop session would, to tell whether
// and what it starts at login. No Qt: the entry is a file anybody may have
// edited, and its reader is fuzzed on its own.

namespace dawnlet {

// The program an entry's Exec value starts, its first argument unquoted by the
// same rules (double quotes with backslash escapes, single quotes, bare
// words); `value` is the text after "Exec=". Nothing when it is empty or a
// quote is left open.
// R"("/opt/my \\$apps/dawnlet" --login)" → "/opt/my $apps/dawnlet".
[[nodiscard]] std::optional<std::string> autostartProgram(std::string_view value);

// The program an autostart entry's text starts at login, as the session
// finds it: its [Desktop Entry] group must not say Hidden=true nor
// X-GNOME-Autostart-enabled=false, and its Exec (and TryExec, when given)
// must name an executable file, a bare name being looked for on PATH
// ("Exec=sh -c true" gives "/usr/bin/sh" with PATH=/usr/bin:/bin). Nothing
// when it starts none.
[[nodiscard]] std::optional<std::filesystem::path> autostartEntryProgram(std::string_view desktopFileText);

// Whether an autostart entry's text starts any program at login.
[[nodiscard]] bool autostartEntryIsActive(std::string_view desktopFileText);

// Whether `path` names a regular file this user may execute (links followed).
[[nodiscard]] bool isExecutableFile(const std::string& path);

}  // namespace dawnlet
