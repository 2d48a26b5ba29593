/*
 * Checks the XDG autostart entry that opens the program at login, from its Exec line to the file
 * on disk. autostartEntryText quotes or refuses a program path, autostartProgram reads the first
 * argument back, and XdgAutostartLoginItem is on when the entry file is active and starts its
 * program. The AutostartFolder fixture gives each test its own program and entry path. Some tests
 * change the state of the whole process, such as the working folder or the file size limit, and
 * must put it back. The last two let outside tools read the entry as a session would.
 */
#include "platform/desktop/login_item.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/file_helpers.h"
#include "support/qt_test_application.h"
#include "support/recording_log.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Registered while globals are set up, before the tests run; gtest takes ownership and deletes the
// environment. The variable exists only to make the call happen.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new dawnlet::testing::QtTestApplication<QCoreApplication>("test-login-item"));

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    // The order of a folder listing is not fixed, so a test that expects more than one name has to
    // compare without order.
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    return names;
}

// A program that does nothing, at `path`.
void makeProgram(const fs::path& path) {
    writeFile(path, "#!/bin/sh\n");
    // Mode 0750: the program must be executable to pass as one.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Gives the Exec value only when there is exactly one such line. With none or several it returns
// an empty text, so a path that managed to add a second Exec line fails the comparison in the
// caller.
std::string execValue(const std::string& entryText) {
    std::istringstream lines(entryText);
    std::string found;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Exec=")) {
            found = line.substr(5);
            ++count;
        }
    }
    return count == 1 ? found : std::string();
}

std::string entryTextFor(const fs::path& executable) {
    auto text = autostartEntryText(executable);
    // A refusal is reported as a test failure here and gives an empty text, so the caller's own
    // checks go on instead of std::get throwing.
    if (const auto* refusal = std::get_if<LoginItemError>(&text)) {
        ADD_FAILURE() << executable << " refused: " << refusal->message;
        return {};
    }
    return std::get<std::string>(text);
}

// Folders whose names autostart entries must quote; each is a real path.
const std::vector<std::string> kHostileNames = {
    "plain", "with space", "semi;colon|pipe&amp", "<angle>*?#~(paren)", "ümlaut ✓", "tilde~ {brace} [x] !bang=1",
};
// Folders whose names some session would read differently or not at all.
const std::vector<std::string> kRefusedNames = {"a\"quote", "$HOME", "`id`", "$(touch pwned)", "it's", "\"$`'"};

TEST(AutostartEntry, ExecGivesBackExactlyTheProgramAndTheLoginMarker) {
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(name);
        // The program's name has a space too, so even the folder "plain" gives a path that needs
        // quotes.
        const std::string path = "/opt/" + name + "/dawn let";
        const std::string exec = execValue(entryTextFor(path));
        EXPECT_EQ(autostartProgram(exec), path);
        // The quote closes before the marker, which keeps --login an argument of its own and not a
        // part of the path.
        EXPECT_TRUE(exec.ends_with("\" --login")) << exec;
    }
}

