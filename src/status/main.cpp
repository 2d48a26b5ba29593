// dawnlet-status: prints the countdown for panels and status bars that take
// text from a program. It reads the settings and writes nothing but the
// skipped wake-up that --skip-next and --no-skip ask for.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "build_info.h"
#include "clock/tick.h"
#include "clock/wind_down.h"
#include "model/stored_schedules.h"
#include "platform/folders/user_folders.h"
#include "platform/store/qsettings_store.h"
#include "platform/store/reminder_record.h"
#include "platform/wall_clock/wall_clock_timer.h"
#include "status/status_line.h"
#include "time/host_zone.h"
#include "time/now.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
// The signal mask to wait with. SIGINT and SIGTERM are blocked outside the
// wait, so that one arriving between a check and the wait still ends it.
sigset_t waitingMask;

void requestStop(int) {
    stopRequested = 1;
}

constexpr std::string_view kUsage =
    "Usage: dawnlet-status [--json] [--watch] [--skip-next | --no-skip]\n"
    "Prints the time left until the next wake-up, as the tray shows it.\n"
    "\n"
    "  --json       print one JSON object (text, tooltip, class, percentage,\n"
    "               seconds, progress, show, next, reminder, skipped) for a\n"
    "               bar's custom module\n"
    "  --watch      keep running and print a new line whenever the shown\n"
    "               text, tooltip, class or percentage (with --json also the\n"
    "               reminder and the skip) changes\n"
    "  --skip-next  skip the next wake-up, counting to the one after it, as\n"
    "               the tray's menu does; then print as usual\n"
    "  --no-skip    count the skipped wake-up again; then print as usual\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

enum class SkipChange { none, skipNext, noSkip };

struct Options {
    bool json = false;
    bool watch = false;
    SkipChange skip = SkipChange::none;
};

// Exit status when the output cannot be written, or the skip not changed;
// 2 is a usage error.
constexpr int kOutputFailed = 1;
constexpr int kChangeFailed = 1;

// The errno of the failed write, or 0 when the text went out whole.
int print(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) return errno != 0 ? errno : EIO;
    return 0;
}

int outputFailed(int error) {
    std::fprintf(stderr, "dawnlet-status: can't write the output: %s\n", std::strerror(error));
    return kOutputFailed;
}

// Sleeps until what is printed can next change, the settings file, the
// reminder's state file or the host zone changes, the wall clock is set, or
// the tray's safety interval (kAlarmSafetyInterval, a minute) has passed,
// so that a change missed on an odd filesystem costs no more than that.
// Without the kernel's wall-clock timer it wakes just after every whole
// second instead, so that a minute boundary still shows within
// milliseconds. Watching the output meanwhile lets a bar that closed
// the pipe end us at once.
class Waiter {
public:
    explicit Waiter(std::vector<dawnlet::WatchedFolder> folders)
        : timer_(dawnlet::WallClockTimer::create()),
          watch_(timer_ ? dawnlet::ChangeWatch::create(std::move(folders)) : std::nullopt) {}

    // False when the output is gone.
    bool waitUntil(dawnlet::Instant when) {
        std::array<pollfd, 3> fds{{{STDOUT_FILENO, 0, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}}};
        timespec untilNextSecond{};
        const timespec* timeout = nullptr;
        if (timer_ && timer_->setAlarm(dawnlet::alarmInstant(when, dawnlet::systemNow()))) {
            fds[1].fd = timer_->fd();
            if (watch_) fds[2].fd = watch_->fd();
        } else {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            constexpr long kNanosPerSecond = 1'000'000'000;
            const long wait = kNanosPerSecond - now.tv_nsec + 2'000'000;
            untilNextSecond = timespec{wait / kNanosPerSecond, wait % kNanosPerSecond};
            timeout = &untilNextSecond;
        }
        const int ready = ppoll(fds.data(), fds.size(), timeout, &waitingMask);
        if (ready <= 0) return true;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
        if ((fds[1].revents & POLLIN) != 0) timer_->acknowledge();
        // Any change wakes us; what changed is read anew all the same.
        if ((fds[2].revents & POLLIN) != 0) (void)watch_->takeChanges();
        return true;
    }

private:
    std::optional<dawnlet::WallClockTimer> timer_;
    std::optional<dawnlet::ChangeWatch> watch_;
};

