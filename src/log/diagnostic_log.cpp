#include "log/diagnostic_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <system_error>
#include <unistd.h>

#include <systemd/sd-journal.h>

#include "build_info.h"
#include "files/owned_fd.h"
#include "files/private_folders.h"
#include "files/whole_file.h"

namespace dawnlet {
namespace {

constexpr std::string_view kWriteFailure = "Can't write the log: ";

void sendToJournal(std::string_view text, int priority) {
    // sd_journal_sendv rather than the printf-like form: the entry text goes
    // in byte for byte, whatever '%' or zero bytes it holds.
    const std::string message = "MESSAGE=" + std::string(text);
    const std::string priorityField = "PRIORITY=" + std::to_string(priority);
    const std::string identifier = "SYSLOG_IDENTIFIER=Dawnlet";
    const std::string subsystem = std::string("SUBSYSTEM=") + build::kAppId;
    const std::string category = "CATEGORY=diagnostics";
    const std::string* fields[] = {&message, &priorityField, &identifier, &subsystem, &category};
    iovec vector[std::size(fields)];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        vector[i].iov_base = const_cast<char*>(fields[i]->data());
        vector[i].iov_len = fields[i]->size();
    }
    // Without a journal the call fails; the copy is then simply dropped.
    static_cast<void>(sd_journal_sendv(vector, static_cast<int>(std::size(vector))));
}

// "2024-02-01 23:04:05.678 ": how every entry's first line begins.
bool startsWithTimeStamp(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00 00:00:00.000 ";
    if (text.size() < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

// Appends `bytes` whole or not at all: a write that stops part way (a full
// disk, a file-size limit) is cut off again at `size`, the length before it,
// so that no entry is left in the file half written. 0 or the errno of the
// failed write.
int appendWhole(int fd, off_t size, std::string_view bytes) {
    const int error = writeAll(fd, bytes);
    // Taking back a partial write can itself fail; the file then ends inside
    // an entry, which the next entry's line feed at least closes off.
    if (error != 0) static_cast<void>(::ftruncate(fd, size));
    return error;
}

}  // namespace

void JournalSystemLog::notice(std::string_view text) { sendToJournal(text, LOG_NOTICE); }
void JournalSystemLog::error(std::string_view text) { sendToJournal(text, LOG_ERR); }

std::string entryText(std::string_view message, const std::vector<std::string>& details) {
    std::string text(message);
    for (const std::string& detail : details) {
        text += "\n    ";
        text += detail;
    }
    return text;
}

std::string escapedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length of a well-formed sequence starting here and the range
        // its second byte must lie in (which rules out overlong forms,
        // surrogates and code points past U+10FFFF); 0 for a byte that
        // starts none.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (wellFormed) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        constexpr char kDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kDigits[lead >> 4];
        out += kDigits[lead & 0xF];
        ++i;
    }
    return out;
}

std::string logTimeStamp(Instant instant, const Calendar& calendar) {
    const CivilFields f = calendar.fields(instant);
    const auto sinceSecond = instant - std::chrono::floor<std::chrono::seconds>(instant);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count();
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld ",
                  static_cast<long long>(f.year), static_cast<long long>(f.month), static_cast<long long>(f.day),
                  static_cast<long long>(f.hour), static_cast<long long>(f.minute),
                  static_cast<long long>(f.second), static_cast<long long>(milliseconds));
    std::string stamp(text);

    const long long offset = calendar.utcOffset(instant).count();
    if (offset == 0) return stamp + "Z";
    const long long magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    stamp += text;
    if (magnitude % 60 != 0) {
        std::snprintf(text, sizeof text, ":%02lld", magnitude % 60);
        stamp += text;
    }
    return stamp;
}

std::string keptTail(std::string_view existing) {
    const std::string_view tail =
        existing.size() > kLogKeptTail ? existing.substr(existing.size() - kLogKeptTail) : existing;
    // The tail's first line is never trusted, even when the tail happens to
    // start on a line boundary: without looking further back there is no
    // telling, and one entry is all it costs. After that the file must start
    // with an entry's time stamp, not with the detail lines of an entry cut
    // in two, nor inside a run of zero bytes that a crash left behind.
    for (std::size_t at = 1; at < tail.size(); ++at) {
        const char before = tail[at - 1];
        if ((before == '\n' || before == '\0') && startsWithTimeStamp(tail.substr(at))) {
            return std::string(tail.substr(at));
        }
    }
    return {};
}

