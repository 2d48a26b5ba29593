#include "platform/wall_clock/wall_clock_timer.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/scheduling/update_scheduler.h"
#include "support/qt_test_application.h"
#include "support/temporary_folder.h"
#include "time/now.h"

namespace dawnlet {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new testing::QtTestApplication<QCoreApplication>("test-scheduling"));

bool readable(int fd, std::chrono::milliseconds wait) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, static_cast<int>(wait.count())) == 1 && (entry.revents & POLLIN) != 0;
}

// The flags the timer was last armed with, as the kernel reports them.
std::optional<long> settimeFlags(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    constexpr std::string_view kKey = "settime flags:";
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with(kKey)) return std::stol(line.substr(kKey.size()), nullptr, 8);
    }
    return std::nullopt;
}

TEST(WallClockTimer, FiresAtTheInstantAndWaitsAgainOnceRead) {
    auto timer = WallClockTimer::create();
    ASSERT_TRUE(timer);
    ASSERT_TRUE(timer->setAlarm(systemNow() + 1h));
    // On the wall clock, and woken by a step of it too.
    EXPECT_EQ(settimeFlags(timer->fd()), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET);
    EXPECT_FALSE(readable(timer->fd(), 0ms));

    ASSERT_TRUE(timer->setAlarm(systemNow() + 50ms));  // replaces the hour
    EXPECT_TRUE(readable(timer->fd(), 10s));
    timer->acknowledge();
    EXPECT_FALSE(readable(timer->fd(), 0ms));

    // Instants already past, down to the epoch and before, fire at once.
    for (const Instant past : {systemNow() - 1s, Instant{}, Instant{} - 1s}) {
        ASSERT_TRUE(timer->setAlarm(past));
        EXPECT_TRUE(readable(timer->fd(), 1s)) << past.time_since_epoch().count();
        timer->acknowledge();
    }
}

class ChangeWatchTest : public ::testing::Test {
protected:
    [[nodiscard]] std::filesystem::path path(const char* name) const { return folder.path() / "Dawnlet" / name; }
    static void write(const std::filesystem::path& file, const char* text) { std::ofstream(file) << text; }

    testing::TemporaryFolder folder;
};

TEST_F(ChangeWatchTest, SeesTheWatchedNamesWrittenReplacedAndRelinked) {
    std::filesystem::create_directories(path(""));
    auto watch = ChangeWatch::create({{path(""), {"Dawnlet.conf", "localtime"}}});
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->takeChanges());

    write(path("other.conf"), "x");
    EXPECT_FALSE(watch->takeChanges()) << "a name nobody watches";

    write(path("Dawnlet.conf"), "written in place");
    EXPECT_TRUE(readable(watch->fd(), 5s));
    EXPECT_TRUE(watch->takeChanges());

    write(path("Dawnlet.conf.tmp"), "written elsewhere, renamed into place");
    std::filesystem::rename(path("Dawnlet.conf.tmp"), path("Dawnlet.conf"));
    EXPECT_TRUE(watch->takeChanges());

    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", path("localtime"));
    EXPECT_TRUE(watch->takeChanges());
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Kathmandu", path("localtime.new"));
    std::filesystem::rename(path("localtime.new"), path("localtime"));
    EXPECT_TRUE(watch->takeChanges());
    EXPECT_FALSE(watch->takeChanges()) << "every change is taken once";
}

TEST_F(ChangeWatchTest, WatchesAFolderMadeLater) {
    auto watch = ChangeWatch::create({{path(""), {"Dawnlet.conf"}}});
    ASSERT_TRUE(watch);
    std::filesystem::create_directories(path(""));
    EXPECT_FALSE(watch->takeChanges());  // the folder now exists and is watched
    write(path("Dawnlet.conf"), "first settings");
    EXPECT_TRUE(watch->takeChanges());
}

// The folder renamed away and another put in its place, by hand or by a
// restore: the watch follows the name, not the folder it first saw. Each
// change must show well within the safety interval; 5 s is plenty. When the
// folder above the settings folder is the one replaced, nothing watches its
// own parent, so the new one is found at the next look; the settings folder
// made in it afterwards must be watched, not the one that left with the old.
TEST_F(ChangeWatchTest, FollowsTheFolderNameWhenTheFolderIsReplaced) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        bool lookBetween;        // whether the watch reads its events between the two steps
        bool renamedIntoPlace;   // the new folder made elsewhere and renamed in, or made in place
        bool parentReplaced;     // the settings folder's parent replaced, the settings folder made in the new one
    } cases[] = {
        {"made anew after a look", true, false, false},
        {"made anew before a look", false, false, false},
        {"renamed into place", true, true, false},
        {"parent replaced", true, false, true},
        {"parent replaced, its settings folder made before a look", false, false, true},
    };
    const fs::path parent = folder.path() / "config";
    const fs::path settings = parent / "Dawnlet";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path());
        fs::create_directories(settings);
        auto watch = ChangeWatch::create({{settings, {"Dawnlet.conf"}}, {parent, {"Dawnlet"}}});
        ASSERT_TRUE(watch);

        const fs::path replaced = c.parentReplaced ? parent : settings;
        const fs::path old = replaced.string() + ".old";
        fs::rename(replaced, old);
        if (c.lookBetween) {
            EXPECT_TRUE(watch->takeChanges());
        }
        if (c.renamedIntoPlace) {
            fs::create_directories(replaced.string() + ".new");
            fs::rename(replaced.string() + ".new", replaced);
        } else {
            fs::create_directories(replaced);
        }
        if (c.parentReplaced) {
            if (c.lookBetween) static_cast<void>(watch->takeChanges());
            fs::create_directory(settings);
        }
        EXPECT_TRUE(watch->takeChanges());
        EXPECT_FALSE(watch->takeChanges());

        const fs::path oldSettings = c.parentReplaced ? old / "Dawnlet" : old;
        write(oldSettings / "Dawnlet.conf", "in the old folder");
        EXPECT_FALSE(readable(watch->fd(), 200ms)) << "the folder renamed away is watched still";
        static_cast<void>(watch->takeChanges());
        write(settings / "Dawnlet.conf", "in the new folder");
        EXPECT_TRUE(readable(watch->fd(), 5s));
        EXPECT_TRUE(watch->takeChanges());
    }
}

