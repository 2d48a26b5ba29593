#include "platform/store/kept_schedules.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "files/private_folders.h"
#include "files/whole_file.h"
#include "model/stored_schedules.h"

namespace dawnlet {
namespace {

// More copies within one second than this means something loops; stop there
// rather than fill the folder.
constexpr int kMostCopiesPerSecond = 100;

// Moves `from` to `to` unless `to` exists: 0, EEXIST or another errno.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the no-replace move still refuse a link over an
    // existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    static_cast<void>(::unlink(from.c_str()));
    return 0;
}

std::filesystem::path numbered(const std::filesystem::path& file, int number) {
    if (number == 1) return file;
    return file.parent_path() / (file.stem().string() + "-" + std::to_string(number) + file.extension().string());
}

}  // namespace

std::string keptSchedulesFileName(Instant now, const Calendar& calendar) {
    const CivilFields f = calendar.fields(now);
    char text[96];
    std::snprintf(text, sizeof text, "schedules-unreadable-%04lld-%02lld-%02lldT%02lld-%02lld-%02lld.json",
                  static_cast<long long>(f.year), static_cast<long long>(f.month), static_cast<long long>(f.day),
                  static_cast<long long>(f.hour), static_cast<long long>(f.minute), static_cast<long long>(f.second));
    return text;
}

std::variant<std::filesystem::path, KeepAsideError> keepUndecodableSchedules(const std::filesystem::path& folder,
                                                                             std::string_view bytes, Instant now,
                                                                             const Calendar& calendar) {
    if (folder.empty()) return KeepAsideError{"no home folder to keep them in"};
    if (const int error = createPrivateFolders(folder); error != 0) return KeepAsideError{failureText(folder, error)};

    auto written = writeNewFile((folder / ".schedules-unreadable-XXXXXX").string(), bytes, 0600);
    if (const FileFailure* failure = std::get_if<FileFailure>(&written)) return KeepAsideError{failure->text()};
    const std::filesystem::path& temporary = std::get<std::filesystem::path>(written);

    const std::filesystem::path wanted = folder / keptSchedulesFileName(now, calendar);
    int error = 0;
    for (int number = 1; number <= kMostCopiesPerSecond; ++number) {
        const std::filesystem::path target = numbered(wanted, number);
        error = moveWithoutReplacing(temporary, target);
        if (error == EEXIST) continue;
        if (error != 0) break;
        // The new name reaches the disk with the folder; the copy is whole
        // whether or not it does.
        static_cast<void>(syncFolder(folder));
        return target;
    }
    static_cast<void>(::unlink(temporary.c_str()));
    return KeepAsideError{failureText(wanted, error != 0 ? error : EEXIST)};
}

std::function<bool(const std::string&)> undecodableSchedulesKeeper(std::filesystem::path folder, LogSink& log,
                                                                   TimeSource time) {
    return [folder = std::move(folder), &log, time = std::move(time)](const std::string& undecodableBytes) {
        const Instant moment = time.now();
        const Calendar zone = time.calendar();
        const auto kept = keepUndecodableSchedules(folder, undecodableBytes, moment, zone);
        const bool wasKept = std::holds_alternative<std::filesystem::path>(kept);
        std::string line = wasKept ? "Kept the unreadable schedules in " + std::get<std::filesystem::path>(kept).string()
                                   : "Can't keep the unreadable schedules, so they are not written over: " +
                                         std::get<KeepAsideError>(kept).reason;
        // Said again here, beside the file, so that mending it needs no search.
        if (const auto failure = scheduleDecodeFailure(undecodableBytes, moment, zone)) line += ". " + failure->text();
        log.log(line);
        return wasKept;
    };
}

}  // namespace dawnlet