// Sets or clears the skip as the tray's menu entry does, through the store
// the tray reads, so that it follows at its next look; 0, or the exit status
// after saying on stderr what failed.
int changeSkip(dawnlet::SettingsStore& store, SkipChange change, const std::string& writeFailure) {
    std::optional<dawnlet::Instant> wanted;
    if (change == SkipChange::skipNext) {
        const dawnlet::StoredSettings settings = dawnlet::readStoredSettings(store);
        const dawnlet::Instant now = dawnlet::systemNow();
        const dawnlet::Calendar calendar = dawnlet::currentCalendar();
        dawnlet::ScheduleDecoder decoder;
        // A skip that holds stays: a second click must not skip a second wake-up.
        wanted = dawnlet::skipTarget(
            dawnlet::evaluateTick(settings, decoder.decode(settings.schedules, now, calendar), now, calendar));
        if (!wanted) {
            std::fprintf(stderr, "dawnlet-status: no wake-up ahead to skip\n");
            return kChangeFailed;
        }
    }
    if (!dawnlet::storeSkippedWakeUp(store, wanted)) {
        std::fprintf(stderr, "dawnlet-status: %s\n",
                     writeFailure.empty() ? "can't save the settings" : writeFailure.c_str());
        return kChangeFailed;
    }
    return 0;
}

int run(const Options& options) {
    std::string writeFailure;
    dawnlet::QSettingsStore store(dawnlet::settingsFilePath(),
                                  {.writeFailed = [&writeFailure](const std::string& line) { writeFailure = line; }});
    if (options.skip != SkipChange::none) {
        if (const int status = changeSkip(store, options.skip, writeFailure); status != 0) return status;
    }
    // The tray notes there which wake-up it reminded of; read, never written.
    const std::filesystem::path reminderFile = dawnlet::reminderStateFilePath();
    const dawnlet::ReminderFile reminderState(reminderFile);
    dawnlet::ScheduleDecoder decoder;
    std::vector<dawnlet::WatchedFolder> watched = dawnlet::settingsAndZoneFolders(store.fileName());
    if (!reminderFile.empty()) {
        const std::filesystem::path folder = reminderFile.parent_path();
        watched.push_back({folder, {reminderFile.filename().string()}});
        // Before the tray's first run the folder itself may be missing.
        watched.push_back({folder.parent_path(), {folder.filename().string()}});
    }
    Waiter waiter(std::move(watched));
    std::string shown;
    bool first = true;
    while (true) {
        store.refresh();
        const dawnlet::StoredSettings settings = dawnlet::readStoredSettings(store);
        const dawnlet::Instant now = dawnlet::systemNow();
        const dawnlet::Calendar calendar = dawnlet::currentCalendar();
        // The JSON tooltip names the nearest wake-up even outside the window.
        const dawnlet::TickView tick = dawnlet::evaluateTick(settings, decoder.decode(settings.schedules, now, calendar),
                                                             now, calendar, options.json);
        const std::optional<dawnlet::Instant> reminded = reminderState.read().wakeUp;
        const auto view = dawnlet::evaluateStatus(settings, tick, reminded);
        const std::string key = view.displayKey(options.json);
        if (first || key != shown) {
            if (const int error = print((options.json ? view.jsonLine() : view.plainLine()) + "\n"); error != 0) {
                // A bar that closes its end of the pipe is how watching ends
                // normally; anything else means the line was lost.
                if (options.watch && error == EPIPE) return 0;
                return outputFailed(error);
            }
            shown = key;
            first = false;
        }
        if (!options.watch) return 0;
        dawnlet::Instant wakeAt = tick.nextChange;
        if (const auto deadline = dawnlet::windDownDeadline(settings, tick.wakeUps, now, reminded)) {
            wakeAt = std::min(wakeAt, *deadline);
        }
        if (!waiter.waitUntil(wakeAt) || stopRequested) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--watch") {
            options.watch = true;
        } else if (argument == "--skip-next" || argument == "--no-skip") {
            const SkipChange change = argument == "--skip-next" ? SkipChange::skipNext : SkipChange::noSkip;
            if (options.skip != SkipChange::none && options.skip != change) {
                std::fprintf(stderr, "dawnlet-status: --skip-next and --no-skip contradict each other (try --help)\n");
                return 2;
            }
            options.skip = change;
        } else if (argument == "--help" || argument == "-h" || argument == "--version") {
            const std::string text = argument == "--version"
                                         ? "dawnlet-status " + std::string(dawnlet::build::kVersion) + "\n"
                                         : std::string(kUsage);
            if (const int error = print(text); error != 0) return outputFailed(error);
            return 0;
        } else {
            const bool isOption = argument.starts_with('-');
            std::fprintf(stderr, "dawnlet-status: %s '%s' (try --help)\n",
                         isOption ? "unknown option" : "unexpected argument", argv[i]);
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitingMask);
    // A closed output shows as a failed write, which ends the loop cleanly.
    signal(SIGPIPE, SIG_IGN);
    // With no standard output at all, a file opened later (the settings)
    // could take its number and our line would land in it.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1) return outputFailed(errno);

    return run(options);
}