TEST(AutostartEntry, RefusesPathsThatSessionsReadDifferently) {
    struct Case {
        const char* path;
        // Whether the message repeats the path. It does for characters that sessions read
        // differently, but not for control characters, bytes that are not UTF-8 or a relative
        // path.
        bool namesPath;
    };
    // The path with a line feed would put a second Exec line into the entry. The bytes ff and fe
    // never occur in UTF-8, and ed a0 80 encodes a surrogate, which UTF-8 does not allow.
    const Case cases[] = {
        {"/opt/100%/dawnlet", true},
        {"/opt/%f/dawnlet", true},
        {"/opt/back\\slash/dawnlet", true},
        {"/opt/it's/dawnlet", true},
        {"/opt/a\"quote/dawnlet", true},
        {"/opt/`id`/dawnlet", true},
        {"/opt/$HOME/dawnlet", true},
        {"/opt/$(touch pwned)/dawnlet", true},
        {"/opt/line\nExec=/bin/sh/dawnlet", false},
        {"/opt/tab\t/dawnlet", false},
        {"/opt/\xff\xfe/dawnlet", false},
        {"/opt/\xed\xa0\x80/dawnlet", false},
        {"relative/dawnlet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto text = autostartEntryText(c.path);
        const auto* refusal = std::get_if<LoginItemError>(&text);
        ASSERT_NE(refusal, nullptr);
        EXPECT_FALSE(refusal->message.empty());
        EXPECT_EQ(refusal->message.find(c.path) != std::string::npos, c.namesPath) << refusal->message;
        if (c.namesPath) {
            // One message for every character that sessions read differently.
            std::string general = std::get<LoginItemError>(autostartEntryText("/opt/100%/dawnlet")).message;
            // Puts this case's path into the message for "/opt/100%/dawnlet"; the result must be
            // the message this case got. That other path has to be one whose message names it, or
            // find has nothing to replace.
            general.replace(general.find("/opt/100%/dawnlet"), std::string_view("/opt/100%/dawnlet").size(), c.path);
            EXPECT_EQ(refusal->message, general);
        }
    }
}

// Two layers are undone in order: first the escapes of the entry file, then the quoting of the
// command line. So a\\"b\\$c\\`d\\\\e becomes a\"b\$c\`d\\e and then a"b$c`d\e. For the same
// reason \s is a space before the arguments are split: within quotes it belongs to the path,
// without them it ends the argument at "/opt/my". A quote that is never closed gives no program at
// all.
TEST(AutostartEntry, ProgramIsTheFirstArgumentUnquoted) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"dawnlet --login", "dawnlet"},
        {"  /usr/bin/dawnlet", "/usr/bin/dawnlet"},
        {R"("/opt/my apps/dawnlet" --login)", "/opt/my apps/dawnlet"},
        {R"("/opt/a\\"b\\$c\\`d\\\\e" x)", "/opt/a\"b$c`d\\e"},
        {R"('/opt/it is/dawnlet' --login)", "/opt/it is/dawnlet"},
        {R"("/opt/my\sapps/dawnlet")", "/opt/my apps/dawnlet"},
        {R"(/opt/my\sapps/dawnlet)", "/opt/my"},
        {R"(/opt/"my apps"/dawnlet)", "/opt/my apps/dawnlet"},
        {R"("/opt/unclosed --login)", std::nullopt},
        {R"('/opt/unclosed)", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, program] : cases) {
        EXPECT_EQ(autostartProgram(value), program) << value;
    }
}

class AutostartFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        program_ = fs::path(root_.path().toStdString()) / "bin" / "dawnlet";
        makeProgram(program_);
        // The entry's folder is not created, so switching on has to do that. The path is laid out
        // so that root/config can serve as XDG_CONFIG_HOME.
        entry_ = fs::path(root_.path().toStdString()) / "config" / "autostart" / "org.dawnlet.Dawnlet.desktop";
    }

    [[nodiscard]] fs::path root() const { return root_.path().toStdString(); }

    // Removes the folder and all that is in it when the fixture goes, provided the rights allow
    // it.
    QTemporaryDir root_;
    fs::path program_;
    fs::path entry_;
};

TEST_F(AutostartFolder, StatusFollowsTheRulesSessionsStartBy) {
    const std::string exec = "Exec=\"" + program_.string() + "\" --login\n";
    // Points to a program that does not exist, so the entry would start nothing and counts as off.
    const std::string missing = "Exec=\"" + (root() / "moved" / "dawnlet").string() + "\" --login\n";
    // Only keys in the [Desktop Entry] group count, so Hidden=true under an action changes
    // nothing, and neither does Hidden[de], which is a key of its own. Blanks around key and value
    // and a trailing CR are ignored. A bare name such as sh is looked up on the PATH, but
    // bin/dawnlet has a slash without being absolute and reads off.
    const std::pair<std::string, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\n" + exec, true},
        {"[Desktop Entry]\n" + exec + "Hidden=true\n", false},
        {"# comment\n[Desktop Entry]\n" + exec + "  Hidden = true \r\n", false},
        {"[Desktop Entry]\n" + exec + "Hidden=false\n", true},
        {"[Desktop Entry]\n" + exec + "Hidden[de]=true\n", true},
        {"[Desktop Entry]\n" + exec + "[Desktop Action x]\nHidden=true\n", true},
        {"[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\n" + missing, false},
        {"[Desktop Entry]\nExec=\"" + root().string() + "\" --login\n", false},  // a folder, not a program
        {"[Desktop Entry]\n" + exec + "TryExec=" + (root() / "nothing").string() + "\n", false},
        {"[Desktop Entry]\nExec=sh -c true\n", true},
        {"[Desktop Entry]\nExec=no-such-program-on-path --login\n", false},
        {"[Desktop Entry]\nExec=bin/dawnlet --login\n", false},
        {"[Desktop Entry]\nType=Application\n", false},
        {"[Other]\n" + exec, false},
        {"", false},
    };
    // A relative program names whatever the session's working folder holds;
    // this one holds bin/dawnlet.
    const fs::path saved = fs::current_path();
    // The working folder belongs to the whole process. The checks in the loop are EXPECT and not
    // ASSERT, as an early return would skip the line that sets it back.
    fs::current_path(root());
    for (const auto& [text, active] : cases) {
        EXPECT_EQ(autostartEntryIsActive(text), active) << text;
    }
    fs::current_path(saved);
}

