/*
 * Checks how the per-user folders are worked out from environment variables and which folders
 * count as private. The log path is tested twice: through a function that takes the variables as
 * arguments, then through the real environment. The folder tests build real folders, links and
 * permissions under a temporary root, so the answers come from the file system. The last test
 * joins both, following the runtime folder from its variable to the fallback and on to no folder.
 */
#include "platform/folders/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TemporaryFolder;

TEST(LogFilePath, FollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> stateHome;
        std::optional<std::string> home;
        fs::path expected;
    };
    // An empty or relative state home counts as unset, so "relative/state" with home "/home/u"
    // falls back to /home/u/.local/state. When the home is relative or absent too, the result is
    // an empty path.
    const Case cases[] = {
        {"/x/state", "/home/u", "/x/state/Dawnlet/Dawnlet.log"},
        {std::nullopt, "/home/u", "/home/u/.local/state/Dawnlet/Dawnlet.log"},
        {"", "/home/u", "/home/u/.local/state/Dawnlet/Dawnlet.log"},
        {"relative/state", "/home/u", "/home/u/.local/state/Dawnlet/Dawnlet.log"},
        {std::nullopt, "relative", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logFilePathFor(c.stateHome, c.home), c.expected) << c.stateHome.value_or("(unset)");
    }
}

TEST(LogFilePath, ComesFromTheEnvironmentLikeTheOtherFolders) {
    const ScopedEnv state("XDG_STATE_HOME", "/tmp/dawnlet-state-test");
    const ScopedEnv config("XDG_CONFIG_HOME", "/tmp/dawnlet-config-test");
    EXPECT_EQ(logFilePath(), fs::path("/tmp/dawnlet-state-test/Dawnlet/Dawnlet.log"));
    EXPECT_EQ(logFilePath().parent_path(), stateFolder());
    EXPECT_EQ(autostartFolder(), fs::path("/tmp/dawnlet-config-test/autostart"));
}

fs::path makeFolder(const fs::path& path, fs::perms permissions) {
    fs::create_directory(path);
    // The mode is set in a second step because a new folder's mode is cut down by the process
    // umask, which could hide the open bits a test needs.
    fs::permissions(path, permissions);
    return path;
}

TEST(PrivateFolder, OnlyARealFolderOfOursClosedToOthers) {
    const TemporaryFolder root;
    EXPECT_TRUE(isPrivateFolder(makeFolder(root.path() / "run", fs::perms::owner_all)));
    EXPECT_FALSE(isPrivateFolder(makeFolder(root.path() / "open", fs::perms::owner_all | fs::perms::group_read |
                                                                      fs::perms::group_exec | fs::perms::others_read |
                                                                      fs::perms::others_exec)));
    // The link leads to the folder that passed above, so the refusal can come from nothing but the
    // link itself.
    fs::create_directory_symlink(root.path() / "run", root.path() / "link");
    EXPECT_FALSE(isPrivateFolder(root.path() / "link"));
    EXPECT_FALSE(isPrivateFolder(root.path() / "missing"));
}

TEST(PrivateFolder, RuntimeFolderFallsBackToAPrivateTemporaryOne) {
    const TemporaryFolder root;
    const fs::path run = makeFolder(root.path() / "run", fs::perms::owner_all);
    const fs::path open = makeFolder(root.path() / "open", fs::perms::all);
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
        EXPECT_EQ(privateRuntimeFolder(), run);
    }

    // An open runtime folder, or none, sends us to TMPDIR/dawnlet-<uid>.
    const ScopedEnv tmp("TMPDIR", root.path().string());
    const fs::path expected = root.path() / ("dawnlet-" + std::to_string(::getuid()));
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", open.string());
        EXPECT_EQ(privateRuntimeFolder(), expected);
        EXPECT_TRUE(isPrivateFolder(expected));
    }

    // Somebody's link in its place is refused, not followed.
    fs::remove(expected);
    // The link can be made because fs::remove has freed the name; it would have thrown had the
    // folder held anything.
    fs::create_directory_symlink(open, expected);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(privateRuntimeFolder(), std::nullopt);
}

}  // namespace
}  // namespace dawnlet
