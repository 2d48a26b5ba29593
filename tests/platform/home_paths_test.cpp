// With HOME unset, every file of ours is found under the one home the
// password database gives, not some under "/".
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

// The probe's lines, run with nothing in its environment but what the
// sanitizers need.
std::vector<std::string> probeWithoutHome() {
    std::vector<std::string> environment;
    if (const char* asan = std::getenv("ASAN_OPTIONS")) environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    // The list ends with a null pointer, and its entries point into the strings of environment,
    // which must not change from here on.
    envp.push_back(nullptr);
    std::string program = DAWNLET_PATHS_PROBE;
    char* argv[] = {program.data(), nullptr};

    int out[2];
    // Both ends close on exec, so the probe keeps only the copy that dup2 makes as its standard
    // output.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own write end, read would never report the end of the output and
    // the loop below would hang.
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    // Checked only after the pipe is drained and closed; without a child the read ends at once,
    // and there is nothing to wait for.
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;

    std::vector<std::string> lines;
    std::istringstream stream(text);
    // The newline after the last path adds no empty line, so three paths give exactly three
    // entries.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(HomePaths, SettingsLogAndAutostartAgreeWithHomeUnset) {
    // Looked up by user id, so the expected home doesn't depend on this process's own HOME.
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') {
        GTEST_SKIP() << "no home in the password database";
    }
    const std::string home = user->pw_dir;

    const auto lines = probeWithoutHome();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], home + "/.config/Dawnlet/Dawnlet.conf");
    EXPECT_EQ(lines[1], home + "/.local/state/Dawnlet/Dawnlet.log");
    EXPECT_TRUE(lines[2].starts_with(home + "/.config/autostart/") && lines[2].ends_with(".desktop")) << lines[2];
}

}  // namespace
}  // namespace dawnlet
