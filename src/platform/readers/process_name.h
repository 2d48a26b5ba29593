#pragma once

#include <string>
#include <string_view>

// The name a process goes by, from what /proc says of it. No Qt: any
// program may name itself anything, newlines included.

namespace dawnlet {

// From /proc/<pid>/comm as read (`comm`, with the kernel's closing line
// feed) and the target of /proc/<pid>/exe (`executable`): the comm, or the
// executable's file name when the comm is cut at 15 bytes and begins that
// name; the executable's name alone when there is no comm. A " (deleted)"
// that the kernel adds to a program replaced on disk is no part of the name,
// and every control character comes out as "\xNN", so the name stays on one
// line. ("notification-ar\n", "/usr/libexec/notification-area-applet (deleted)")
// gives "notification-area-applet"; ("evil\nname\n", "") gives "evil\x0aname".
[[nodiscard]] std::string processName(std::string_view comm, std::string_view executable);

}  // namespace dawnlet
