// The window bounds are texts from the settings file; any text must parse or
// be refused without undefined behaviour, and the countdown built from them
// must stay well formed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "clock/countdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = dawnlet::parseTimeOfDay(text);
    const std::int64_t bound = dawnlet::boundSeconds(text);
    if (!parsed && bound != 0) std::abort();

    const auto countdown = dawnlet::makeCountdown(3 * 3600, bound, -bound / 2);
    if (!(countdown.progress >= 0 && countdown.progress <= 1)) std::abort();
    const double coarse = dawnlet::badgeProgress(countdown.progress);
    if (!(coarse >= 0 && coarse <= 1)) std::abort();
    return 0;
}
