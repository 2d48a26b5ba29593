#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/owned_fd.h"
#include "time/calendar.h"

namespace dawnlet {

// One alarm on the wall clock (CLOCK_REALTIME), for programs that sleep
// until what they show can change. It fires at the instant it was set to,
// also when the machine slept through it, and at once when the wall clock
// is set (an NTP step, `date -s`), since every planned instant is then
// suspect. Its descriptor becomes readable when it fires; wait on it with
// poll or a socket notifier. Plain Linux, no Qt.
class WallClockTimer {
public:
    // Nothing where the kernel lacks the interface (before Linux 2.6.25, or
    // a sandbox that forbids it).
    [[nodiscard]] static std::optional<WallClockTimer> create();

    [[nodiscard]] int fd() const { return fd_.get(); }
    // Fires at `when`, replacing the instant set before; an instant already
    // past fires at once. False when the kernel refused.
    [[nodiscard]] bool setAlarm(Instant when);
    // Reads the descriptor after it became readable, so that it waits again.
    void acknowledge();

private:
    explicit WallClockTimer(int fd) : fd_(fd) {}
    OwnedFd fd_;
};

// The longest a program sleeping on its WallClockTimer and ChangeWatch waits
// before looking again whatever it planned, so that a change the watch
// missed (an odd filesystem) costs no more than that.
inline constexpr std::chrono::seconds kAlarmSafetyInterval{60};

// What to set the alarm to for a look planned at `planned`, asked at `now`:
// the plan, or now + kAlarmSafetyInterval when that comes first. 07:00 asked
// at 06:00 gives 06:01; 06:00:30 gives itself.
[[nodiscard]] inline Instant alarmInstant(Instant planned, Instant now) {
    return std::min(planned, now + kAlarmSafetyInterval);
}

// Which names in which folders to watch.
struct WatchedFolder {
    std::filesystem::path folder;
    std::vector<std::string> names;  // files in it; a change of any other is ignored
};

// Notices when files are written, replaced (written elsewhere and renamed
// into place, as settings stores and editors do), created, removed or
// relinked, by watching their folders rather than the files, which a
// rename would leave behind. Folders that do not exist yet are tried again
// at every `takeChanges`; a folder renamed away or replaced is followed by
// its path, as long as its parent is watched too (settingsAndZoneFolders
// watches it). Its descriptor becomes readable on a change.
// Plain Linux, no Qt.
class ChangeWatch {
public:
    [[nodiscard]] static std::optional<ChangeWatch> create(std::vector<WatchedFolder> folders);

    [[nodiscard]] int fd() const { return fd_.get(); }
    // Reads what is pending without waiting; true when a watched name
    // changed (or the kernel dropped events, so that one may have).
    [[nodiscard]] bool takeChanges();

private:
    struct Entry {
        WatchedFolder watched;
        int descriptor = -1;
    };
    ChangeWatch(OwnedFd fd, std::vector<WatchedFolder> folders);
    void addMissingWatches();
    void rewatch(const std::filesystem::path& folder);
    void forgetBeneath(const std::filesystem::path& folder);

    OwnedFd fd_;
    std::vector<Entry> entries_;
};

// The settings file (and its folder's appearance) and the host zone's
// files (HostZonePaths: /etc/localtime and /etc/timezone).
[[nodiscard]] std::vector<WatchedFolder> settingsAndZoneFolders(const std::filesystem::path& settingsFile);

}  // namespace dawnlet
