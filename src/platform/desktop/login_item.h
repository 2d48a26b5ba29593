#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "log/log_sink.h"
#include "platform/readers/autostart_entry.h"

namespace dawnlet {

// The argument our autostart entry passes, which start-up takes as the mark
// of a launch at login.
inline constexpr std::string_view kAutostartLaunchArgument = "--login";

// Why a change of the login item failed, in words fit to show the user as
// they are: the system's own message ("Permission denied") or our refusal.
struct LoginItemError {
    std::string message;
    friend bool operator==(const LoginItemError&, const LoginItemError&) = default;
};

// Whether the program opens at login, and the switch that changes it.
//
// `isEnabled` is what the system will do at the next login, read anew on
// every call; after `setEnabled`, successful or not, only `isEnabled` tells
// what holds, so callers read it again rather than trust what they asked.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Registers (true) or removes (false) the program's login item; nothing
    // when that was done, else the failure.
    [[nodiscard]] virtual std::optional<LoginItemError> setEnabled(bool enabled) = 0;
};

// $XDG_CONFIG_HOME/autostart/org.dawnlet.Dawnlet.desktop, or
// $HOME/.config/autostart/... when XDG_CONFIG_HOME is unset, empty or
// relative; empty when no home can be found.
[[nodiscard]] std::filesystem::path autostartEntryPath();

// The program this process runs (/proc/self/exe). When the file was replaced
// while running (a rebuild), the path it was started from, which now holds
// the new build; nothing when that cannot be told.
[[nodiscard]] std::optional<std::filesystem::path> runningExecutable();

// The autostart entry that starts `executable` with the login marker, or why
// none is written for it:
//   [Desktop Entry]
//   Type=Application
//   ...
//   Exec="/opt/my apps/dawnlet" --login
// The path is double-quoted. Paths that autostart implementations read
// differently from one another, or refuse, are refused instead: any of
// % \ ' " ` $ (one message for all, naming the path), control characters,
// text that is not UTF-8, or a relative path.
[[nodiscard]] std::variant<std::string, LoginItemError> autostartEntryText(const std::filesystem::path& executable);

// The login item as an XDG autostart entry in the user's config folder.
//
// Enabled when the entry starts this program (`executable`, or without one
// runningExecutable()) by any path to the same file; an entry of our name
// that starts something else is off.
// On writes the whole entry anew (temporary file in the same folder, fsync,
// rename; missing folders are made 0700) for `executable`, or without one
// for runningExecutable() as it is at that moment, so that a program moved
// while it runs writes its new place. A failed write leaves the earlier
// entry, or none, and no temporary file. Off removes the entry; no entry is
// already off. Failures carry strerror's text after what failed and where
// ("Can't write /.../org.dawnlet.Dawnlet.desktop: Permission denied"), or the
// refusal of autostartEntryText.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `log`, when given, hears once of something other than a regular file
    // of at most a megabyte in the entry's place (a FIFO, a folder), which
    // is not read and counts as off: "/.../org.dawnlet.Dawnlet.desktop: not
    // a regular file, so Open at Login reads off".
    explicit XdgAutostartLoginItem(std::filesystem::path entry = autostartEntryPath(),
                                   std::optional<std::filesystem::path> executable = std::nullopt,
                                   LogSink* log = nullptr)
        : entry_(std::move(entry)), executable_(std::move(executable)), log_(log) {}
    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] std::optional<LoginItemError> setEnabled(bool enabled) override;
    [[nodiscard]] const std::filesystem::path& entry() const { return entry_; }

    // Removes what writes killed half way left beside the entry: regular
    // files named like our temporary files (".org.dawnlet.Dawnlet.desktop."
    // and six letters or digits) that have lain a minute (lainLongEnough in
    // files/whole_file.h), nothing else. For the launch, before any write of
    // our own. Gives how many were removed.
    int clearLeftovers() const;

private:
    [[nodiscard]] std::optional<LoginItemError> writeEntry() const;
    [[nodiscard]] std::optional<LoginItemError> removeEntry() const;

    std::filesystem::path entry_;
    std::optional<std::filesystem::path> executable_;
    LogSink* log_;
    mutable std::string reported_;  // the last refusal logged
};

}  // namespace dawnlet