TEST_F(AutostartFolder, OnWritesTheEntryAndOffRemovesIt) {
    XdgAutostartLoginItem loginItem(entry_, program_);
    EXPECT_FALSE(loginItem.isEnabled());

    EXPECT_EQ(loginItem.setEnabled(true), std::nullopt);
    EXPECT_TRUE(loginItem.isEnabled());
    // The file holds exactly the text that autostartEntryText gives for this program.
    EXPECT_EQ(readFile(entry_), entryTextFor(program_));
    EXPECT_EQ(fs::status(entry_).permissions(), fs::perms(0644));
    // The folder had to be created on the way, and only its owner may enter it.
    EXPECT_EQ(fs::status(entry_.parent_path()).permissions(), fs::perms::owner_all);
    // Nothing lies beside the entry, so no temporary file was left from writing it.
    EXPECT_THAT(folderNames(entry_.parent_path()), ::testing::ElementsAre(entry_.filename().string()));

    EXPECT_EQ(loginItem.setEnabled(false), std::nullopt);
    EXPECT_FALSE(fs::exists(entry_));
    EXPECT_FALSE(loginItem.isEnabled());
    // Switching off what is already off is no error.
    EXPECT_EQ(loginItem.setEnabled(false), std::nullopt);
}

TEST_F(AutostartFolder, OnlyAnEntryThatStartsThisProgramCountsAsOn) {
    const fs::path link = root() / "links" / "dawnlet";
    fs::create_directories(link.parent_path());
    // A link to the program counts as the program, so the paths can't simply be compared as text.
    fs::create_symlink(program_, link);
    const fs::path other = root() / "bin" / "other";
    makeProgram(other);
    // Puts the test's bin folder first, so the bare name "dawnlet" leads to this program, while
    // "true" is still found and is another one.
    const testing::ScopedEnv path("PATH", (root() / "bin").string() + ":/usr/bin:/bin");
    // The program that Exec starts decides, not the --login marker: "true --login" is off, and the
    // last case is on without the marker. TryExec may name another program, as it only has to be
    // there.
    const std::pair<std::string, bool> cases[] = {
        {"Exec=\"" + program_.string() + "\" --login", true},
        {"Exec=" + link.string() + " --login", true},
        {"Exec=dawnlet --login", true},
        {"Exec=/bin/true", false},
        {"Exec=true --login", false},
        {"Exec=other", false},
        {"Exec=\"" + program_.string() + "\"\nTryExec=" + other.string(), true},
    };
    for (const auto& [exec, on] : cases) {
        writeFile(entry_, "[Desktop Entry]\nType=Application\n" + exec + "\n");
        EXPECT_EQ(XdgAutostartLoginItem(entry_, program_).isEnabled(), on) << exec;
    }
}

TEST_F(AutostartFolder, OnRewritesAnEntryThatNoLongerStartsThisProgram) {
    // The first entry names a program that is gone; the second names the right one but is hidden.
    // Both read off, and switching on must replace either of them.
    for (const std::string& stale : {"[Desktop Entry]\nExec=\"" + (root() / "old" / "dawnlet").string() + "\"\n",
                                     "[Desktop Entry]\nExec=\"" + program_.string() + "\"\nHidden=true\n"}) {
        writeFile(entry_, stale);
        XdgAutostartLoginItem loginItem(entry_, program_);
        EXPECT_FALSE(loginItem.isEnabled());
        EXPECT_EQ(loginItem.setEnabled(true), std::nullopt);
        EXPECT_TRUE(loginItem.isEnabled());
        EXPECT_EQ(autostartProgram(execValue(readFile(entry_))), program_.string());
    }
}

