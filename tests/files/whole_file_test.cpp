// Files of ours are written whole or not at all and read without ever
// waiting on what stands in their place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/private_folders.h"
#include "files/whole_file.h"
#include "failing_file_calls.h"
#include "support/file_helpers.h"
#include "support/file_size_limit.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::writeFile;

// A size limit plays the full disk: 20,000 bytes against 4,096 makes the write fail part way. The
// result holds a message on failure and is empty on success, which is why success is tested with
// EXPECT_FALSE.
TEST(ReplaceFileWhole, AFullDiskLeavesTheOldFileWholeAndNoCopyBehind) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "Dawnlet.conf";
    const std::string old = "[General]\nshowMenu=counting\n";
    writeFile(file, old);
    const std::string big(20000, 'x');
    {
        const testing::FileSizeLimit limit(4096);
        const auto failure = replaceFileWhole(file, big, LinkPolicy::follow);
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->find("File too large"), std::string::npos) << *failure;
    }
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Dawnlet.conf"});

    // The limit ended with the block above, so the same bytes must now go through. This shows that
    // the earlier failure came from the limit and left nothing that hinders a second try.
    EXPECT_FALSE(replaceFileWhole(file, big, LinkPolicy::follow));
    EXPECT_EQ(readFile(file), big);
}

// A disk that fails only once everything is written, when the copy is
// flushed or closed: as good as full, and nothing of the copy may stay.
class ReplaceFileWholeFailingLate : public ::testing::TestWithParam<testing::FileCall> {};

TEST_P(ReplaceFileWholeFailingLate, LeavesTheOldFileWholeAndNoCopyBehind) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "Dawnlet.conf";
    const std::string old = "[General]\nshowMenu=counting\n";
    writeFile(file, old);
    {
        // The dot at the end matters: it matches the temporary copy, named after the file plus a
        // dot and a suffix, but neither the file itself nor its folder. Calls on those still reach
        // the C library.
        const testing::FailingFileCall failing(GetParam(), file.string() + ".");
        const auto failure = replaceFileWhole(file, "[General]\nshowMenu=always\n", LinkPolicy::follow);
        // Checked before the result, since a save that skips the flush would succeed without
        // having met the fault at all.
        EXPECT_EQ(failing.failures(), 1) << "the copy was never flushed or never closed";
        ASSERT_TRUE(failure) << "reported as saved";
        // The message names the copy, whose suffix is not known in advance, so only its beginning
        // and end can be compared.
        EXPECT_TRUE(failure->starts_with(file.string() + ".")) << *failure;
        EXPECT_TRUE(failure->ends_with(": Input/output error")) << *failure;
    }
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Dawnlet.conf"});
}

INSTANTIATE_TEST_SUITE_P(, ReplaceFileWholeFailingLate,
                         ::testing::Values(testing::FileCall::fsync, testing::FileCall::close),
                         [](const ::testing::TestParamInfo<testing::FileCall>& test) {
                             // Names the runs by the failing call, where the default would be a
                             // bare index.
                             return std::string(test.param == testing::FileCall::fsync ? "fsync" : "close");
                         });

TEST(ReplaceFileWhole, KeepsPermissionsAndWritesThroughALinkOnlyWhenAsked) {
    testing::TemporaryFolder folder;
    const fs::path target = folder.path() / "dotfiles.conf";
    writeFile(target, "old\n");
    ::chmod(target.c_str(), 0640);
    const fs::path link = folder.path() / "Dawnlet.conf";
    // The link holds only the file name, which is resolved from the link's own folder. Resolving
    // it from the working directory instead would miss the target.
    fs::create_symlink(target.filename(), link);

    const auto refused = replaceFileWhole(link, "refused\n", LinkPolicy::refuse);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, link.string() + ": a symbolic link, not ours; left alone");
    EXPECT_EQ(readFile(target), "old\n");

    EXPECT_FALSE(replaceFileWhole(link, "new\n", LinkPolicy::follow));
    // Renaming the new copy over the link would turn it into a plain file and leave the target
    // old. The replacement has to happen at the place the link leads to.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. 0640 has to be carried over from
    // the old file, as a new one gets 0600.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
}

