#include "log/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/private_tmpfs.h"
#include "support/recording_system_log.h"
#include "support/time_helpers.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;
using Level = testing::RecordingSystemLog::Level;
using Record = testing::RecordingSystemLog::Record;

using testing::utcInstant;
using testing::zone;

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dawnlet-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        file_ = root_ / "state" / "Dawnlet" / "Dawnlet.log";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_ / "state" / "Dawnlet", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    DiagnosticLog makeLog() {
        return DiagnosticLog({.file = file_,
                              .time = {[this] { return now_; }, [] { return zone("Europe/Berlin"); }},
                              .systemLog = systemLog_});
    }

    // The file's content without the time stamp of its (only) first line.
    static std::string withoutStamp(const std::string& content, std::string_view stamp) {
        EXPECT_TRUE(content.starts_with(stamp)) << content;
        return content.substr(std::min(stamp.size(), content.size()));
    }

    fs::path root_;
    fs::path file_;
    Instant now_ = utcInstant(2024, 2, 1, 22, 4, 5, 678'900);
    std::shared_ptr<testing::RecordingSystemLog> systemLog_ = std::make_shared<testing::RecordingSystemLog>();
};

constexpr std::string_view kStamp = "2024-02-01 23:04:05.678 +01:00";

struct EntryCase {
    std::string message;
    std::vector<std::string> details;
    std::string text;  // the entry text, as the system log gets it
};

TEST_F(DiagnosticLogTest, FirstEntryCreatesFolderAndFileWithOneLinePerEntryText) {
    const std::vector<EntryCase> cases = {
        {"Quit", {}, "Quit"},
        {"Launched", {"a", "b"}, "Launched\n    a\n    b"},
        {"", {}, ""},
        {"Show", {"first\nsecond", ""}, "Show\n    first\nsecond\n    "},
        {"two\nlines", {"x"}, "two\nlines\n    x"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(root_ / "state");
        systemLog_->records.clear();
        makeLog().log(c.message, c.details);

        EXPECT_EQ(readFile(file_), std::string(kStamp) + " " + c.text + "\n");
        EXPECT_EQ(fs::status(file_.parent_path()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(systemLog_->records, (std::vector<Record>{{Level::notice, c.text}}));
    }
}

TEST_F(DiagnosticLogTest, EntriesAreAppendedInCallOrder) {
    DiagnosticLog log = makeLog();
    log.log("Launched", {"Open at Login: off"});
    now_ += std::chrono::milliseconds{1};
    log.log("Quit");
    EXPECT_EQ(readFile(file_), "2024-02-01 23:04:05.678 +01:00 Launched\n    Open at Login: off\n"
                               "2024-02-01 23:04:05.679 +01:00 Quit\n");
}

TEST(EscapedUtf8, WritesEveryByteOutsideWellFormedUtf8AsItsHexCode) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"Fr\xc3\xbch \xe2\x82\xac \xf0\x9f\x8c\x99 \\x", "Fr\xc3\xbch \xe2\x82\xac \xf0\x9f\x8c\x99 \\x"},
        {"Fr\xfch", "Fr\\xfch"},
        {"\x80\xbf", "\\x80\\xbf"},                      // continuation bytes alone
        {"\xc0\x80", "\\xc0\\x80"},                      // an overlong zero
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},              // an overlong slash
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},              // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},      // past U+10FFFF
        {"\xe2\x82", "\\xe2\\x82"},                      // cut short at the end
        {"\xe2\x82x\xc3\xbc", "\\xe2\\x82x\xc3\xbc"},        // cut short before more text
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(escapedUtf8(c.text), c.escaped) << c.escaped;
}

TEST_F(DiagnosticLogTest, BytesThatAreNotUtf8ReachNeitherLogRaw) {
    makeLog().log("Can't read \xfc", {"last read: '\xff\xfe'"});
    const std::string text = "Can't read \\xfc\n    last read: '\\xff\\xfe'";
    EXPECT_EQ(readFile(file_), std::string(kStamp) + " " + text + "\n");
    EXPECT_EQ(systemLog_->records, (std::vector<Record>{{Level::notice, text}}));
}