TEST_F(AutostartFolder, AFailedWriteKeepsTheEarlierEntryAndLeavesNoTemporaryFile) {
    // The Name line sets this text apart from what setEnabled would write, so the comparison at
    // the end can tell whether the old entry is still there.
    const std::string earlier = "[Desktop Entry]\nExec=\"" + program_.string() + "\" --login\nName=earlier\n";
    writeFile(entry_, earlier);
    XdgAutostartLoginItem loginItem(entry_, program_);

    // Files may grow to 16 bytes only: the write of the new entry fails half way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. While it is
    // ignored, the write fails with "File too large" instead.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because a process without privileges can't raise a hard
    // limit again.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here. The limit holds for all files of this process, so the checks
    // wait until it and the signal handler are back.
    const auto failure = loginItem.setEnabled(true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(failure, LoginItemError{"Can't write " + entry_.string() + ": File too large"});
    EXPECT_EQ(readFile(entry_), earlier);
    EXPECT_THAT(folderNames(entry_.parent_path()), ::testing::ElementsAre(entry_.filename().string()));
}

// The entry is a FIFO that nobody writes to, so a plain open for reading would hang.
TEST_F(AutostartFolder, SomethingOtherThanAFileInTheEntrysPlaceReadsOffWithoutWaiting) {
    fs::create_directories(entry_.parent_path());
    ASSERT_EQ(::mkfifo(entry_.c_str(), 0600), 0);
    testing::RecordingLog log;
    XdgAutostartLoginItem loginItem(entry_, program_, &log);

    const auto isEnabledWithin5s = [&] {
        // Runs on a thread of its own so that the wait can have a limit. The future waits for that
        // thread in get() and when it is destroyed, so a reading that hangs has to be released
        // before either.
        auto reading = std::async(std::launch::async, [&loginItem] { return loginItem.isEnabled(); });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting for a writer after 5 s";
            // A writer that comes and goes lets the reading end.
            ::close(::open(entry_.c_str(), O_RDWR | O_NONBLOCK));
        }
        return reading.get();
    };
    EXPECT_FALSE(isEnabledWithin5s());
    EXPECT_FALSE(isEnabledWithin5s());
    // Two readings but one line: the reason is logged once, not each time the state is asked for.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{entry_.string() + ": not a regular file, so Open at Login reads off"});

    // Switching on puts a real entry in its place.
    EXPECT_EQ(loginItem.setEnabled(true), std::nullopt);
    EXPECT_TRUE(loginItem.isEnabled());
}

