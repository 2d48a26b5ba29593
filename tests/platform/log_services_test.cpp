/*
 * Tests how the program describes the machine, its installed and running copies and its own
 * launch, and how that description reaches the log. The probes are tried one by one on files made
 * in a temporary folder, which take the place of the real system paths passed to them. The last
 * test takes a whole LaunchSnapshot of the test process; launchReport turns such a snapshot into
 * lines, and showLog writes them as one log entry with the status line at the end.
 */
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/launch_report.h"
#include "model/stored_schedules.h"
#include "platform/desktop/launch_snapshot.h"
#include "platform/desktop/login_item.h"
#include "platform/desktop/show_log.h"
#include "support/file_helpers.h"
#include "support/fake_login_item.h"
#include "support/memory_settings_store.h"
#include "support/recording_file_revealer.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "dawnlet-services-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer it is given, so the pattern must be a writable
        // string and is the folder's name afterwards.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Points the XDG folders and HOME at a temporary folder for one test.
class ScopedHome {
public:
    explicit ScopedHome(const fs::path& root) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            // The value is copied, as the pointer from getenv may not outlive the setenv calls
            // below. A variable that was not set is kept as nullopt, apart from an empty one, so
            // that the destructor can unset it again.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    ~ScopedHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The value may stand in double quotes, single quotes or none. Within double quotes a backslash is
// dropped before a quote, a backslash or a dollar sign, so \$5 gives $5. A commented line and an
// empty name both count as no name.
TEST(OsRelease, PrettyNameUndoesShellQuoting) {
    EXPECT_EQ(osReleasePrettyName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(osReleasePrettyName("PRETTY_NAME='Fedora Linux 41'"), "Fedora Linux 41");
    EXPECT_EQ(osReleasePrettyName("PRETTY_NAME=Arch"), "Arch");
    EXPECT_EQ(osReleasePrettyName(R"(PRETTY_NAME="Say \"hi\" \\ \$5")"), R"(Say "hi" \ $5)");
    EXPECT_EQ(osReleasePrettyName("NAME=Debian\n#PRETTY_NAME=x\n"), std::nullopt);
    EXPECT_EQ(osReleasePrettyName("PRETTY_NAME=\"\"\n"), std::nullopt);
}

TEST(OsRelease, FirstExistingFileSpeaksForTheSystem) {
    TemporaryFolder folder;
    const fs::path etc = folder.path() / "etc-os-release";
    const fs::path lib = folder.path() / "lib-os-release";
    writeFile(lib, "PRETTY_NAME=\"From lib\"\n");
    EXPECT_EQ(systemName({etc, lib}), "From lib");
    writeFile(etc, "NAME=Nameless\n");
    // The first file now exists but has no PRETTY_NAME. The answer is the fallback "Linux" and not
    // "From lib": the first file that exists decides, even when it has nothing to say.
    EXPECT_EQ(systemName({etc, lib}), "Linux");
    EXPECT_EQ(systemName({folder.path() / "missing"}), "Linux");
}

TEST(MachineModel, ReadsTheTrimmedFirstLine) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "product_name";
    writeFile(file, "  ThinkPad X1 Carbon Gen 9 \nrest\n");
    EXPECT_EQ(machineModel(file), "ThinkPad X1 Carbon Gen 9");
    // A first line of nothing but blanks counts as no model, just like a missing file.
    writeFile(file, " \n");
    EXPECT_EQ(machineModel(file), std::nullopt);
    EXPECT_EQ(machineModel(folder.path() / "missing"), std::nullopt);
}

TEST(MachineModel, ReadsNoMoreOfTheFileThanItsFirst64KiB) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "product_name";
    // Ten million bytes without a line end: a reader that looks for the end of the first line
    // would take in the whole file. The limit leaves 64 * 1024 = 65,536 of them.
    writeFile(file, std::string(10'000'000, 'x'));
    const auto model = machineModel(file);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->size(), 65'536U);
}

// Opening a FIFO for reading normally blocks until a writer opens it, and here none ever does. The
// reading runs in a child process because a blocked process can be killed, while a blocked thread
// would hang the test program.
TEST(MachineModel, AFifoInTheFilesPlaceIsNotWaitedOn) {
    TemporaryFolder folder;
    const fs::path fifo = folder.path() / "product_name";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = ::fork();
    // The exit code carries the result: 0 when no model was read, 1 when there was one. _exit
    // leaves out the exit handlers and buffered output that the child inherited from the test
    // program.
    if (child == 0) ::_exit(machineModel(fifo) ? 1 : 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // With WNOHANG waitpid returns 0 while the child still runs, so the loop looks again every 20
    // ms until the deadline.
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "still reading " << fifo << " after 5 s";
        }
        ::usleep(20'000);
    }
    // A child ended by a signal has no exit code, so WIFEXITED has to be checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Relative and empty entries are dropped, and "/a/" is the same folder as "/a". "/usr/bin" keeps
// the place it has in the search path and is not repeated among the usual folders. A home that is
// not absolute adds no ".local/bin".
TEST(CopySearchFolders, TakesAbsolutePathEntriesThenTheUsualFoldersOnce) {
    EXPECT_THAT(copySearchFolders("/a:relative::/usr/bin:/a/:/b", "/h"),
                ElementsAre("/a", "/usr/bin", "/b", "/usr/local/bin", "/opt/dawnlet/bin", "/h/.local/bin"));
    EXPECT_THAT(copySearchFolders(std::nullopt, "relative"),
                ElementsAre("/usr/local/bin", "/usr/bin", "/opt/dawnlet/bin"));
}

TEST(InstalledCopies, FindsExecutablesOnceWithTheirVersionsWithoutRunningThem) {
    TemporaryFolder folder;
    const fs::path& root = folder.path();
    const fs::path ran = root / "ran";
    // Should anything run a copy, it would leave a trace.
    const std::string script = "#!/bin/sh\ntouch '" + ran.string() + "'\n";
    // Markers are put together at run time so that this program holds none but its own.
    writeFile(root / "a" / "dawnlet", script + std::string(kVersionMarkerPrefix) + "0.0.9 (3)" + '\0');
    // Executable but without a marker: it is listed, with no version.
    writeFile(root / "d" / "dawnlet", script);
    // Has a marker but loses its execute right below, so it must not be listed.
    writeFile(root / "c" / "dawnlet", script + std::string(kVersionMarkerPrefix) + "9.9 (9)" + '\0');
    fs::create_directories(root / "b");
    fs::create_directory_symlink(root / "a", root / "b" / "alias");
    fs::create_symlink(root / "a" / "dawnlet", root / "b" / "dawnlet");
    // A folder with the program's name is no copy either.
    fs::create_directories(root / "e" / "dawnlet");
    fs::permissions(root / "a" / "dawnlet", fs::perms::owner_all);
    fs::permissions(root / "d" / "dawnlet", fs::perms::owner_all);
    fs::permissions(root / "c" / "dawnlet", fs::perms::owner_read | fs::perms::owner_write);

    // Folder b comes first and reaches a/dawnlet through a link; folder a comes last and holds the
    // file itself. The copy is listed once, under its real path, at the place where it was first
    // met.
    const auto copies = findInstalledCopies("dawnlet", {root / "b", root / "c", root / "d", root / "e", root / "a"});

    // The results carry resolved paths, and the temporary folder may itself be reached through a
    // link.
    const std::string real = fs::canonical(root).string();
    EXPECT_THAT(copies, ElementsAre(InstalledCopy{real + "/a/dawnlet", "0.0.9 (3)"},
                                    InstalledCopy{real + "/d/dawnlet", std::nullopt}));
    EXPECT_FALSE(fs::exists(ran));
    // From b this name would lead to a real executable, but a name with a path in it finds
    // nothing.
    EXPECT_THAT(findInstalledCopies("../a/dawnlet", {root / "b"}), IsEmpty());
}

TEST(VersionMarkerFile, IsFoundAcrossChunkBoundariesAndInThisProgram) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "copy";
    const std::string prefix(kVersionMarkerPrefix);
    const std::string marker = prefix + "1.2.3 (45)" + '\0';
    for (std::size_t before : {std::size_t{0}, (std::size_t{1} << 20) - 30, (std::size_t{1} << 20) + 300}) {
        // The file opens with a bare prefix that has no version after it, which the search must
        // pass over. The filler then moves the real marker to about 1 MiB into the file, where a
        // search that reads in chunks could cut it in two.
        writeFile(file, prefix + '\0' + std::string(before, 'x') + marker);
        EXPECT_EQ(readVersionMarker(file), "1.2.3 (45)") << before;
    }
    EXPECT_EQ(readVersionMarker(folder.path() / "missing"), std::nullopt);
    EXPECT_EQ(readVersionMarker(folder.path()), std::nullopt);
    EXPECT_EQ(readVersionMarker("/proc/self/exe"), versionText());
}

// The name of the exe link decides: 200 is left out although its comm matches. Only where there is
// no exe link, as for 300, does comm count, and the path stays unknown. For 40 the " (deleted)"
// that Linux adds to the link of a removed file is taken off. "abc" is no process number, and
// "self" would list 100 twice.
TEST(RunningInstances, MatchesOurNameForThisUserOnly) {
    TemporaryFolder folder;
    const fs::path proc = folder.path();
    const auto process = [&](const char* pid, std::optional<std::string> exe, std::string comm) {
        fs::create_directories(proc / pid);
        // The link may point to nothing, as the tests only need its text.
        if (exe) fs::create_symlink(*exe, proc / pid / "exe");
        writeFile(proc / pid / "comm", comm + "\n");
    };
    process("100", "/opt/x/dawnlet", "dawnlet");
    process("200", "/usr/bin/other", "dawnlet");
    process("300", std::nullopt, "dawnlet");
    process("40", "/usr/bin/dawnlet (deleted)", "dawnlet");
    process("400", std::nullopt, "other");
    process("abc", "/usr/bin/dawnlet", "dawnlet");
    fs::create_directory_symlink(proc / "100", proc / "self");

    // Ordered by number: 40 comes before 100, which an order by folder name would turn round.
    EXPECT_THAT(findRunningInstances("dawnlet", ::getuid(), proc),
                ElementsAre(RunningInstance{"/usr/bin/dawnlet", 40}, RunningInstance{"/opt/x/dawnlet", 100},
                            RunningInstance{std::nullopt, 300}));
    // The folders made here belong to the user running the test, so another user's number finds
    // none.
    EXPECT_THAT(findRunningInstances("dawnlet", ::getuid() + 1, proc), IsEmpty());
    EXPECT_THAT(findRunningInstances("", ::getuid(), proc), IsEmpty());
}

TEST(RunningInstances, FindsThisProcessInTheRealProc) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The test program has a file name of its own, so the search uses that name.
    const auto instances = findRunningInstances(fs::path(self).filename().string(), ::getuid());
    EXPECT_THAT(instances, ::testing::Contains(RunningInstance{self, static_cast<std::int32_t>(::getpid())}));
}