TEST(ReplaceFileWhole, MakesMissingFoldersPrivateAndANewFilePrivate) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "state" / "Dawnlet" / "windows.conf";
    // Both "state" and "Dawnlet" are missing, so the write has to make two folders before it can
    // place the file.
    EXPECT_FALSE(replaceFileWhole(file, "[General]\n", LinkPolicy::refuse));
    EXPECT_EQ(readFile(file), "[General]\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);

    const fs::path blocked = folder.path() / "plain" / "Dawnlet.log";
    writeFile(folder.path() / "plain", "a file where a folder belongs");
    const auto failure = replaceFileWhole(blocked, "x", LinkPolicy::refuse);
    ASSERT_TRUE(failure);
    // The message names the file that was asked for, not the plain file standing in the way.
    EXPECT_EQ(*failure, blocked.string() + ": Not a directory");
}

TEST(WriteNewFile, GivesAUniqueNameWithTheModeOrRemovesWhatItBegan) {
    testing::TemporaryFolder folder;
    // The six X at the end are the part replaced to make the name unique, so one pattern can serve
    // both calls.
    const std::string pattern = (folder.path() / ".entry.desktop.XXXXXX").string();
    const auto first = writeNewFile(pattern, "one", 0644);
    const auto second = writeNewFile(pattern, "two", 0644);
    ASSERT_TRUE(std::holds_alternative<fs::path>(first));
    ASSERT_TRUE(std::holds_alternative<fs::path>(second));
    EXPECT_NE(std::get<fs::path>(first), std::get<fs::path>(second));
    EXPECT_EQ(readFile(std::get<fs::path>(first)), "one");
    EXPECT_EQ(readFile(std::get<fs::path>(second)), "two");
    struct stat info {};
    ASSERT_EQ(::stat(std::get<fs::path>(first).c_str(), &info), 0);
    // The mode asked for must reach the file; the owner-only 0600 usual for temporary files would
    // fail here.
    EXPECT_EQ(info.st_mode & 07777, 0644U);

    testing::TemporaryFolder empty;
    {
        // Eight of the 100 bytes can be written, so the file exists by the time the write fails
        // and there is something to remove.
        const testing::FileSizeLimit limit(8);
        const auto failed = writeNewFile((empty.path() / "big.XXXXXX").string(), std::string(100, 'x'), 0600);
        ASSERT_TRUE(std::holds_alternative<FileFailure>(failed));
        const FileFailure& failure = std::get<FileFailure>(failed);
        // The unique part of the name cannot be foreseen, so only the folder is compared.
        EXPECT_EQ(failure.path.parent_path(), empty.path());
        EXPECT_TRUE(failure.text().ends_with(": File too large")) << failure.text();
    }
    EXPECT_TRUE(namesIn(empty.path()).empty());

    const auto nowhere = writeNewFile((empty.path() / "missing" / "x.XXXXXX").string(), "x", 0600);
    ASSERT_TRUE(std::holds_alternative<FileFailure>(nowhere));
    // When the folder is missing no file was begun, and the failure names the folder instead of
    // the pattern.
    EXPECT_EQ(std::get<FileFailure>(nowhere).text(), (empty.path() / "missing").string() + ": No such file or directory");
}

