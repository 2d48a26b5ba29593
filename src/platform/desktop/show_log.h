#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "log/launch_report.h"
#include "log/log_sink.h"
#include "platform/desktop/file_manager.h"

namespace dawnlet {

// The Help menu command's title and its log message.
inline constexpr std::string_view kShowLogTitle = "Show Log in File Manager";

// The Help menu command: logs kShowLogTitle with the launch report of
// `snapshot` and then the status line (`menuBarItemStatus`, or
// "No menu bar item" when there is no menu-bar item) as details, then shows
// `logFile` in the file manager.
void showLog(LogSink& log, const LaunchSnapshot& snapshot, const std::optional<std::string>& statusLine,
             const std::filesystem::path& logFile, FileRevealer& revealer);

// The same with the desktop's file manager.
void showLog(LogSink& log, const LaunchSnapshot& snapshot, const std::optional<std::string>& statusLine,
             const std::filesystem::path& logFile);

}  // namespace dawnlet
