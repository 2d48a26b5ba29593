// The window's saved frame comes from a state file that may be edited or
// damaged: any text must be read or refused without undefined behaviour, a
// frame read must be one a window can take without overflowing, and its
// text must read back as the same frame.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/saved_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto frame = dawnlet::parseSavedFrameText(text);
    if (!frame) return 0;
    if (frame->width <= 0 || frame->height <= 0) std::abort();
    constexpr long long kLimit = dawnlet::kSavedFrameCoordinateLimit;
    for (const long long value : {frame->x, frame->y, frame->width, frame->height}) {
        if (value < -kLimit || value > kLimit) std::abort();
    }
    const long long right = static_cast<long long>(frame->x) + frame->width;
    const long long bottom = static_cast<long long>(frame->y) + frame->height;
    if (right > INT_MAX || bottom > INT_MAX) std::abort();
    if (dawnlet::parseSavedFrameText(dawnlet::savedFrameTextOf(*frame)) != frame) std::abort();
    return 0;
}
