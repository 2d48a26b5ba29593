#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_sink.h"
#include "time/calendar.h"
#include "time/time_source.h"

namespace dawnlet {

// The copy of every entry that goes to the system's own log. Never fails
// towards the caller: where no system log runs, the copy is dropped.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    // One entry text (no time stamp; the system log keeps its own).
    virtual void notice(std::string_view text) = 0;
    // A failure to write the file, e.g. "Can't write the log: ...".
    virtual void error(std::string_view text) = 0;
};

// The systemd journal: SYSLOG_IDENTIFIER "Dawnlet", PRIORITY notice (5) or
// err (3), SUBSYSTEM the application id ("org.dawnlet.Dawnlet") and CATEGORY
// "diagnostics", so `journalctl --user -t Dawnlet` lists the entries.
class JournalSystemLog final : public SystemLog {
public:
    void notice(std::string_view text) override;
    void error(std::string_view text) override;
};

// A file past this many bytes is cut back before the next entry...
inline constexpr std::size_t kLogTrimThreshold = 1'000'000;
// ...to whole entries within its newest this many bytes (see keptTail).
inline constexpr std::size_t kLogKeptTail = 500'000;

// The message, then each detail on its own line indented by four spaces.
// Line feeds inside a text stay as they are. ("Quit", {"a", "b"}) gives
// "Quit\n    a\n    b".
[[nodiscard]] std::string entryText(std::string_view message, const std::vector<std::string>& details);

// `text` with every byte that is not part of well-formed UTF-8 written as
// "\xNN", so that the log stays UTF-8 whatever a file of the user's held:
// "Fr\xfch" (one byte 0xFC) gives the text Fr\xfch; "Früh" stays as it is.
[[nodiscard]] std::string escapedUtf8(std::string_view text);

// "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ" in the calendar's zone, ASCII digits and a
// 24-hour clock: "2024-02-01 23:04:05.678 +01:00"; a zero offset is "Z",
// and an offset with seconds (old local mean times) gets ":ss".
[[nodiscard]] std::string logTimeStamp(Instant instant, const Calendar& calendar);

// What the file keeps of `existing` when it has grown past the threshold,
// before the new entry is appended: whole entries only. Of the last
// kLogKeptTail bytes, everything from the first entry that starts after
// their first byte (a time stamp at the start of a line, or right after a
// zero byte a crash left); nothing when no entry starts there.
// keptTail("...ails\n2024-02-01 23:04:05.678 Z Quit\n") gives
// "2024-02-01 23:04:05.678 Z Quit\n".
[[nodiscard]] std::string keptTail(std::string_view existing);

struct DiagnosticLogOptions {
    // The log file, which main finds with the other folders of ours
    // (e.g. "/home/u/.local/state/Dawnlet/Dawnlet.log"). Empty when there is
    // no home at all: entries then reach only the system log.
    std::filesystem::path file;
    // The time stamps' instant and zone, both asked anew for every entry.
    TimeSource time = systemTimeSource();
    std::shared_ptr<SystemLog> systemLog = std::make_shared<JournalSystemLog>();
};

// The program's diagnostic log. Each entry, made UTF-8 by escapedUtf8, goes
// to the system log, then is appended to the file as one time-stamped line,
// on a line of its own even when the file's last line lacks its line feed:
// the file is opened, appended to and closed per entry, missing folders are
// created (0700), and the file is cut back (atomically replaced, through a
// temporary file in the log's folder) once past kLogTrimThreshold bytes. An
// entry is in the file whole or not at all: one that does not fit (a full
// disk) is taken back and reported. Only a regular file that this user owns
// is written: a symbolic link, a FIFO or another user's file in the log's
// place is left untouched and reported once, its entries going to the system
// log alone. Every failure is reported to the system log as "Can't write the
// log: " + the reason (e.g. "/home/u/.local/state/Dawnlet: Not a directory"),
// and otherwise dropped. Not thread-safe: one thread logs.
class DiagnosticLog final : public LogSink {
public:
    explicit DiagnosticLog(DiagnosticLogOptions options = {});

    using LogSink::log;
    void log(std::string_view message, const std::vector<std::string>& details) override;

    // The file, for the command that shows it in the file manager.
    [[nodiscard]] const std::filesystem::path& file() const { return options_.file; }

private:
    void appendEntry(std::string_view bytes);

    DiagnosticLogOptions options_;
    // The last refusal to touch what stands in the log's place, reported once
    // until the log is writable again.
    std::string reportedRefusal_;
};

}  // namespace dawnlet