TEST(ShowLog, LogsTheReportAndStatusLineThenRevealsTheFile) {
    LaunchSnapshot snapshot;
    snapshot.version = "0.1.0 (1)";
    snapshot.executablePath = "/usr/bin/dawnlet";
    snapshot.systemName = "Linux";
    snapshot.zoneName = "UTC";
    const std::vector<std::string> report = launchReport(snapshot);

    for (const std::optional<std::string>& status :
         {std::optional<std::string>{}, std::optional<std::string>{"The item DawnletCountdown is hidden. Show Menu Item: Always, nothing to count down"}}) {
        testing::RecordingLog sink;
        testing::RecordingFileRevealer revealer;
        showLog(sink, snapshot, status, "/state/Dawnlet/Dawnlet.log", revealer);

        std::vector<std::string> expected = report;
        // Without a status the last line says that there is no item, so the entry has a status
        // line in both cases.
        expected.push_back(status.value_or("No menu bar item"));
        ASSERT_EQ(sink.entries.size(), 1U);
        EXPECT_EQ(sink.entries[0].message, "Show Log in File Manager");
        EXPECT_EQ(sink.entries[0].details, expected);
        EXPECT_THAT(revealer.revealed, ElementsAre(fs::path("/state/Dawnlet/Dawnlet.log")));
    }
}

