/*
 * Fills one LaunchSnapshot from /proc, os-release, the DMI product name, PATH, Qt's screens and
 * the settings store. The program's own executable link is read early, because the file name taken
 * from it drives both the search for installed copies and the search for running processes. Copies
 * are found by folder and told apart by real path, processes by their /proc links or command
 * names. Sources that can't be read mostly become an absent value, a fallback text or an empty
 * list, so the rest of the snapshot is still gathered.
 */
#include "platform/desktop/launch_snapshot.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include "files/owned_fd.h"
#include "files/whole_file.h"
#include "model/stored_schedules.h"
#include "platform/folders/user_folders.h"
#include "platform/readers/trimmed.h"
#include "time/host_zone.h"
#include "time/now.h"

namespace dawnlet {
namespace {

// The system's own files are followed through links (/etc/os-release
// usually is one); a FIFO in their place is not waited on.
std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    return readOwnFile(path, LinkPolicy::follow, kSystemFileLimit).bytes;
}

std::optional<std::string> readLink(const std::filesystem::path& link) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(link, error);
    if (error) return std::nullopt;
    return target.string();
}

// Lines of the small system files we read (os-release, DMI, comm) may end in
// CR LF or LF.
constexpr std::string_view kBlanks = " \t\r\n";

// The kernel marks the link of an executable replaced since it started.
std::string_view withoutDeletedMark(std::string_view path) {
    constexpr std::string_view mark = " (deleted)";
    if (path.ends_with(mark)) path.remove_suffix(mark.size());
    return path;
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// os-release values follow shell quoting: one pair of quotes, backslash
// escapes inside double quotes.
std::string unquoted(std::string_view value) {
    // A value without an opening quote is returned whole. Otherwise anything after the closing
    // quote is dropped, and if that quote is missing the text runs to the end of the value.
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::string(value);
    const char quote = value.front();
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == quote) break;
        // The escaped character is copied without being compared to the quote, so \" does not end
        // the text. A backslash in last place has nothing to escape and is kept.
        if (quote == '"' && c == '\\' && i + 1 < value.size()) {
            text += value[++i];
            continue;
        }
        text += c;
    }
    return text;
}

// The one-line texts we put into the report must stay one line.
std::string printable(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

}  // namespace

std::optional<std::string> osReleasePrettyName(std::string_view osReleaseText) {
    std::istringstream lines{std::string(osReleaseText)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = trimmed(raw, kBlanks);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) continue;
        std::string name = unquoted(line.substr(key.size()));
        // The first PRETTY_NAME line decides, even when it is blank. Trimming serves only this
        // test; blanks inside the quotes stay in the result.
        if (trimmed(name, kBlanks).empty()) return std::nullopt;
        return printable(std::move(name));
    }
    return std::nullopt;
}

std::string systemName(const std::vector<std::filesystem::path>& osReleaseFiles) {
    // The first file that exists speaks for the system, named or not.
    for (const auto& path : osReleaseFiles) {
        if (auto text = readSmallFile(path)) return osReleasePrettyName(*text).value_or("Linux");
    }
    return "Linux";
}

std::optional<std::string> machineModel(const std::filesystem::path& productNameFile) {
    const auto text = readSmallFile(productNameFile);
    if (!text) return std::nullopt;
    // Without a newline, find gives npos and substr takes the whole text.
    const std::string_view firstLine = std::string_view(*text).substr(0, text->find('\n'));
    const std::string_view model = trimmed(firstLine, kBlanks);
    if (model.empty()) return std::nullopt;
    return printable(std::string(model));
}

