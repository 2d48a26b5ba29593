#include "platform/readers/reopen_request.h"

namespace dawnlet {

RequestReading readReopenRequest(std::string_view received) {
    if (received == kReopenRequest) return RequestReading::complete;
    // A peer that sends more than the request is not one of ours.
    if (received.size() < kReopenRequest.size() && kReopenRequest.starts_with(received)) {
        return RequestReading::incomplete;
    }
    return RequestReading::refused;
}

}  // namespace dawnlet
