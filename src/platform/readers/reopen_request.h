#pragma once

#include <string_view>

// What a later launch sends the running copy, and how the running copy reads
// it. No Qt: whatever connects to the socket may send anything.

namespace dawnlet {

// The request a later launch sends: a handful of bytes, nothing else counts.
inline constexpr std::string_view kReopenRequest = "reopen\n";

enum class RequestReading {
    complete,    // exactly the request: act on it
    incomplete,  // a beginning of it: wait for the rest
    refused,     // anything else, longer input included: drop the peer
};

// Judges all that a peer has sent so far: readReopenRequest("reo") is
// incomplete, readReopenRequest("reopen\n") complete,
// readReopenRequest("reopen\nx") and readReopenRequest("close\n") refused.
[[nodiscard]] RequestReading readReopenRequest(std::string_view received);

}  // namespace dawnlet
