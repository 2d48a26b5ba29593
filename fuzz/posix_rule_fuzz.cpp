// TZ may hold anything: the rule reader finishes on any text and answers
// only with an offset a clock can have.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "time/host_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto offset = dawnlet::posixStandardOffset(input)) {
        if (offset->count() > 25 * 3600 || offset->count() < -25 * 3600) std::abort();
    }
    return 0;
}
