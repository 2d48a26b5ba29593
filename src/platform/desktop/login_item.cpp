#include "platform/desktop/login_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <QByteArrayView>

#include "build_info.h"
#include "files/owned_fd.h"
#include "files/private_folders.h"
#include "files/whole_file.h"
#include "platform/folders/user_folders.h"

namespace dawnlet {
namespace {

// Characters of program paths that autostart implementations read
// differently from one another, or refuse.
constexpr std::string_view kAmbiguous = "%\\'\"`$";

// Ours is a few hundred bytes; anything near this is something else.
constexpr std::size_t kLongestEntry = 1 << 20;

// The system's message with what it was about, so that the alert names the
// place to look: "Can't write /home/ann/.config/autostart/...: Permission denied".
LoginItemError systemError(std::string_view failed, const std::filesystem::path& path, int error) {
    return {std::string(failed) + " " + path.string() + ": " + std::generic_category().message(error)};
}

// A leading dot and a suffix after ".desktop" keep a temporary file that
// outlives a crash from being read as an entry:
// ".org.dawnlet.Dawnlet.desktop.XXXXXX", the X made unique by mkostemp.
std::string temporaryPrefix(const std::filesystem::path& entry) {
    // Appended rather than `"." + name`, on which GCC 12 at -O3 warns of an
    // impossible memcpy size.
    std::string prefix = ".";
    prefix += entry.filename().string();
    prefix += '.';
    return prefix;
}
constexpr std::string_view kTemporarySuffix = "XXXXXX";

}  // namespace

std::filesystem::path autostartEntryPath() {
    const std::filesystem::path folder = autostartFolder();
    if (folder.empty()) return {};
    return folder / (std::string(build::kAppId) + ".desktop");
}

std::optional<std::filesystem::path> runningExecutable() {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || path.empty()) return std::nullopt;
    // A rebuild replaces the file under the running program; the kernel then
    // names the old one "(deleted)", and the new build is the one to start.
    constexpr std::string_view deleted = " (deleted)";
    if (!isExecutableFile(path) && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    if (!isExecutableFile(path)) return std::nullopt;
    return std::filesystem::path(path);
}

std::variant<std::string, LoginItemError> autostartEntryText(const std::filesystem::path& executable) {
    const std::string path = executable.string();
    if (!executable.is_absolute()) {
        return LoginItemError{"Dawnlet can't tell where its program file is, so it can't open at login."};
    }
    bool plain = QByteArrayView(path.data(), static_cast<qsizetype>(path.size())).isValidUtf8();
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) plain = false;
    }
    if (!plain) {
        return LoginItemError{
            "The path of Dawnlet's program file holds characters that an autostart entry cannot hold. Move "
            "Dawnlet to a folder with a plain name, then switch Open at Login on again."};
    }
    // GLib reads all of these as written, but desktops that start entries
    // through systemd's autostart generator read a percent sign or a
    // backslash differently, and refuse a program path holding a quote, a
    // backtick or a dollar sign (the unit it writes does not load), so such
    // an entry would silently start nothing there.
    if (path.find_first_of(kAmbiguous) != std::string::npos) {
        return LoginItemError{"The path of Dawnlet's program file, \"" + path +
                              "\", holds one of the characters % \\ ' \" ` $, which desktops read differently "
                              "when they start programs at login. Move Dawnlet to a folder whose path has none "
                              "of them, then switch Open at Login on again."};
    }
    // Quoted for the spaces and shell characters a path may hold; what the
    // quoting rule would escape inside double quotes was refused above.
    const std::string quoted = "\"" + path + "\"";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dawnlet\n"
           "Comment=Shows how long remains until your next planned wake-up\n"
           "Exec=" +
           quoted + " " + std::string(kAutostartLaunchArgument) +
           "\n"
           "Icon=" +
           std::string(build::kAppId) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItem::isEnabled() const {
    if (entry_.empty()) return false;
    // O_NONBLOCK: a FIFO in the entry's place would otherwise hold the
    // program at launch until some other process opened it for writing.
    OwnedFd fd(::open(entry_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return false;
    struct stat info {};
    std::string text;
    const char* refusal = nullptr;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        refusal = "not a regular file";
    } else if (static_cast<std::size_t>(info.st_size) > kLongestEntry) {
        refusal = "too large for an autostart entry";
    } else if (readUpTo(fd.get(), kLongestEntry, text) != 0) {
        text.clear();
    }
    if (refusal != nullptr) {
        std::string line = entry_.string() + ": " + refusal + ", so Open at Login reads off";
        // Asked at every activation of the window; once is enough to find it.
        if (log_ != nullptr && line != reported_) log_->log(line);
        reported_ = std::move(line);
        return false;
    }
    reported_.clear();
    const std::optional<std::filesystem::path> starts = autostartEntryProgram(text);
    if (!starts) return false;
    // An entry of that name that starts something else (a hand edit, another
    // build) does not open this program at login. The same file counts by
    // any path: a link, /bin for /usr/bin, a name on PATH.
    const std::optional<std::filesystem::path> self = executable_ ? executable_ : runningExecutable();
    std::error_code error;
    return self && std::filesystem::equivalent(*starts, *self, error);
}

std::optional<LoginItemError> XdgAutostartLoginItem::setEnabled(bool enabled) {
    return enabled ? writeEntry() : removeEntry();
}

int XdgAutostartLoginItem::clearLeftovers() const {
    if (entry_.empty()) return 0;
    const std::string prefix = temporaryPrefix(entry_);
    std::error_code error;
    std::filesystem::directory_iterator folder(entry_.parent_path(), error);
    int removed = 0;
    for (const std::filesystem::directory_iterator end; !error && folder != end; folder.increment(error)) {
        const std::string name = folder->path().filename().string();
        if (name.size() != prefix.size() + kTemporarySuffix.size() || !name.starts_with(prefix)) continue;
        const std::string_view suffix = std::string_view(name).substr(prefix.size());
        const bool madeByUs = std::all_of(suffix.begin(), suffix.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        // lstat: a link with our name is not ours, whatever it points at.
        struct stat info {};
        if (madeByUs && ::lstat(folder->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && lainLongEnough(info)) {
            std::error_code ignored;
            if (std::filesystem::remove(folder->path(), ignored)) ++removed;
        }
    }
    return removed;
}

std::optional<LoginItemError> XdgAutostartLoginItem::writeEntry() const {
    // A path that cannot be found is refused as relative, with the same words.
    auto text = autostartEntryText(executable_ ? *executable_ : runningExecutable().value_or(""));
    if (auto* refusal = std::get_if<LoginItemError>(&text)) return std::move(*refusal);
    if (entry_.empty()) {
        return LoginItemError{"Dawnlet can't find your home folder, so it has nowhere to put its autostart entry."};
    }
    const std::filesystem::path folder = entry_.parent_path();
    if (const int error = createPrivateFolders(folder); error != 0) {
        return systemError("Can't create the folder", folder, error);
    }

    // Not replaceFileWhole: whatever stands in the entry's place, a link
    // included, gives way to our entry, and the temporary name is one that
    // no session reads as an entry.
    auto written = writeNewFile((folder / (temporaryPrefix(entry_) + std::string(kTemporarySuffix))).string(),
                                std::get<std::string>(text), 0644);
    if (const FileFailure* failure = std::get_if<FileFailure>(&written)) {
        return systemError("Can't write", entry_, failure->error);
    }
    const std::filesystem::path& temporary = std::get<std::filesystem::path>(written);
    if (::rename(temporary.c_str(), entry_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return systemError("Can't write", entry_, error);
    }
    // The rename itself must survive a power cut too; a failure here leaves
    // a good entry, at worst the older one.
    static_cast<void>(syncFolder(folder));
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItem::removeEntry() const {
    if (entry_.empty()) return std::nullopt;
    if (::unlink(entry_.c_str()) != 0 && errno != ENOENT) return systemError("Can't remove", entry_, errno);
    return std::nullopt;
}

}  // namespace dawnlet
