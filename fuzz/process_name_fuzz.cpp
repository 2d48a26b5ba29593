// Any program may name itself anything: whatever its comm and executable,
// the name comes out on one line, free of control characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/process_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first zero byte, as no path holds one, splits comm from executable.
    const std::size_t split = input.find('\0');
    const std::string_view comm = input.substr(0, split);
    const std::string_view executable = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    for (const char c : dawnlet::processName(comm, executable)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) std::abort();
    }
    return 0;
}
