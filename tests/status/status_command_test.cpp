// The real dawnlet-status against a settings file in a temporary home.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "model/stored_schedules.h"
#include "platform/store/qsettings_store.h"
#include "platform/store/reminder_record.h"
#include "time/now.h"

extern char** environ;

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Spawned {
    pid_t pid = -1;
    int output = -1;  // read end of the child's stdout
    int errors = -1;  // read end of the child's stderr
};

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Where the child's standard output goes: a pipe the test reads, or a file
// descriptor of the test's choosing (-1 leaves it closed).
struct Output {
    bool piped = true;
    int fd = -1;
};

class StatusCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/dawnlet-status-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        fs::remove_all(root_ / "config");
        fs::remove_all(root_ / ".local");
    }

    static Spawned spawn(std::vector<std::string> arguments, const std::string& tz = "UTC", Output output = {}) {
        arguments.insert(arguments.begin(), DAWNLET_STATUS_BINARY);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::vector<std::string> environment = {"HOME=" + root_.string(),
                                                "XDG_CONFIG_HOME=" + (root_ / "config").string(), "TZ=" + tz};
        if (const char* asan = std::getenv("ASAN_OPTIONS")) environment.push_back(std::string("ASAN_OPTIONS=") + asan);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        int out[2];
        int err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output.piped) {
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        } else if (output.fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, output.fd, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        Spawned child;
        EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        child.output = out[0];
        child.errors = err[0];
        return child;
    }

    static std::string readAll(int fd) {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
        close(fd);
        return text;
    }

    static Finished run(std::vector<std::string> arguments, const std::string& tz = "UTC", Output output = {}) {
        const Spawned child = spawn(std::move(arguments), tz, output);
        Finished result;
        result.out = readAll(child.output);
        result.err = readAll(child.errors);
        int status = 0;
        waitpid(child.pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

    // Waits up to `limit` for the child to end; its exit status, or nothing.
    static std::optional<int> waitFor(pid_t pid, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(20ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }

    static inline fs::path root_;
};

TEST_F(StatusCommandTest, NothingPlannedAndNothingWritten) {
    const Finished plain = run({});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "\n");
    const Finished json = run({"--json"});
    EXPECT_EQ(json.status, 0);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["text"], "");
    EXPECT_EQ(object["tooltip"], "No wake up planned");
    EXPECT_EQ(object["class"], "idle");
    EXPECT_EQ(object["percentage"], 0);
    EXPECT_TRUE(object["next"].is_null());
    EXPECT_FALSE(fs::exists(root_ / "config" / "Dawnlet"));  // it only reads
}

TEST_F(StatusCommandTest, CountsDownInTheZoneOfTz) {
    // A once schedule whose wall-clock time, in Kathmandu, lies 5 h 31 min
    // ahead (rounded down to the minute): 05:30 left, give or take the
    // moment the program needs to start.
    const Calendar kathmandu = *Calendar::named("Asia/Kathmandu");
    const auto fields = kathmandu.fields(systemNow() + 5h + 31min);
    ScheduleParameters schedule;
    schedule.id = Uuid::random();
    schedule.frequency = Frequency::once;
    schedule.date = {fields.year, fields.month, fields.day};
    schedule.time = {fields.hour, fields.minute};
    {
        QSettingsStore store;
        store.setBytes("schedules", encodeSchedules({schedule}));
    }

    const Finished json = run({"--json"}, "Asia/Kathmandu");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_TRUE(std::regex_match(object["text"].get<std::string>(), std::regex("05:(29|30)"))) << json.out;
    EXPECT_EQ(object["tooltip"], object["text"].get<std::string>() + " until wake up");
    EXPECT_EQ(object["class"], "counting");
    EXPECT_NEAR(object["percentage"].get<int>(), 50, 2);
    EXPECT_EQ(object["show"], true);
    EXPECT_EQ(object["next"], object["seconds"]);

    // The same wall-clock time read in another zone is hours off the window.
    const Finished elsewhere = run({"--json"}, ":America/New_York");
    EXPECT_EQ(nlohmann::json::parse(elsewhere.out)["class"], "idle");
    const Finished plain = run({}, "Asia/Kathmandu");
    EXPECT_TRUE(std::regex_match(plain.out, std::regex("05:(29|30)\n"))) << plain.out;
}

TEST_F(StatusCommandTest, HiddenWhenOnlyShownWhileCounting) {
    {
        QSettingsStore store;
        store.setText("showMenu", "counting");
    }
    const auto object = nlohmann::json::parse(run({"--json"}).out);
    EXPECT_EQ(object["class"], "hidden");
    EXPECT_EQ(object["show"], false);
}

