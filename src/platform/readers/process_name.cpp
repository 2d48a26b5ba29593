/*
 * Picks between the kernel's short name and the last part of the executable's path, then sends the
 * choice through one escaping step, so neither source can put a control character into the result.
 */
#include "platform/readers/process_name.h"

#include <array>

#include "platform/readers/trimmed.h"

namespace dawnlet {
namespace {

constexpr std::string_view kDeleted = " (deleted)";
// The kernel keeps 15 bytes of a name.
constexpr std::size_t kCommLength = 15;

[[nodiscard]] std::string oneLine(std::string_view name) {
    constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string line;
    line.reserve(name.size());
    for (const char c : name) {
        // Unsigned, so that bytes of 0x80 and up pass through as they are; as negative chars they
        // would fail the range test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        line += "\\x";
        line += kHex[byte >> 4];
        line += kHex[byte & 0xf];
    }
    return line;
}

}  // namespace

std::string processName(std::string_view comm, std::string_view executable) {
    // Only the kernel's own line feed closes the comm; one inside is the name's.
    if (comm.ends_with('\n')) comm.remove_suffix(1);
    if (executable.ends_with(kDeleted)) executable.remove_suffix(kDeleted.size());
    if (const std::size_t slash = executable.rfind('/'); slash != std::string_view::npos) {
        executable.remove_prefix(slash + 1);
    }
    const std::string_view name = trimmed(comm, " \t\r\n");
    // The untrimmed comm is measured and compared, as trimming could shorten a cut name below 15
    // bytes. "notification-ar" has 15 and begins the file name, which wins; one that doesn't begin
    // it stays.
    if (name.empty() || (comm.size() >= kCommLength && executable.starts_with(comm))) return oneLine(executable);
    return oneLine(name);
}

}  // namespace dawnlet