TEST(LaunchSnapshot, GathersThisProcessAndTheStoredSettings) {
    TemporaryFolder folder;
    // Declared after the folder, so the old environment is back before the folder is removed.
    ScopedHome home(folder.path());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "test-log-services";
    char* argv[] = {name, nullptr};
    // The application keeps referring to argc and argv, so they are declared before it and outlive
    // it. The offscreen platform set above needs no display and still offers a screen for the
    // snapshot.
    QGuiApplication app(argc, argv);

    testing::MemorySettingsStore store;
    store.setText("showMenu", "counting");
    // The days are stored as Fr, Mo and expected as "Mo Fr" in the summary below, so the order of
    // the week counts and not the stored one.
    store.setBytes("schedules", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","selectedFrequency":"Weekly",)"
                                R"("selectedDays":["Fr","Mo"],"date":{"year":2024,"month":5,"day":1},)"
                                R"("time":{"hour":6,"minute":45},"isChecked":true}])");
    store.setNumber("NSStatusItem Preferred Position DawnletCountdown", 812);
    testing::FakeLoginItemService loginItem(true);

    const LaunchSnapshot snapshot = gatherLaunchSnapshot(store, loginItem);

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(snapshot.executablePath, self);
    EXPECT_EQ(snapshot.version, versionText());
    EXPECT_FALSE(snapshot.systemName.empty());
    EXPECT_FALSE(snapshot.zoneName.empty());
    EXPECT_EQ(snapshot.ownPid, static_cast<std::int32_t>(::getpid()));
    EXPECT_THAT(snapshot.runningInstances, ::testing::Contains(RunningInstance{self, snapshot.ownPid}));
    EXPECT_TRUE(snapshot.openAtLogin);
    EXPECT_FALSE(snapshot.screens.empty());
    EXPECT_EQ(snapshot.showMenu, "counting");
    // Nothing was stored for this setting, and the snapshot says so instead of filling in a
    // default.
    EXPECT_EQ(snapshot.countdownStart, std::nullopt);
    ASSERT_EQ(snapshot.schedules.size(), 1U);
    EXPECT_EQ(scheduleSummary(snapshot.schedules[0]), "Weekly on Mo Fr at 06:45");
    EXPECT_EQ(snapshot.storedEntries, store.entries());

    const auto lines = launchReport(snapshot);
    for (const std::string& line : lines) {
        // The snapshot lists this process among the running ones, but the report must not name it
        // as another copy.
        EXPECT_FALSE(line.starts_with("Also running: " + self + ", pid " + std::to_string(::getpid()))) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    EXPECT_THAT(lines, ::testing::Contains("Open at Login: on"));
    EXPECT_THAT(lines, ::testing::Contains("NSStatusItem Preferred Position DawnletCountdown = 812"));
}

}  // namespace
}  // namespace dawnlet