TEST_F(StatusCommandTest, RefusesUnknownArguments) {
    for (const char* bad : {"--bogus", "now", "-j"}) {
        const Finished result = run({bad});
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_EQ(result.out, "") << bad;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find(bad), std::string::npos) << result.err;
    }
    const Finished help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--watch"), std::string::npos);
}

TEST_F(StatusCommandTest, AnOutputThatCannotBeWrittenIsAFailure) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const struct {
        const char* name;
        int fd;
        std::vector<std::string> arguments;
    } cases[] = {
        {"full device", full, {}},
        {"full device, json", full, {"--json"}},
        {"full device, watching", full, {"--watch"}},
        {"full device, help", full, {"--help"}},
        {"closed", -1, {"--json"}},
        {"closed, watching", -1, {"--watch", "--json"}},
    };
    for (const auto& c : cases) {
        const Finished result = run(c.arguments, "UTC", Output{false, c.fd});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("can't write the output"), std::string::npos) << c.name << ": " << result.err;
    }
    close(full);
}

TEST_F(StatusCommandTest, WatchEndsOnSigtermAndOnAClosedOutput) {
    for (bool bySignal : {true, false}) {
        const Spawned child = spawn({"--watch", "--json"});
        std::string first;
        char c = 0;
        while (read(child.output, &c, 1) == 1 && c != '\n') first.push_back(c);
        EXPECT_EQ(nlohmann::json::parse(first)["class"], "idle");
        if (bySignal) {
            kill(child.pid, SIGTERM);
        }
        close(child.output);
        EXPECT_EQ(waitFor(child.pid, 20s), std::optional<int>(0)) << (bySignal ? "SIGTERM" : "closed output");
        close(child.errors);
    }
}

// Watching sleeps until something can change; a hand edit of the settings,
// written elsewhere and renamed into place as editors and the settings store
// do, still shows at once rather than at the safety tick a minute later.
TEST_F(StatusCommandTest, WatchShowsAHandEditedSettingsFileAtOnce) {
    const fs::path file = root_ / "config" / "Dawnlet" / "Dawnlet.conf";
    fs::create_directories(file.parent_path());
    const Spawned child = spawn({"--watch", "--json"});
    const auto nextLine = [&child](std::chrono::milliseconds limit) -> std::optional<std::string> {
        std::string line;
        char c = 0;
        pollfd output{child.output, POLLIN, 0};
        while (poll(&output, 1, static_cast<int>(limit.count())) == 1 && read(child.output, &c, 1) == 1) {
            if (c == '\n') return line;
            line.push_back(c);
        }
        return std::nullopt;
    };
    const auto first = nextLine(20s);
    ASSERT_TRUE(first);
    EXPECT_EQ(nlohmann::json::parse(*first)["class"], "idle");

    std::ofstream(file.string() + ".new") << "[General]\nshowMenu=counting\n";
    fs::rename(file.string() + ".new", file);
    // Well inside the minute after which the safety tick would have shown it.
    const auto second = nextLine(20s);
    ASSERT_TRUE(second);
    EXPECT_EQ(nlohmann::json::parse(*second)["class"], "hidden");

    kill(child.pid, SIGTERM);
    close(child.output);
    EXPECT_EQ(waitFor(child.pid, 20s), std::optional<int>(0));
    close(child.errors);
}