TEST(ReadOwnFile, ReadsUpToTheLimitAndRefusesWhatIsNoFile) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "os-release";
    // 200,004 bytes with a distinct ending, so a read that stops early or loses its last piece
    // shows up.
    const std::string big = std::string(200'000, 'a') + "tail";
    writeFile(file, big);
    EXPECT_EQ(readOwnFile(file, LinkPolicy::refuse).bytes, big);
    // Reaching the limit is not a failure: the first 70,000 bytes come back as the content. A
    // limit of 0 gives empty content, which is different from having none.
    EXPECT_EQ(readOwnFile(file, LinkPolicy::refuse, 70'000).bytes, big.substr(0, 70'000));
    EXPECT_EQ(readOwnFile(file, LinkPolicy::refuse, 0).bytes, "");

    const OwnFileContent missing = readOwnFile(folder.path() / "missing", LinkPolicy::follow);
    EXPECT_FALSE(missing.bytes);
    // No bytes and no message together mean that the file is not there. A refusal has no bytes
    // either but says why, so callers can tell the two apart.
    EXPECT_EQ(missing.failure, "");

    // A FIFO with no writer would hold a blocking read forever.
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const OwnFileContent refused = readOwnFile(fifo, LinkPolicy::follow);
    EXPECT_FALSE(refused.bytes);
    EXPECT_EQ(refused.failure, fifo.string() + ": not a regular file; left alone");

    const fs::path link = folder.path() / "link";
    fs::create_symlink(file, link);
    // The policy covers only the link itself: followed, it yields the target's first three bytes;
    // refused, the target is not read.
    EXPECT_EQ(readOwnFile(link, LinkPolicy::follow, 3).bytes, "aaa");
    EXPECT_EQ(readOwnFile(link, LinkPolicy::refuse).failure, link.string() + ": a symbolic link, not ours; left alone");
}

TEST(RemoveUnfinishedCopies, TakesOnlyWhatATemporaryNameCouldBe) {
    using namespace std::chrono_literals;
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "Dawnlet.conf";
    writeFile(file, "kept");
    // Left a while ago, before or after the clock was set back.
    for (const auto& [name, age] : {std::pair{"Dawnlet.conf.Ab12Cd", 2min}, std::pair{"Dawnlet.conf.xY9zzz", -2min}}) {
        writeFile(folder.path() / name, "left");
        // An age of -2 min puts the time in the future, where a file lands when the clock is set
        // back after its writing. Both count as old, so the distance from now matters in either
        // direction.
        fs::last_write_time(folder.path() / name, fs::file_time_type::clock::now() - age);
    }
    // Another copy's write in progress.
    writeFile(folder.path() / "Dawnlet.conf.Fr3shA", "new");
    // A person's copies, other files' leftovers, and what is not a file.
    for (const char* name : {"Dawnlet.conf.backup", "Dawnlet.conf.Backup", "Dawnlet.conf.old123", "Dawnlet.conf.Ab12C",
                             "Other.conf.Ab12Cd"}) {
        writeFile(folder.path() / name, "mine");
    }
    fs::create_directory(folder.path() / "Dawnlet.conf.Qw34Er");
    fs::create_symlink(file, folder.path() / "Dawnlet.conf.Zx56Cv");

    // The two are Ab12Cd and xY9zzz, the ones whose times were moved two minutes away from now.
    EXPECT_EQ(removeUnfinishedCopies(file), 2);
    // The names are in byte order, capitals before small letters: Backup comes ahead of Fr3shA,
    // and backup after Zx56Cv. A name added to this test has to be placed accordingly.
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"Dawnlet.conf", "Dawnlet.conf.Ab12C", "Dawnlet.conf.Backup",
                                        "Dawnlet.conf.Fr3shA", "Dawnlet.conf.Qw34Er", "Dawnlet.conf.Zx56Cv", "Dawnlet.conf.backup",
                                        "Dawnlet.conf.old123", "Other.conf.Ab12Cd"}));
}

TEST(PrivateFolders, AreMadeOnceAndAThingInTheWayIsNamed) {
    testing::TemporaryFolder folder;
    const fs::path deep = folder.path() / "a" / "b";
    EXPECT_EQ(createPrivateFolders(deep), 0);
    // A folder that already exists is a success, so callers can ask before each write without
    // looking first.
    EXPECT_EQ(createPrivateFolders(deep), 0);
    // The folder in between has to be private as well, not just the last one.
    EXPECT_EQ(fs::status(folder.path() / "a").permissions(), fs::perms::owner_all);
    EXPECT_EQ(syncFolder(deep), 0);
    writeFile(deep / "c", "");
    // Results are errno values, 0 for success. Here "c" is a plain file, so nothing can be made
    // below it.
    EXPECT_EQ(createPrivateFolders(deep / "c" / "d"), ENOTDIR);
    EXPECT_EQ(syncFolder(deep / "missing"), ENOENT);
}

}  // namespace
}  // namespace dawnlet