TEST(LogTimeStamp, FollowsTheZoneAndKeepsThreeMillisecondDigits) {
    struct Case {
        Instant instant;
        const char* zone;
        const char* stamp;
    };
    const Case cases[] = {
        {utcInstant(2024, 2, 1, 22, 4, 5, 678'999), "Europe/Berlin", "2024-02-01 23:04:05.678 +01:00"},
        {utcInstant(2024, 7, 1, 12, 0, 0, 5'000), "UTC", "2024-07-01 12:00:00.005 Z"},
        {utcInstant(2024, 7, 1, 12, 0, 0), "Europe/London", "2024-07-01 13:00:00.000 +01:00"},
        {utcInstant(2024, 1, 1, 12, 0, 0), "Europe/London", "2024-01-01 12:00:00.000 Z"},
        {utcInstant(2024, 1, 1, 3, 0, 0, 999'999), "America/New_York", "2023-12-31 22:00:00.999 -05:00"},
        {utcInstant(2024, 1, 1, 0, 0, 0), "Asia/Kolkata", "2024-01-01 05:30:00.000 +05:30"},
        {utcInstant(1969, 12, 31, 23, 59, 59, 250'000), "UTC", "1969-12-31 23:59:59.250 Z"},
        // Local mean time before standard time: the offset has seconds.
        {utcInstant(1900, 1, 1, 0, 0, 0), "Europe/Amsterdam", "1900-01-01 00:19:32.000 +00:19:32"},
    };
    for (const Case& c : cases) EXPECT_EQ(logTimeStamp(c.instant, zone(c.zone)), c.stamp) << c.zone;
}

// `count` entries of exactly 100 bytes each, the way the log writes them.
std::string hundredByteEntries(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line = std::string(kStamp) + " Entry " + std::to_string(i) + "\n    ";
        line += std::string(99 - line.size(), 'x');
        text += line + "\n";
    }
    return text;
}

// The sizes are written out here on purpose: a change of either constant
// must show up as a failing test, not follow along.
TEST_F(DiagnosticLogTest, PastOneMillionBytesTheLogIsCutBackToItsNewestHalfMillion) {
    fs::create_directories(file_.parent_path());
    const std::string entry = std::string(kStamp) + " Quit\n";
    const std::string full = hundredByteEntries(10'000);
    ASSERT_EQ(full.size(), 1'000'000U);
    writeFile(file_, full);
    makeLog().log("Quit");
    EXPECT_EQ(fs::file_size(file_), 1'000'000U + entry.size()) << "a file of exactly 1,000,000 bytes is appended to";

    // One byte more, and the newest 500,000 bytes start exactly on an entry,
    // which goes with the rest: that start can't be told from a cut line.
    writeFile(file_, "\n" + full);
    ::chmod(file_.c_str(), 0640);
    makeLog().log("Quit");
    EXPECT_EQ(readFile(file_), full.substr(1'000'000 - 500'000 + 100) + entry);
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640U);
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator{}), 1)
        << "the temporary file of the replacement is left behind";
    EXPECT_EQ(systemLog_->records.size(), 2U) << "a failure was reported";
}

TEST(KeptTail, KeepsOnlyWholeEntries) {
    const std::string entry = "2024-02-01 23:04:05.678 Z Quit\n";
    const std::string detailed = "2024-02-01 23:04:05.679 +01:00 Launched\n    Open at Login: off\n";
    const struct {
        const char* name;
        std::string existing;
        std::string kept;
    } cases[] = {
        {"after a partial line", "ched\n" + entry + detailed, entry + detailed},
        {"after the detail lines of a cut entry", "gin: off\n    Screen: 800×600\n" + detailed, detailed},
        {"inside zero bytes a crash left", std::string(40, '\0') + entry + "\n" + detailed, entry + "\n" + detailed},
        {"a time stamp in the middle of a line", "x 2024-02-01 23:04:05.678 Z no\n" + entry, entry},
        {"on an entry's first byte", entry + detailed, detailed},
        {"no entry at all", "no line feed", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(keptTail(c.existing), c.kept) << c.name;
}

TEST_F(DiagnosticLogTest, AnEntryStartsOnItsOwnLineAfterALastLineWithoutLineFeed) {
    fs::create_directories(file_.parent_path());
    writeFile(file_, "a hand edit");
    makeLog().log("Quit");
    EXPECT_EQ(readFile(file_), "a hand edit\n" + std::string(kStamp) + " Quit\n");

    // The same after a cut-back whose newest entry was cut short.
    const std::string cutShort = std::string(kStamp) + " Launch";
    writeFile(file_, hundredByteEntries(10'000) + cutShort);
    makeLog().log("Quit");
    EXPECT_TRUE(readFile(file_).ends_with(cutShort + "\n" + std::string(kStamp) + " Quit\n"));
}

TEST_F(DiagnosticLogTest, ALinkInTheLogsPlaceIsLeftAloneAndReportedOnce) {
    fs::create_directories(file_.parent_path());
    const fs::path elsewhere = root_ / "elsewhere" / "notes.txt";
    fs::create_directories(elsewhere.parent_path());
    const std::string notes = hundredByteEntries(10'010);  // past the threshold
    writeFile(elsewhere, notes);
    fs::create_symlink(elsewhere, file_);

    DiagnosticLog log = makeLog();
    log.log("Launched");
    log.log("Quit");

    EXPECT_EQ(readFile(elsewhere), notes);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.parent_path()), fs::directory_iterator{}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator{}), 1);
    ASSERT_EQ(systemLog_->records.size(), 3U);
    EXPECT_EQ(systemLog_->records[0], (Record{Level::notice, "Launched"}));
    EXPECT_EQ(systemLog_->records[1].level, Level::error);
    EXPECT_TRUE(systemLog_->records[1].text.starts_with("Can't write the log: " + file_.string()))
        << systemLog_->records[1].text;
    EXPECT_EQ(systemLog_->records[2], (Record{Level::notice, "Quit"}));

    // Once the link is gone the log is written again, and a later link is
    // reported anew.
    fs::remove(file_);
    log.log("Quit");
    EXPECT_EQ(readFile(file_), std::string(kStamp) + " Quit\n");
    fs::remove(file_);
    fs::create_symlink(elsewhere, file_);
    log.log("Quit");
    EXPECT_EQ(systemLog_->records.back().level, Level::error);
}

TEST_F(DiagnosticLogTest, FolderBlockedByAPlainFileLeavesTheEntryInTheSystemLogOnly) {
    fs::create_directories(file_.parent_path().parent_path());
    writeFile(file_.parent_path(), "not a folder");

    makeLog().log("Launched", {"a"});

    ASSERT_EQ(systemLog_->records.size(), 2U);
    EXPECT_EQ(systemLog_->records[0], (Record{Level::notice, "Launched\n    a"}));
    EXPECT_EQ(systemLog_->records[1].level, Level::error);
    EXPECT_TRUE(systemLog_->records[1].text.starts_with("Can't write the log: ")) << systemLog_->records[1].text;
    EXPECT_EQ(readFile(file_.parent_path()), "not a folder");
}

TEST_F(DiagnosticLogTest, FifoInTheLogsPlaceIsReportedWithoutWaitingForAReader) {
    fs::create_directories(file_.parent_path());
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);

    makeLog().log("Quit");

    ASSERT_EQ(systemLog_->records.size(), 2U);
    EXPECT_EQ(systemLog_->records[1].level, Level::error);
    EXPECT_TRUE(fs::is_fifo(file_));
}

TEST_F(DiagnosticLogTest, NoLocationAtAllReportsInsteadOfWriting) {
    file_.clear();
    makeLog().log("Quit");
    ASSERT_EQ(systemLog_->records.size(), 2U);
    EXPECT_EQ(systemLog_->records[1].level, Level::error);
    EXPECT_TRUE(systemLog_->records[1].text.starts_with("Can't write the log: "));
}

// Runs one entry in a child process, after `prepare` (which gives false when
// it could not do its part), so that limits, lost privileges and mounts stay
// there. Returns the child's system-log records; with `fileAfter`, also the
// log file's content as the child sees it afterwards (nothing when there is
// no file), for a file the parent cannot see.
template <typename Prepare>
std::vector<Record> logInChild(const fs::path& file, Prepare prepare, std::string_view message = "Quit",
                               const std::vector<std::string>& details = {},
                               std::optional<std::string>* fileAfter = nullptr) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!prepare()) ::_exit(2);
        auto records = std::make_shared<testing::RecordingSystemLog>();
        DiagnosticLog log({.file = file, .time = fixedTimeSource(Instant{}, Calendar::utc()), .systemLog = records});
        log.log(message, details);
        std::string out;
        for (const Record& r : records->records) {
            out += r.level == Level::notice ? 'N' : 'E';
            out += r.text;
            out += '\0';
        }
        // The log never holds a NUL (escapedUtf8), so it ends this part too.
        if (fileAfter != nullptr && fs::exists(file)) out += 'F' + readFile(file) + '\0';
        const bool written = ::write(channel[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    std::vector<Record> records;
    std::istringstream parts(received);
    for (std::string part; std::getline(parts, part, '\0');) {
        if (part.empty()) continue;
        if (part[0] == 'F' && fileAfter != nullptr) {
            *fileAfter = part.substr(1);
            continue;
        }
        records.push_back({part[0] == 'N' ? Level::notice : Level::error, part.substr(1)});
    }
    return records;
}

// Gives up root in the child, so that permissions hold even when the suite
// runs as root.
std::vector<Record> logWithoutPrivileges(const fs::path& file, const fs::path& root) {
    // The unprivileged child must be able to pass through the temporary folder.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    return logInChild(file, [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); });
}

// Where an entry that can't be written whole would have left half of itself.
const struct {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
} kUnfinishedEntryCases[] = {
    {"appended", "2024-02-01 23:04:05.678 Z Launched\n"},
    {"after a last line without line feed", "a hand edit"},
    {"to a new file", std::nullopt},
};

// A full disk, as a file-size limit: the write stops part way through.
TEST_F(DiagnosticLogTest, AnEntryThatDoesNotFitLeavesNoPartOfItBehind) {
    const std::vector<std::string> details = {"Open at Login: off", "Screen: 1920x1080"};
    for (const auto& c : kUnfinishedEntryCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "state");
        fs::create_directories(file_.parent_path());
        if (c.before) writeFile(file_, *c.before);
        const rlim_t room = c.before.value_or("").size() + 20;
        const auto records = logInChild(
            file_,
            [room] {
                const rlimit limit{room, room};
                return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            "Launched", details);

        EXPECT_EQ(readFile(file_), c.before.value_or(""));
        ASSERT_EQ(records.size(), 2U);
        EXPECT_EQ(records[1].level, Level::error);
        EXPECT_TRUE(records[1].text.starts_with("Can't write the log: " + file_.string())) << records[1].text;
    }
}

// Whether a child of this test may mount its own tmpfs (see
// mountPrivateTmpfs).
bool privateTmpfsAllowed(const fs::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(testing::mountPrivateTmpfs(folder, 64 * 1024) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fills what is free on the file system of `folder` with a file of its own,
// so that the next write there runs out of room once the pages already
// given to other files are used up.
bool fillFileSystem(const fs::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string page(4096, 'x');
    while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) && filler.flush()) {
    }
    return fs::exists(folder / "filler");
}

// A full disk, as a small tmpfs of the child's own: the write stops with
// ENOSPC once the page the log already has is full. The entry is longer than
// a page, so appending always runs out part way.
TEST_F(DiagnosticLogTest, AnEntryThatMeetsAFullDiskLeavesNoPartOfItBehind) {
    if (!privateTmpfsAllowed(root_ / "probe")) GTEST_SKIP() << "no mount namespace for a test here";
    const std::vector<std::string> details(250, "Screen: 1920x1080");
    for (const auto& c : kUnfinishedEntryCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> after;
        const auto records = logInChild(
            file_,
            [this, &c] {
                const fs::path state = root_ / "state";
                if (!testing::mountPrivateTmpfs(state, 64 * 1024)) return false;
                fs::create_directories(file_.parent_path());
                if (c.before) writeFile(file_, *c.before);
                return fillFileSystem(state);
            },
            "Launched", details, &after);

        EXPECT_EQ(after.value_or(""), c.before.value_or(""));
        ASSERT_EQ(records.size(), 2U);
        EXPECT_EQ(records[1].level, Level::error);
        EXPECT_TRUE(records[1].text.starts_with("Can't write the log: " + file_.string())) << records[1].text;
        EXPECT_NE(records[1].text.find("No space left on device"), std::string::npos) << records[1].text;
    }
}

TEST_F(DiagnosticLogTest, ReadOnlyFolderIsReportedOnce) {
    fs::create_directories(file_.parent_path());
    fs::permissions(root_ / "state", fs::perms::all);
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const auto records = logWithoutPrivileges(file_, root_);

    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0], (Record{Level::notice, "Quit"}));
    EXPECT_EQ(records[1].level, Level::error);
    EXPECT_TRUE(records[1].text.starts_with("Can't write the log: ")) << records[1].text;
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(DiagnosticLogTest, FileThatWillNotOpenForWritingKeepsItsContent) {
    fs::create_directories(file_.parent_path());
    fs::permissions(root_ / "state", fs::perms::all);
    fs::permissions(file_.parent_path(), fs::perms::all);
    writeFile(file_, "earlier entries\n");
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const auto records = logWithoutPrivileges(file_, root_);

    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[1].level, Level::error);
    EXPECT_NE(records[1].text.find("Permission denied"), std::string::npos) << records[1].text;
    EXPECT_EQ(readFile(file_), "earlier entries\n");
}

}  // namespace
}  // namespace dawnlet
