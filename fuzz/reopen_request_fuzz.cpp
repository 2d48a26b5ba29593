// Anything of this user's may connect to the running copy's socket and send
// anything: the reader acts only on exactly the request, waits only while
// what came so far can still become it, and once it refuses, no more input
// changes its mind.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/reopen_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dawnlet::RequestReading;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    bool refused = false;
    // Every length the input may have reached when the reader looked.
    for (std::size_t length = 0; length <= input.size(); ++length) {
        const std::string_view received = input.substr(0, length);
        const RequestReading reading = dawnlet::readReopenRequest(received);
        if (refused && reading != RequestReading::refused) std::abort();
        refused = reading == RequestReading::refused;
        if ((reading == RequestReading::complete) != (received == dawnlet::kReopenRequest)) std::abort();
        if (reading == RequestReading::incomplete &&
            (received.size() >= dawnlet::kReopenRequest.size() || !dawnlet::kReopenRequest.starts_with(received))) {
            std::abort();
        }
    }
    return 0;
}