TEST(PlannedScheduler, SaysUpdateDueAtThePlannedInstantAndOnAChange) {
    testing::TemporaryFolder folder;
    const auto settingsFile = folder.path() / "Dawnlet.conf";
    auto timer = WallClockTimer::create();
    ASSERT_TRUE(timer);
    PlannedScheduler scheduler(std::move(*timer), ChangeWatch::create({{folder.path(), {"Dawnlet.conf"}}}),
                               systemNow);
    QSignalSpy due(&scheduler, &UpdateScheduler::updateDue);

    // Created with an alarm for now, as nothing is planned yet.
    ASSERT_TRUE(due.wait(5000));
    due.clear();

    scheduler.planUpdate(systemNow() + 1h);
    std::ofstream(settingsFile) << "[General]\n";
    ASSERT_TRUE(due.wait(5000)) << "the settings file changed";
    due.clear();

    scheduler.planUpdate(systemNow() + 100ms);
    ASSERT_TRUE(due.wait(5000)) << "the planned instant came";
    EXPECT_EQ(due.count(), 1);
}

TEST(AlarmInstant, ThePlanOrTheSafetyIntervalWhicheverComesFirst) {
    const Instant now = systemNow();
    struct Case {
        const char* what;
        Instant planned;
        Instant expected;
    };
    const Case cases[] = {
        {"an hour ahead", now + 1h, now + 60s},
        {"just past the interval", now + 60s + 1us, now + 60s},
        {"at the interval", now + 60s, now + 60s},
        {"half a minute ahead", now + 30s, now + 30s},
        {"already past", now - 1s, now - 1s},
    };
    for (const Case& c : cases) EXPECT_EQ(alarmInstant(c.planned, now), c.expected) << c.what;
}

// An hour ahead is more than the safety interval allows: the alarm is set
// for a minute on, which shows as the timer not firing early either way.
TEST(PlannedScheduler, NeverSleepsPastTheSafetyInterval) {
    Instant fakeNow = systemNow() - kAlarmSafetyInterval + 200ms;
    auto timer = WallClockTimer::create();
    ASSERT_TRUE(timer);
    PlannedScheduler scheduler(std::move(*timer), std::nullopt, [&fakeNow] { return fakeNow; });
    QSignalSpy due(&scheduler, &UpdateScheduler::updateDue);
    ASSERT_TRUE(due.wait(5000));
    due.clear();
    // "Now" is a minute behind the real clock, so the safety alarm lies
    // 200 ms ahead of the real one, long before the planned hour.
    scheduler.planUpdate(fakeNow + 1h);
    EXPECT_TRUE(due.wait(5000));
}

// The alarm refused (its descriptor is made a pipe's, which timerfd calls
// reject): a plain timer stands in, at the planned time and not before (one
// that fired at once would have the tray update in a loop), and however
// often the plan is renewed, one timer is left pending, not one per plan.
TEST(PlannedScheduler, AnAlarmTheKernelRefusesLeavesOneTimerInItsPlace) {
    auto timer = WallClockTimer::create();
    ASSERT_TRUE(timer);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::dup2(pipeEnds[0], timer->fd()), timer->fd());
    ::close(pipeEnds[0]);
    ASSERT_FALSE(timer->setAlarm(systemNow() + 1h));
    {
        PlannedScheduler scheduler(std::move(*timer), std::nullopt, systemNow);
        QSignalSpy due(&scheduler, &UpdateScheduler::updateDue);
        for (int i = 0; i < 50; ++i) scheduler.planUpdate(systemNow() + 500ms);
        EXPECT_FALSE(due.wait(300)) << "the stand-in fired before the planned time";
        ASSERT_TRUE(due.wait(5000)) << "nothing stood in for the refused alarm";
        EXPECT_FALSE(due.wait(1000)) << "more timers than plans left pending";
        EXPECT_EQ(due.count(), 1);

        // A later plan replaces the earlier one, as an alarm's would.
        scheduler.planUpdate(systemNow() + 1h);
        scheduler.planUpdate(systemNow() + 100ms);
        EXPECT_TRUE(due.wait(5000));
        EXPECT_EQ(due.count(), 2);
    }
    ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace dawnlet
