#include "platform/wall_clock/wall_clock_timer.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "time/host_zone.h"

namespace dawnlet {

std::optional<WallClockTimer> WallClockTimer::create() {
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return WallClockTimer(fd);
}

bool WallClockTimer::setAlarm(Instant when) {
    const std::int64_t micros = when.time_since_epoch().count();
    itimerspec due{};
    if (micros > 0) {
        due.it_value.tv_sec = static_cast<time_t>(micros / 1'000'000);
        due.it_value.tv_nsec = static_cast<long>(micros % 1'000'000) * 1000;
    } else {
        // Long past, so it fires at once; all zeros would disarm it instead.
        due.it_value.tv_nsec = 1;
    }
    // Cancel-on-set makes a step of the wall clock wake us as well.
    return timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr) == 0;
}

void WallClockTimer::acknowledge() {
    // ECANCELED tells of a clock step; either way the caller looks again.
    std::uint64_t expirations = 0;
    while (read(fd_.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

std::optional<ChangeWatch> ChangeWatch::create(std::vector<WatchedFolder> folders) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return ChangeWatch(OwnedFd(fd), std::move(folders));
}

ChangeWatch::ChangeWatch(OwnedFd fd, std::vector<WatchedFolder> folders) : fd_(std::move(fd)) {
    for (WatchedFolder& folder : folders) entries_.push_back(Entry{std::move(folder), -1});
    addMissingWatches();
}

void ChangeWatch::addMissingWatches() {
    // Close-write catches a file written in place; the moves catch one
    // renamed into place; create and delete catch a relinked symlink.
    constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    for (Entry& entry : entries_) {
        if (entry.descriptor >= 0) continue;
        entry.descriptor = inotify_add_watch(fd_.get(), entry.watched.folder.c_str(), kMask | IN_ONLYDIR);
    }
}

bool ChangeWatch::takeChanges() {
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t length = read(fd_.get(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + static_cast<ssize_t>(sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                changed = true;
                continue;
            }
            for (Entry& entry : entries_) {
                if (entry.descriptor != event.wd) continue;
                if ((event.mask & IN_MOVE_SELF) != 0) {
                    // Renamed away, the folder is no longer the one at its
                    // path: what is written there from now on goes into
                    // whatever folder takes the name.
                    static_cast<void>(inotify_rm_watch(fd_.get(), entry.descriptor));
                    entry.descriptor = -1;
                    forgetBeneath(entry.watched.folder);
                    changed = true;
                } else if ((event.mask & (IN_DELETE_SELF | IN_IGNORED)) != 0) {
                    // The folder went away; watch it again once it is back.
                    entry.descriptor = -1;
                    forgetBeneath(entry.watched.folder);
                    changed = true;
                } else if (event.len > 0) {
                    const std::string_view changedName(name);
                    changed |= std::find(entry.watched.names.begin(), entry.watched.names.end(), changedName) !=
                               entry.watched.names.end();
                    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) rewatch(entry.watched.folder / changedName);
                }
            }
        }
    }
    addMissingWatches();
    return changed;
}

void ChangeWatch::forgetBeneath(const std::filesystem::path& folder) {
    // A watched folder inside one that went away went with it, though the
    // kernel tells it nothing: a new parent made in its place, with a new
    // settings folder made in that before our look, would otherwise leave
    // the watch on the old one for good.
    for (Entry& entry : entries_) {
        if (entry.descriptor < 0) continue;
        const auto [end, inside] = std::mismatch(folder.begin(), folder.end(), entry.watched.folder.begin(),
                                                 entry.watched.folder.end());
        if (end != folder.end() || inside == entry.watched.folder.end()) continue;
        static_cast<void>(inotify_rm_watch(fd_.get(), entry.descriptor));
        entry.descriptor = -1;
    }
}

void ChangeWatch::rewatch(const std::filesystem::path& folder) {
    // A folder put in a watched folder's place, while its move away may not
    // have been read yet: the watch moves to the folder now at the path.
    for (Entry& entry : entries_) {
        if (entry.watched.folder != folder || entry.descriptor < 0) continue;
        const int previous = entry.descriptor;
        entry.descriptor = -1;
        addMissingWatches();
        if (entry.descriptor != previous) static_cast<void>(inotify_rm_watch(fd_.get(), previous));
    }
}

std::vector<WatchedFolder> settingsAndZoneFolders(const std::filesystem::path& settingsFile) {
    std::vector<WatchedFolder> folders;
    if (!settingsFile.empty()) {
        const std::filesystem::path folder = settingsFile.parent_path();
        folders.push_back({folder, {settingsFile.filename().string()}});
        // Before the first save the folder itself may be missing.
        folders.push_back({folder.parent_path(), {folder.filename().string()}});
    }
    // The very files the calendar reads for the host's zone.
    const HostZonePaths zone;
    for (const std::filesystem::path file : {zone.localtime, zone.timezone}) {
        const auto same = std::find_if(folders.begin(), folders.end(),
                                       [&file](const WatchedFolder& watched) { return watched.folder == file.parent_path(); });
        if (same != folders.end()) {
            same->names.push_back(file.filename().string());
        } else {
            folders.push_back({file.parent_path(), {file.filename().string()}});
        }
    }
    return folders;
}

}  // namespace dawnlet