TEST_F(AutostartFolder, LeftoversOfKilledWritesAreClearedAndNothingElse) {
    const fs::path folder = entry_.parent_path();
    // A leftover is named after the entry, with a dot in front and six letters or digits at the
    // end.
    const std::string ours = ".org.dawnlet.Dawnlet.desktop.";
    writeFile(entry_, "[Desktop Entry]\n");
    for (const std::string& name : {ours + "a1B2c3", ours + "ZZZZZZ"}) {
        writeFile(folder / name, "[Desktop Entry]\nExec=");
        // Moved two minutes into the past, as the age decides too: "Fr3shB" below has the same
        // form of name but was just written, and it stays.
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    // Fresh: another copy's write in progress.
    const std::vector<std::string> kept = {
        ours + "abc", ours + "abcdefg", ours + "ab-d12", ".other.desktop.ABC123", "notes.desktop", ours + "link00",
        ours + "dir000", ours + "Fr3shB",
    };
    for (const std::string& name : kept) writeFile(folder / name, "keep");
    const fs::path elsewhere = root() / "elsewhere.txt";
    writeFile(elsewhere, "someone's file");
    // The loop above made plain files of these two names. They are replaced by a link and a
    // folder, which must stay although their names have the right form.
    fs::remove(folder / (ours + "link00"));
    fs::create_symlink(elsewhere, folder / (ours + "link00"));
    fs::remove(folder / (ours + "dir000"));
    fs::create_directory(folder / (ours + "dir000"));

    EXPECT_EQ(XdgAutostartLoginItem(entry_, program_).clearLeftovers(), 2);

    std::vector<std::string> expected = kept;
    expected.push_back(entry_.filename().string());
    EXPECT_THAT(folderNames(folder), ::testing::UnorderedElementsAreArray(expected));
    // The link's target must not have been touched either.
    EXPECT_EQ(readFile(elsewhere), "someone's file");
    // A folder that does not exist has nothing to clear, which gives 0 and not an error.
    EXPECT_EQ(XdgAutostartLoginItem(root() / "none" / entry_.filename(), program_).clearLeftovers(), 0);
}

TEST_F(AutostartFolder, FailuresCarryTheSystemsMessageAndThePath) {
    // A file where the autostart folder belongs.
    writeFile(entry_.parent_path(), "");
    // The parent of the entry is now a file, so the folder can't be created, and reading the state
    // gives off.
    XdgAutostartLoginItem blocked(entry_, program_);
    EXPECT_EQ(blocked.setEnabled(true),
              LoginItemError{"Can't create the folder " + entry_.parent_path().string() + ": Not a directory"});
    EXPECT_FALSE(blocked.isEnabled());

    // A folder where the entry belongs cannot be removed as an entry.
    const fs::path folderEntry = root() / "other" / "org.dawnlet.Dawnlet.desktop";
    // The inner folder keeps this one from being empty, so a call that removes empty folders would
    // not succeed either.
    fs::create_directories(folderEntry / "inside");
    EXPECT_EQ(XdgAutostartLoginItem(folderEntry, program_).setEnabled(false),
              LoginItemError{"Can't remove " + folderEntry.string() + ": Is a directory"});

    // A program path that is not absolute is refused. The autostart folder is still blocked by the
    // file from above, yet the message is about the program, so the program is checked before the
    // folder is touched.
    EXPECT_EQ(XdgAutostartLoginItem(entry_, "dawnlet").setEnabled(true)->message,
              "Dawnlet can't tell where its program file is, so it can't open at login.");
    const auto refused = XdgAutostartLoginItem(entry_, root() / "100%" / "dawnlet").setEnabled(true);
    ASSERT_TRUE(refused);
    EXPECT_THAT(refused->message, ::testing::HasSubstr("100%"));
}

TEST_F(AutostartFolder, AReadOnlyFolderRefusesBothWays) {
    // Root may write to a folder whatever its mode says, so neither refusal would come.
    if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
    fs::create_directories(entry_.parent_path());
    XdgAutostartLoginItem loginItem(entry_, program_);
    ASSERT_EQ(loginItem.setEnabled(true), std::nullopt);
    // Removing a file takes the write right on its folder, not on the file. Reading is still
    // allowed, so the entry goes on counting as on after the failed removal.
    fs::permissions(entry_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(loginItem.setEnabled(false), LoginItemError{"Can't remove " + entry_.string() + ": Permission denied"});
    EXPECT_TRUE(loginItem.isEnabled());
    // The rights come back for a moment so that the entry can really be removed; then the folder
    // is closed again to try the writing.
    fs::permissions(entry_.parent_path(), fs::perms::owner_all);
    ASSERT_EQ(loginItem.setEnabled(false), std::nullopt);
    fs::permissions(entry_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(loginItem.setEnabled(true), LoginItemError{"Can't write " + entry_.string() + ": Permission denied"});
    EXPECT_FALSE(loginItem.isEnabled());
    // Without the write right the fixture could not clear its folder away.
    fs::permissions(entry_.parent_path(), fs::perms::owner_all);
}

TEST_F(AutostartFolder, TheEntryPathFollowsXdgConfigHome) {
    {
        // The inner block ends this setting before the next one for the same variable begins.
        const testing::ScopedEnv config("XDG_CONFIG_HOME", (root() / "config").string());
        EXPECT_EQ(autostartEntryPath(), entry_);
    }
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config in the home
    // folder.
    const testing::ScopedEnv config("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(autostartEntryPath(),
              fs::path(std::getenv("HOME")) / ".config" / "autostart" / "org.dawnlet.Dawnlet.desktop");
}

TEST_F(AutostartFolder, WithoutAGivenProgramTheEntryStartsThisOne) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(runningExecutable(), self);
    // Without a second argument the item takes the running executable, which here is the test
    // program itself.
    XdgAutostartLoginItem loginItem(entry_);
    ASSERT_EQ(loginItem.setEnabled(true), std::nullopt);
    EXPECT_EQ(autostartProgram(execValue(readFile(entry_))), self.string());
}

// What a desktop session does with the entry: the validator finds nothing to
// say, and GLib, which GNOME and others start autostart programs through,
// reads the Exec line back into exactly this program and the login marker.
TEST_F(AutostartFolder, ADesktopSessionWouldStartExactlyThisProgram) {
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(name);
        const fs::path program = root() / name / "dawn let";
        // The program has to exist, as an entry whose program is missing reads off and the check
        // of isEnabled below would fail.
        makeProgram(program);
        XdgAutostartLoginItem loginItem(entry_, program);
        ASSERT_EQ(loginItem.setEnabled(true), std::nullopt);
        ASSERT_TRUE(loginItem.isEnabled());

        QProcess validate;
        // Warnings may come on either channel and need not change the exit code, so both are
        // merged and the output must be empty as well.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry_.string())});
        // This is also false when the tool could not be started, hence the hint at the package.
        ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) missing?";
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll().toStdString(), "");

        QProcess glib;
        glib.start(QStringLiteral(DAWNLET_SYSTEM_PYTHON),
                   {QStringLiteral(DAWNLET_DESKTOP_ENTRY_ARGV), QString::fromStdString(entry_.string())});
        ASSERT_TRUE(glib.waitForFinished(30000)) << "python3-gi missing?";
        const std::string output = glib.readAllStandardOutput().toStdString();
        ASSERT_EQ(glib.exitCode(), 0) << output << glib.readAllStandardError().toStdString();
        // The script prints the arguments GLib would start as a JSON array. Comparing the whole
        // array rules out a path split at a space and any extra argument.
        EXPECT_EQ(nlohmann::json::parse(output), nlohmann::json::array({program.string(), "--login"}));
    }
}