std::vector<std::filesystem::path> copySearchFolders(const std::optional<std::string>& pathVariable,
                                                     const std::optional<std::string>& home) {
    std::vector<std::filesystem::path> folders;
    const auto add = [&](const std::filesystem::path& folder) {
        auto normal = folder.lexically_normal();
        // "/usr/bin/" normalizes with its final slash and so has no filename; its parent path is
        // "/usr/bin", which then matches the entry written without the slash. The root "/" has no
        // relative part and is left alone. Only the text is compared here; links are resolved in
        // findInstalledCopies.
        if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
    };
    if (pathVariable) {
        std::string_view rest = *pathVariable;
        while (true) {
            const auto colon = rest.find(':');
            // For "/a:b:/c" this yields "/a", then "b", which is skipped, then "/c", where no
            // colon is left and the loop ends. Empty entries are skipped too.
            const std::string_view entry = rest.substr(0, colon);
            // A relative entry would search wherever we happen to stand.
            if (!entry.empty() && entry.front() == '/') add(std::filesystem::path(entry));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    add("/usr/local/bin");
    add("/usr/bin");
    add("/opt/dawnlet/bin");
    if (home && !home->empty() && home->front() == '/') add(std::filesystem::path(*home) / ".local" / "bin");
    return folders;
}

std::vector<InstalledCopy> findInstalledCopies(std::string_view executableName,
                                               const std::vector<std::filesystem::path>& folders) {
    std::vector<InstalledCopy> copies;
    // An empty name would point at the folder itself, and a slash could lead out of it.
    if (executableName.empty() || executableName.find('/') != std::string_view::npos) return copies;
    std::set<std::filesystem::path> seen;
    for (const auto& folder : folders) {
        const auto candidate = folder / executableName;
        std::error_code error;
        // Follows links, so a link to a program counts as a copy; a broken link does not.
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        const auto real = std::filesystem::canonical(candidate, error);
        // Where /bin is a link to /usr/bin, both candidates resolve to one path and only the first
        // is reported. The error is tested first, so a failed lookup never enters `seen`.
        if (error || !seen.insert(real).second) continue;
        copies.push_back({real.string(), readVersionMarker(real)});
    }
    return copies;
}

std::optional<std::string> readVersionMarker(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO put in place of a copy must not hang the launch.
    const OwnedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the file checked is the one read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // A marker cut by a chunk's end is found whole in the next one, which
    // starts this many bytes earlier.
    constexpr std::size_t kOverlap = 256;
    // Also the most held in memory at once, whatever the size of the file.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string buffer;
    std::optional<std::string> found;
    bool done = false;
    while (!done && !found) {
        // Short of a full chunk, the file has ended or failed to read.
        done = readUpTo(fd.get(), kChunk - buffer.size(), buffer) != 0 || buffer.size() < kChunk;
        // Searched even after the last read, since `done` is only tested at the top of the loop.
        // The first window covers bytes 0 to 1048575; the next starts at 1048320, so a marker at
        // 1048500 that runs past the first window is whole in the second. This relies on a marker
        // fitting in kOverlap bytes.
        found = findVersionMarker(buffer);
        if (buffer.size() > kOverlap) buffer.erase(0, buffer.size() - kOverlap);
    }
    return found;
}

std::vector<RunningInstance> findRunningInstances(std::string_view executableName, uid_t uid,
                                                  const std::filesystem::path& procRoot) {
    std::vector<RunningInstance> instances;
    if (executableName.empty()) return instances;
    // The kernel keeps only the first 15 bytes of a command name.
    const std::string_view commandName = executableName.substr(0, 15);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, error)) {
        const std::string name = entry.path().filename().string();
        std::int32_t pid = 0;
        const auto [end, parseError] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a positive number, which leaves out entries such as "self" and
        // "meminfo".
        if (parseError != std::errc{} || end != name.data() + name.size() || pid <= 0) continue;
        struct stat info {};
        // The owner of a /proc entry stands for the user of the process. A process that ended
        // since the listing fails here and is skipped.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != uid) continue;
        if (auto executable = readLink(entry.path() / "exe")) {
            const std::string_view path = withoutDeletedMark(*executable);
            // "/usr/bin/dawnlet (deleted)" is compared as "dawnlet" and reported without the mark,
            // so an instance still running from a replaced file is found. A readable link settles
            // the matter: the command name is not consulted after it.
            if (baseName(path) == executableName) instances.push_back({std::string(path), pid});
            continue;
        }
        const auto comm = readSmallFile(entry.path() / "comm");
        if (comm && trimmed(*comm, kBlanks) == commandName) instances.push_back({std::nullopt, pid});
    }
    // Directory order is unspecified; sorting gives the same order for the same processes.
    std::sort(instances.begin(), instances.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return instances;
}

std::vector<ScreenInfo> currentScreens() {
    std::vector<ScreenInfo> screens;
    // The cast also gives null for a QCoreApplication without a GUI, which has no screens to ask
    // for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        screens.push_back({printable(screen->name().toStdString()), static_cast<double>(frame.x()),
                           static_cast<double>(frame.width()), static_cast<double>(frame.height())});
    }
    return screens;
}

LaunchSnapshot gatherLaunchSnapshot(const SettingsStore& store, const LoginItemService& loginItem) {
    LaunchSnapshot snapshot;
    snapshot.version = versionText();
    const auto executable = readLink("/proc/self/exe");
    // Kept as the link reads, with any " (deleted)" mark, so the report can show that the file was
    // replaced.
    snapshot.executablePath = executable ? *executable : "?";
    snapshot.systemName = systemName();
    snapshot.machineModel = machineModel();
    // One calendar for the zone text and the schedules, so older stored instants are converted in
    // the very zone the report names.
    const Calendar calendar = currentCalendar();
    snapshot.zoneName = zoneDescription(calendar);

    // When the link can't be read the name is empty, and both searches below then return nothing.
    const std::string ownName = executable ? baseName(withoutDeletedMark(*executable)) : std::string();
    snapshot.installedCopies =
        findInstalledCopies(ownName, copySearchFolders(environmentValue("PATH"), homeFolder()));
    snapshot.runningInstances = findRunningInstances(ownName, ::getuid());
    // The search above can list this process as well; its pid tells which entry that is.
    snapshot.ownPid = static_cast<std::int32_t>(::getpid());
    snapshot.openAtLogin = loginItem.isEnabled();
    snapshot.screens = currentScreens();

    const StoredSettings settings = readStoredSettings(store);
    snapshot.showMenu = settings.showMenu;
    snapshot.countdownStart = settings.countdownStart;
    snapshot.countdownEnd = settings.countdownEnd;
    // Only a view into `settings`, which must outlive the decoding below.
    const std::optional<std::string_view> schedules =
        settings.schedules ? std::optional<std::string_view>(*settings.schedules) : std::nullopt;
    // A stored list that does not decode arrives here as an empty one, just like an absent list.
    snapshot.schedules = decodeSchedules(schedules, systemNow(), calendar);
    snapshot.storedEntries = store.entries();
    return snapshot;
}

}  // namespace dawnlet