DiagnosticLog::DiagnosticLog(DiagnosticLogOptions options) : options_(std::move(options)) {
    if (!options_.time.now) options_.time.now = systemNow;
    if (!options_.time.calendar) options_.time.calendar = [] { return currentCalendar(); };
    if (!options_.systemLog) options_.systemLog = std::make_shared<JournalSystemLog>();
}

void DiagnosticLog::log(std::string_view message, const std::vector<std::string>& details) {
    // Logging must never take the program down, not even when memory runs out.
    try {
        const std::string text = escapedUtf8(entryText(message, details));
        options_.systemLog->notice(text);
        std::string line = logTimeStamp(options_.time.now(), options_.time.calendar());
        line += ' ';
        line += text;
        line += '\n';
        appendEntry(line);
    } catch (...) {
    }
}

void DiagnosticLog::appendEntry(std::string_view bytes) {
    const std::filesystem::path& file = options_.file;
    const auto report = [this](const std::string& why) { options_.systemLog->error(std::string(kWriteFailure) + why); };
    // Something not ours in the log's place stays in place until the user
    // clears it; saying so at every entry would bury the entries themselves.
    const auto refuse = [this, &report, &file](const char* what) {
        std::string why = file.string() + ": " + what;
        if (why != reportedRefusal_) report(why);
        reportedRefusal_ = std::move(why);
    };
    if (file.empty()) {
        report("no home folder to keep the log in");
        return;
    }

    // O_NOFOLLOW: a link in the log's place may point at any file of the
    // user's, which a log must never write into or cut back. O_APPEND so that
    // an entry lands after anything another process appended since we
    // looked; read access to see how the last entry ended; no O_CREAT, so a
    // missing file takes the branch below; O_NONBLOCK so that a FIFO in the
    // log's place can't hang the program.
    OwnedFd existing(
        ::open(file.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!existing.valid()) {
        const int openError = errno;
        struct stat link {};
        if (openError == ELOOP && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            refuse("a symbolic link, not our log; left alone");
            return;
        }
        if (const int folderError = createPrivateFolders(file.parent_path()); folderError != 0) {
            report(failureText(file.parent_path(), folderError));
            return;
        }
        // O_EXCL: a file that exists but would not open for writing keeps its
        // content, and a link made meanwhile is not followed; the open's own
        // error is what gets reported.
        OwnedFd fresh(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fresh.valid()) {
            report(failureText(file, errno == EEXIST ? openError : errno));
            return;
        }
        reportedRefusal_.clear();
        if (const int error = appendWhole(fresh.get(), 0, bytes); error != 0) report(failureText(file, error));
        return;
    }

    struct stat info {};
    if (::fstat(existing.get(), &info) != 0) {
        report(failureText(file, errno));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse("not a regular file; left alone");
        return;
    }
    if (info.st_uid != ::geteuid()) {
        refuse("belongs to another user; left alone");
        return;
    }
    reportedRefusal_.clear();

    const off_t size = info.st_size;
    if (static_cast<unsigned long long>(size) <= kLogTrimThreshold) {
        // A last line without its line feed (a hand edit, a crash mid-write)
        // must not swallow the start of the next entry.
        char last = '\n';
        if (size > 0 && ::pread(existing.get(), &last, 1, size - 1) != 1) last = '\n';
        std::string line;
        if (last != '\n') line = "\n";
        line.append(bytes);
        if (const int error = appendWhole(existing.get(), size, line); error != 0) report(failureText(file, error));
        return;
    }

    // Only the tail can survive, so only the tail is read: a log that grew
    // huge behind our back costs no more memory than a normal one. It is read
    // through the descriptor already checked, not by name again.
    std::string content;
    const off_t from = size - static_cast<off_t>(kLogKeptTail);
    if (::lseek(existing.get(), from, SEEK_SET) < 0) {
        report(failureText(file, errno));
        return;
    }
    if (const int error = readUpTo(existing.get(), kWholeFile, content); error != 0) {
        report(failureText(file, error));
        return;
    }
    std::string replacement = keptTail(content);
    if (!replacement.empty() && replacement.back() != '\n') replacement += '\n';
    replacement.append(bytes);

    // Written in the log's own folder and renamed over the log, so that a
    // reader sees either the old file or the whole new one; never through a
    // link, though one could only have appeared since the checks above.
    if (const auto failure = replaceFileWhole(file, replacement, LinkPolicy::refuse)) report(*failure);
}

}  // namespace dawnlet
