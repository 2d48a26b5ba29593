/*
 * Hands the launch report and the menu bar status to the log before asking for the log file to be
 * revealed; the shorter overload only supplies a DesktopFileRevealer that lives for the call.
 */
#include "platform/desktop/show_log.h"

namespace dawnlet {

void showLog(LogSink& log, const LaunchSnapshot& snapshot, const std::optional<std::string>& statusLine,
             const std::filesystem::path& logFile, FileRevealer& revealer) {
    std::vector<std::string> details = launchReport(snapshot);
    details.push_back(statusLine.value_or("No menu bar item"));
    log.log(kShowLogTitle, details);
    revealer.reveal(logFile);
}

void showLog(LogSink& log, const LaunchSnapshot& snapshot, const std::optional<std::string>& statusLine,
             const std::filesystem::path& logFile) {
    DesktopFileRevealer revealer;
    showLog(log, snapshot, statusLine, logFile, revealer);
}

}  // namespace dawnlet