// Where the session runs through systemd, its generator turns the entry into
// a unit, and the unit must load with exactly this program in it: a path the
// generator quotes in a way the unit's own reader refuses would start
// nothing at login, and nobody would be told. Such a path must be refused.
TEST_F(AutostartFolder, SystemdsAutostartGeneratorMakesAUnitThatLoads) {
    const QString generator = QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!QFileInfo(generator).isExecutable() || analyze.isEmpty()) GTEST_SKIP() << "systemd is not installed";
    // The refused names take part too, as the rule covers both lists: a name is either refused or
    // gives a unit that loads.
    std::vector<std::string> names = kHostileNames;
    names.insert(names.end(), kRefusedNames.begin(), kRefusedNames.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path program = root() / name / "dawn let";
        makeProgram(program);
        // setEnabled returns an error when it refuses, and a refused path needs no unit.
        if (XdgAutostartLoginItem(entry_, program).setEnabled(true)) continue;

        const fs::path units = root() / "units";
        // Emptied for each name, so a unit made for an earlier name can't pass for this one.
        fs::remove_all(units);
        fs::create_directories(units);
        QProcess generate;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((root() / "config").string()));
        // Points to a folder that does not exist, so the autostart entries of the machine itself
        // stay out of the result.
        variables.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString((root() / "none").string()));
        generate.setProcessEnvironment(variables);
        generate.setProcessChannelMode(QProcess::MergedChannels);
        const QString out = QString::fromStdString(units.string());
        // A systemd generator takes three output folders, for normal, early and late priority. One
        // folder for all three leaves a single place to look in.
        generate.start(generator, {out, out, out});
        ASSERT_TRUE(generate.waitForFinished(30000));
        const fs::path unit = units / "app-org.dawnlet.Dawnlet@autostart.service";
        ASSERT_TRUE(fs::exists(unit)) << generate.readAll().toStdString();
        const std::string text = readFile(unit);
        // The colon tells systemd not to replace variables in the command line, so the path must
        // stand there as it is.
        EXPECT_THAT(text, ::testing::HasSubstr("ExecStart=:\"" + program.string() + "\" --login\n"));

        // systemd-analyze reads a unit as the service manager would load it;
        // an instance name needs its template, so it gets a plain one.
        const fs::path check = root() / "check" / "dawnlet-login-check.service";
        writeFile(check, text);
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        // Manual pages are left out, as only the loading of the unit matters here.
        verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), QString::fromStdString(check.string())});
        ASSERT_TRUE(verify.waitForFinished(30000));
        EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
    }
}

}  // namespace
}  // namespace dawnlet