// A bar's click skips the next wake-up through the settings file the tray
// reads, and a second click, or --no-skip, counts it again.
TEST_F(StatusCommandTest, SkipNextAndNoSkipWriteTheSkip) {
    const auto skippedOf = [](const Finished& result) {
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::json::parse(result.out)["skipped"];
    };
    const auto storedSkip = [] { return QSettingsStore().text("skippedWakeUp"); };

    const Finished nothing = run({"--skip-next"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "dawnlet-status: no wake-up ahead to skip\n");
    EXPECT_FALSE(fs::exists(root_ / "config" / "Dawnlet"));

    // Daily at the whole minute two hours ahead; the day after is counted
    // once it is skipped.
    const Instant wakeUp = std::chrono::floor<std::chrono::minutes>(systemNow() + 2h);
    const auto fields = Calendar::utc().fields(wakeUp);
    ScheduleParameters daily;
    daily.id = Uuid::random();
    daily.frequency = Frequency::daily;
    daily.time = {fields.hour, fields.minute};
    {
        QSettingsStore store;
        store.setBytes("schedules", encodeSchedules({daily}));
        // A skip no schedule gives is none, and the next one replaces it.
        store.setText("skippedWakeUp", "2000-01-01T00:00:00Z");
    }
    EXPECT_TRUE(skippedOf(run({"--json"})).is_null());

    for (int click = 0; click < 2; ++click) {
        const Finished skipped = run({"--skip-next", "--json"});
        EXPECT_EQ(skippedOf(skipped), utcText(wakeUp)) << click;
        const auto next = nlohmann::json::parse(skipped.out)["next"].get<std::int64_t>();
        EXPECT_GT(next, 25 * 3600) << click;
        EXPECT_EQ(storedSkip(), utcText(wakeUp)) << click;
    }

    EXPECT_EQ(run({"--no-skip"}).status, 0);
    EXPECT_FALSE(storedSkip());
    EXPECT_TRUE(skippedOf(run({"--json"})).is_null());
    EXPECT_LT(nlohmann::json::parse(run({"--json"}).out)["next"].get<std::int64_t>(), 2 * 3600);

    const Finished both = run({"--skip-next", "--no-skip"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
}

// With the reminder switched on, the JSON says whether it is due for the
// wake-up counted now, and follows the tray's record of sending it at once.
TEST_F(StatusCommandTest, ReportsTheReminderAndWatchesTheTraysRecord) {
    // A wake-up 7 h 58 min ahead, rounded down to the minute: its countdown
    // started two to three minutes ago, inside the reminder's ten.
    const auto fields = Calendar::utc().fields(systemNow() + 7h + 58min);
    ScheduleParameters schedule;
    schedule.id = Uuid::random();
    schedule.frequency = Frequency::once;
    schedule.date = {fields.year, fields.month, fields.day};
    schedule.time = {fields.hour, fields.minute};
    const Instant wakeUp = Calendar::utc().nextMatch({.year = fields.year, .month = fields.month,
                                                      .day = fields.day, .weekday = std::nullopt,
                                                      .hour = fields.hour, .minute = fields.minute},
                                                     systemNow())
                               .value();
    {
        QSettingsStore store;
        store.setBytes("schedules", encodeSchedules({schedule}));
        EXPECT_EQ(nlohmann::json::parse(run({"--json"}).out)["reminder"], "off");
        store.setText("windDownReminder", "true");
    }
    EXPECT_EQ(nlohmann::json::parse(run({"--json"}).out)["reminder"], "due");

    // Where the tray keeps it when XDG_STATE_HOME is unset; the folder is
    // there once the tray has run (its log lives there too).
    const fs::path record = root_ / ".local" / "state" / "Dawnlet" / "reminder.conf";
    fs::create_directories(record.parent_path());
    const Spawned child = spawn({"--watch", "--json"});
    const auto nextLine = [&child](std::chrono::milliseconds limit) -> std::optional<std::string> {
        std::string line;
        char c = 0;
        pollfd output{child.output, POLLIN, 0};
        while (poll(&output, 1, static_cast<int>(limit.count())) == 1 && read(child.output, &c, 1) == 1) {
            if (c == '\n') return line;
            line.push_back(c);
        }
        return std::nullopt;
    };
    const auto first = nextLine(20s);
    ASSERT_TRUE(first);
    EXPECT_EQ(nlohmann::json::parse(*first)["reminder"], "due");
    // The countdown's text and percentage change on whole minutes (the
    // wake-up lies on one), which prints anew anyway; the record is written
    // well clear of such a change and must show before the next one.
    Instant change = std::chrono::ceil<std::chrono::minutes>(systemNow());
    if (change - systemNow() < 25s) {
        std::this_thread::sleep_until(change + 1s);
        change += 1min;
    }
    {
        QSettingsStore state(record);
        recordRemindedWakeUp(state, wakeUp);
    }
    bool sent = false;
    const Instant deadline = change - 2s;
    while (!sent && systemNow() < deadline) {
        const auto line = nextLine(std::chrono::floor<std::chrono::milliseconds>(deadline - systemNow()));
        if (!line) break;
        sent = nlohmann::json::parse(*line)["reminder"] == "sent";
    }
    EXPECT_TRUE(sent) << "the record did not show before the next minute";

    kill(child.pid, SIGTERM);
    close(child.output);
    EXPECT_EQ(waitFor(child.pid, 20s), std::optional<int>(0));
    close(child.errors);
}

}  // namespace
}  // namespace dawnlet
